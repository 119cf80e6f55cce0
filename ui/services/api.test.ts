import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import * as api from './api';

let last: { url: string; method: string; body: unknown; anon: string | undefined };

beforeEach(() => {
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    last = {
      url: url.replace('http://127.0.0.1:8787/api/', ''),
      method: String(init.method),
      body: init.body ? JSON.parse(String(init.body)) : undefined,
      anon: (init.headers as Record<string, string>)['x-anon-id'],
    };
    return new Response('{}', { status: 200 });
  });
});
afterEach(() => vi.unstubAllGlobals());

const P = 'lumora';

it.each([
  ['loginAccount', () => api.loginAccount('u', 'p', 'A'), 'POST', 'mine/login', { username: 'u', password: 'p', anonId: 'A', product: P }, 'A'],
  ['loginWxWeb', () => api.loginWxWeb('c', 'A'), 'POST', 'mine/wx-web-login', { code: 'c', anonId: 'A', product: P, platform: 'web' }, 'A'],
  ['loginDouyinWeb', () => api.loginDouyinWeb('c', 'A', 'web'), 'POST', 'mine/douyin-login', { code: 'c', anonId: 'A', product: P, platform: 'web', channel: 'web' }, 'A'],
  ['loginWxApp', () => api.loginWxApp('c', 'A'), 'POST', 'mine/wx-app-login', { code: 'c', anonId: 'A', product: P, platform: 'android' }, 'A'],
  ['loginDouyinApp', () => api.loginDouyinApp('c', 'A'), 'POST', 'mine/douyin-login', { code: 'c', anonId: 'A', product: P, platform: 'android', channel: 'app' }, 'A'],
  ['loginWx', () => api.loginWx('c', 'A'), 'POST', 'mine/wx-login', { code: 'c', anonId: 'A', product: P, platform: 'wx-mp' }, 'A'],
  ['loginDouyinMp', () => api.loginDouyinMp('c', 'A'), 'POST', 'mine/douyin-mp-login', { code: 'c', anonId: 'A', product: P, platform: 'tt-mp' }, 'A'],
  ['loginDouyinMp anonCode', () => api.loginDouyinMp('c', 'A', 'z'), 'POST', 'mine/douyin-mp-login', { code: 'c', anonId: 'A', product: P, platform: 'tt-mp', anonCode: 'z' }, 'A'],
  ['syncAccount', () => api.syncAccount('A'), 'GET', 'mine/sync', undefined, 'A'],
  ['bindAccount', () => api.bindAccount('A', 'u', 'p'), 'POST', 'mine/bind', { anonId: 'A', username: 'u', password: 'p' }, 'A'],
  ['renameAccount', () => api.renameAccount('A', 'u'), 'POST', 'mine/rename', { anonId: 'A', username: 'u' }, 'A'],
  ['changePassword', () => api.changePassword('A', 'o', 'n'), 'POST', 'mine/change-password', { anonId: 'A', currentPwd: 'o', newPwd: 'n' }, 'A'],
  ['getCaptcha', () => api.getCaptcha(), 'GET', 'mine/captcha', undefined, undefined],
  ['resetPassword', () => api.resetPassword({ username: 'u', numLast4: '1234', newPwd: 'n', captchaToken: 't', captchaAnswer: 'a' }), 'POST', 'mine/reset-password', { username: 'u', numLast4: '1234', newPwd: 'n', captchaToken: 't', captchaAnswer: 'a' }, undefined],
  ['bindInvite', () => api.bindInvite('A', 'X'), 'POST', 'mine/invite', { anonId: 'A', code: 'X' }, 'A'],
  ['shareGrowthApi', () => api.shareGrowthApi('A'), 'POST', 'mine/share', { anonId: 'A' }, 'A'],
  ['reviewDone', () => api.reviewDone('A'), 'POST', 'mine/review', { anonId: 'A' }, 'A'],
  ['feedbackLast', () => api.feedbackLast('A'), 'GET', 'mine/feedback/last', undefined, 'A'],
  ['submitFeedback', () => api.submitFeedback({ content: 'c', type: 't', contact: '', anonId: 'A' }), 'POST', 'feedback', { content: 'c', type: 't', contact: '', anonId: 'A', productSlug: P }, undefined],
  ['notifyList', () => api.notifyList('A B&'), 'GET', 'notifications?anonId=A%20B%26&product=lumora', undefined, undefined],
  ['docsArticles', () => api.docsArticles('lumora'), 'GET', 'docs/articles?product=lumora', undefined, undefined],
  ['uploadBranding', () => api.uploadBranding(null, 'T', 'A'), 'POST', 'mine/profile', { anonId: 'A', logo: null, title: 'T', product: P }, 'A'],
  ['saveCloudData', () => api.saveCloudData('tasks', [], 'A'), 'POST', 'mine/data', { anonId: 'A', kind: 'tasks', data: [], product: P }, 'A'],
  ['getCloudData', () => api.getCloudData('taskCheck', 'A'), 'GET', 'mine/data?kind=taskCheck', undefined, 'A'],
  ['textCensor', () => api.textCensor('t', 'A'), 'POST', 'mine/text-censor', { text: 't', anonId: 'A', product: P }, 'A'],
  ['mineApi GET', () => api.mineApi('features'), 'GET', 'mine/features', undefined, undefined],
  ['mineApi POST', () => api.mineApi('features/vote', { anonId: 'A', featureId: 'f' }), 'POST', 'mine/features/vote', { anonId: 'A', featureId: 'f' }, undefined],
])('%s', async (_name, call, method, url, body, anon) => {
  await call();
  expect(last).toEqual({ url, method, body, anon });
});
