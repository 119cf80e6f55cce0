import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { MemoryStorage } from '../test/memoryStorage';
import { subscribe, unsubscribe } from '../core/bus';
import { setFeedbackHandlers } from '../core/feedback';
import { KINDS } from '../core/keys';
import { emptyMine, loadMine, saveMine, type Mine } from '../core/mine';
import { loadKind, saveKind, setStorageSync } from '../core/store';
import type { AccountStateReply } from '../services/api';
import {
  accountLogin, acctErrText, appCode, applyLoginRes, completeWebSignInReturn, deleteAccountOnService, douyinOutcome, finalizeLogin,
  fmtDate, gateRegisterError, h5DouyinLogin, h5WxLogin, mergeSync, refreshAccountSync, rememberWxState, resetErrText,
  setPersonalRec, shellWxLogin, signOut, validPwd, wipeLocalDataAndRestart, wxReturnCode,
} from './account';
import { exitToSampleMode, isSampleMode } from './modes';

type Handler = (body: Record<string, unknown> | null, init: RequestInit) => Response | Promise<Response>;
let routes: Record<string, Handler>;
let calls: { path: string; body: Record<string, unknown> | null; anon?: string }[];
let confirms: string[];

const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });

/** A fake service: one handler per "METHOD path"; anything else answers 404. */
function service(r: Record<string, Handler>) {
  routes = r;
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const u = new URL(url);
    const path = u.pathname.replace('/api/', '') + u.search;
    const body = init.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : null;
    calls.push({ path, body, anon: (init.headers as Record<string, string>)['x-anon-id'] });
    const key = `${String(init.method)} ${u.pathname.replace('/api/', '')}`;
    const h = routes[key];
    return h ? h(body, init) : json({ error: 'not_found' }, 404);
  });
}

beforeEach(() => {
  // The download a sign-in starts waits for a timer: each test runs it only when it wants it, and a test
  // that does not want it leaves nothing behind to run in the next one.
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  calls = [];
  confirms = [];
  service({});
  setFeedbackHandlers({
    toast: () => {},
    confirm: async (o) => {
      confirms.push(o.title);
      return false;
    },
    showBusy: () => {},
    hideBusy: () => {},
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setFeedbackHandlers(null);
});

describe('register and password rules', () => {
  it.each([
    ['ab', 'abc123', '用户名至少 3 位'],
    ['  ab  ', 'abc123', '用户名至少 3 位'],
    ['朵朵妈', 'abc123', ''],
    ['abc', 'abcdef', '密码需 6-20 位，含字母和数字'],
    ['abc', '123456', '密码需 6-20 位，含字母和数字'],
    ['abc', 'abc 123', '密码需 6-20 位，含字母和数字'],
    ['abc', 'ab12!x', '密码需 6-20 位，含字母和数字'],
    ['abc', 'a1b2c', '密码需 6-20 位，含字母和数字'],
    ['abc', 'a1'.repeat(10) + 'x', '密码需 6-20 位，含字母和数字'],
    ['abc', '  abc123  ', ''],
    ['abc', 'a1'.repeat(10), ''],
  ])('the dialog: %j / %j → %j', (u, p, msg) => {
    expect(gateRegisterError(u, p)).toBe(msg);
  });

  it.each([
    ['abc12', '密码需 6-20 位'],
    ['abcdefg', '密码需同时含字母和数字'],
    ['1234567', '密码需同时含字母和数字'],
    ['abc 123', '密码需 6-20 位'],
    ['ab12!x', ''],
    ['a1'.repeat(10), ''],
    ['a1'.repeat(10) + 'x', '密码需 6-20 位'],
  ])('the mine page: %j → %j', (p, msg) => {
    expect(validPwd(p)).toBe(msg);
  });
});

describe('error texts and dates', () => {
  const apiErr = (status: number, body: Record<string, unknown>) => ({ status, json: body });
  it.each([
    [apiErr(409, { error: 'username taken' }), '用户名已被占用'],
    [apiErr(409, { error: 'username already set' }), '该账号已设置，无法重复设置'],
    [apiErr(401, { error: 'wrong password' }), '密码错误'],
    [apiErr(400, { error: 'invalid body' }), '请求格式错误'],
    [apiErr(400, { error: 'odd' }), '操作失败：odd'],
    [apiErr(400, { error: 'odd', message: '用户名需 3-20 位' }), '用户名需 3-20 位'],
    [apiErr(500, {}), '云端未就绪，请稍后重试'],
    [new TypeError('x'), '云端未就绪，请稍后重试'],
    [apiErr(0, { error: 'network', message: '网络异常，请检查网络后重试' }), '网络异常，请检查网络后重试'],
  ])('account error %#', (err, text) => {
    expect(acctErrText(err)).toBe(text);
  });

  it.each([
    [{ error: 'invalid credential' }, '用户名或会员号后4位不正确'],
    [{ error: 'captcha invalid' }, '图形码错误或已失效，请刷新重试'],
    [{ error: 'password too short' }, '新密码至少 6 位'],
    [{ error: 'other' }, '重置失败，请重试'],
    [{ message: '操作太频繁' }, '操作太频繁'],
  ])('reset error %j', (body, text) => {
    expect(resetErrText({ status: 400, json: body })).toBe(text);
  });

  it('dates are local calendar dates; no time gives the empty text', () => {
    expect(fmtDate(new Date(2026, 0, 5, 23, 59).getTime())).toBe('2026-01-05');
    expect(fmtDate('2026-03-04T10:00:00')).toBe('2026-03-04');
    for (const none of [0, null, undefined, '', 'garbage']) expect(fmtDate(none)).toBe('');
  });
});

describe('merging the account state', () => {
  const base: Mine = {
    ...emptyMine(), anonId: 'A', username: 'old', wxBound: true, numId: '100', growth: { points: 5, level: 1 }, invitees: 2,
    profile: { logo: 'data:old', title: '旧标题' },
  };
  it.each<[string, AccountStateReply | null, Partial<Mine>]>([
    ['no state', null, { wxBound: true, username: 'old' }],
    ['wxBound false clears a local true', { wxBound: false }, { wxBound: false }],
    ['no wxBound keeps it', { username: 'new' }, { wxBound: true, username: 'new' }],
    ['a non-boolean bound is ignored', { wxBound: 'yes' as unknown as boolean, douyinBound: true }, { wxBound: true, dyBound: true }],
    ['empty texts change nothing', { numId: '', username: '', wxNick: '' }, { numId: '100', username: 'old' }],
    ['growth defaults per member', { growth: { points: 40 } }, { growth: { points: 40, level: 1 } }],
    ['a title with an empty logo replaces the title only', { profile: { logo: '', title: '新' } }, { profile: { logo: 'data:old', title: '新' } }],
    ['createdAt as seconds', { createdAt: 1_767_225_600 }, { createdAt: 1_767_225_600_000 }],
    ['createdAt as milliseconds', { createdAt: 1_767_225_600_000 }, { createdAt: 1_767_225_600_000 }],
    ['createdAt as a date text', { createdAt: '2026-01-01T00:00:00Z' }, { createdAt: Date.UTC(2026, 0, 1) }],
    ['an empty createdAt', { createdAt: '' }, { createdAt: 0 }],
    ['the inviter and the invitee count', { invitedBy: 'K7Q2', invitees: 3 }, { invitedBy: 'K7Q2', invitees: 3 }],
    ['a broken invitee count is ignored', { invitees: -1 }, { invitees: 2 }],
  ])('%s', (_name, state, expected) => {
    expect(mergeSync(base, state)).toMatchObject(expected);
  });

  it('a record without branding gets only what the state has', () => {
    expect(mergeSync({ ...base, profile: undefined }, { profile: { logo: null, title: 'T' } }).profile).toEqual({ title: 'T' });
  });
});

describe('applying a sign-in reply', () => {
  beforeEach(() => {
    saveMine({ ...emptyMine(), anonId: 'LOCAL234', username: 'someone', wxEverLogin: true, mode: 'real', personalRec: false });
  });

  it.each([
    ['a WeChat reward with growth', { wxBindReward: 30, growth: { points: 30, level: 1 } }, '微信登录 +30 成长值', { points: 30, level: 1 }],
    ['a reward without growth', { wxBindReward: 30 }, '', { points: 0, level: 1 }],
    ['growth without a reward', { growth: { points: 99, level: 3 } }, '', { points: 0, level: 1 }],
    ['both rewards: Douyin wins', { wxBindReward: 30, dyBindReward: 20, growth: { points: 50 } }, '抖音登录 +20 成长值', { points: 50, level: 1 }],
  ])('%s', async (_name, extra, tip, growth) => {
    service({ 'GET mine/sync': () => json({}, 500) });
    const res = await applyLoginRes({ anonId: 'SRV23456', numId: '10001', ...extra });
    expect(res).toMatchObject({ ok: true, errMsg: '', rewardTip: tip });
    const stored = loadMine();
    // The merge failed: the record keeps what the reply gave, over a record cleared of the old account.
    expect(stored).toMatchObject({ anonId: 'SRV23456', numId: '10001', username: '', growth, wxEverLogin: true, mode: 'real', personalRec: false });
    expect(res.mine).toEqual(stored);
  });

  it('the account state for the new identifier is merged over the reply', async () => {
    service({ 'GET mine/sync': () => json({ username: 'alice', growth: { points: 70, level: 2 }, wxBound: false, douyinBound: true }) });
    await applyLoginRes({ anonId: 'SRV23456', wxBindReward: 30, growth: { points: 30 } });
    expect(loadMine()).toMatchObject({ username: 'alice', growth: { points: 70, level: 2 }, dyBound: true });
    expect(calls[0]).toMatchObject({ path: 'mine/sync', anon: 'SRV23456' });
  });
});

describe('the sign-in flows', () => {
  it('account sign-in sends the trimmed name and the identifier, and reports the reply\'s message or the default', async () => {
    service({ 'POST mine/login': () => json({ error: 'wrong password', message: '用户名或密码错误' }, 401) });
    const bad = await accountLogin('  alice ', 'pw1234');
    expect(bad).toMatchObject({ ok: false, errMsg: '用户名或密码错误', rewardTip: '' });
    expect(calls[0].body).toMatchObject({ username: 'alice', password: 'pw1234', anonId: loadMine().anonId });
    expect(loadMine().anonId).toHaveLength(8);
    service({ 'POST mine/login': () => json({}, 409) });
    expect((await accountLogin('alice', 'pw1234')).errMsg).toBe('登录失败，请重试');
    // A success status that names no account is no sign-in.
    const anon = loadMine().anonId;
    service({ 'POST mine/login': () => new Response('<html>proxy</html>', { status: 200 }) });
    expect(await accountLogin('alice', 'pw1234')).toMatchObject({ ok: false, errMsg: '登录失败，请重试' });
    expect(loadMine().anonId).toBe(anon);
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('offline');
    });
    expect((await accountLogin('alice', 'pw1234')).errMsg).toBe('网络异常，请检查网络后重试');
  });

  it.each([
    ['WeChat', h5WxLogin, 'mine/wx-web-login', '微信登录失败，请重试'],
    ['Douyin', h5DouyinLogin, 'mine/douyin-login', '抖音登录失败，请重试'],
  ] as const)('%s: a 409 shows its message unchanged, even empty; other errors fall back to the default', async (_n, flow, path, fallback) => {
    service({ [`POST ${path}`]: () => json({ error: 'not_configured', message: '暂未开放' }, 409) });
    expect((await flow('c')).errMsg).toBe('暂未开放');
    service({ [`POST ${path}`]: () => json({ error: 'x' }, 409) });
    expect((await flow('c')).errMsg).toBe('');
    service({ [`POST ${path}`]: () => json({ error: 'x' }, 400) });
    expect((await flow('c')).errMsg).toBe(fallback);
  });

  it('WeChat and Douyin set their marks on success', async () => {
    service({
      'POST mine/wx-web-login': () => json({ anonId: 'SRV23456' }),
      'POST mine/douyin-login': () => json({ anonId: 'SRV23456' }),
      'GET mine/sync': () => json({ wxBound: true }),
    });
    const wx = await h5WxLogin('code1');
    expect(wx.mine).toMatchObject({ wxBound: true, wxEverLogin: true, dyEverLogin: false });
    expect(calls.find((c) => c.path === 'mine/wx-web-login')?.body).toMatchObject({ code: 'code1', platform: 'web' });
    const dy = await h5DouyinLogin('code2');
    expect(dy.mine).toMatchObject({ dyBound: true, dyEverLogin: true });
    expect(calls.find((c) => c.path === 'mine/douyin-login')?.body).toMatchObject({ code: 'code2', channel: 'web' });
  });

  it('the cloud download starts only after the caller has finished the sign-in, so the sample clear cannot wipe it', async () => {
    // Sample mode with the user's data parked by an earlier sign-out.
    saveMine({ ...emptyMine(), anonId: 'LOCAL234', mode: 'real' });
    saveKind('tasks', [{ id: 'parked' }]);
    exitToSampleMode();
    for (const k of KINDS) saveKind(k, [`sample-${k}`]);
    const order: string[] = [];
    service({
      'POST mine/wx-web-login': () => json({ anonId: 'SRV23456' }),
      'GET mine/sync': () => json({}),
      'GET mine/data': () => {
        order.push('download');
        return json({ data: [{ time: '06:00' }], updatedAt: 1 });
      },
    });
    const res = await h5WxLogin('c');
    order.push('finish');
    finalizeLogin();
    await vi.runOnlyPendingTimersAsync();
    await vi.waitFor(() => expect(loadKind('schedule')).toEqual([{ time: '06:00' }]));
    expect(order[0]).toBe('finish');
    expect(res.ok).toBe(true);
    expect(isSampleMode()).toBe(false);
    // The parked list came back; the cloud's copy of it is older, so the user was asked and declined.
    expect(confirms).toEqual(['本机数据较新']);
    expect(loadKind('tasks')).toEqual([{ id: 'parked' }]);
  });

  it('refreshAccountSync asks nothing for a record without a user name', async () => {
    saveMine({ ...emptyMine(), anonId: 'A2345678', wxBound: true });
    await expect(refreshAccountSync()).resolves.toBeNull();
    expect(calls).toEqual([]);
    saveMine({ ...emptyMine(), anonId: 'A2345678', username: 'alice' });
    service({ 'GET mine/sync': () => json({ numId: '10002' }) });
    await expect(refreshAccountSync()).resolves.toMatchObject({ numId: '10002' });
    expect(loadMine().numId).toBe('10002');
    service({ 'GET mine/sync': () => json({}, 500) });
    const before = memoryStore().raw('mp_mine');
    await expect(refreshAccountSync()).resolves.toBeNull();
    expect(memoryStore().raw('mp_mine')).toBe(before);
  });
});

describe('the phone shell\'s plugins', () => {
  const phone = (login: () => Promise<unknown>) => vi.stubGlobal('window', { __LUMORA_PHONE__: { plugins: { WechatLogin: { login } } } });

  it.each([
    ['no plugin', null, '当前版本不支持微信登录，请更新 App'],
    ['a reply without code', () => Promise.resolve({}), '微信授权失败，请重试'],
    ['a mapped code', () => Promise.reject({ code: 'wechat_not_installed' }), '未安装微信，无法微信登录'],
    ['an unknown code', () => Promise.reject(new Error('weird')), '微信登录失败，请重试'],
  ] as const)('%s', async (_n, login, text) => {
    if (login) phone(login);
    else vi.stubGlobal('window', {});
    await expect(appCode('wx')).rejects.toThrow(text);
    expect((await shellWxLogin()).errMsg).toBe(text);
  });

  it('a replaced sign-in never reports', async () => {
    phone(() => Promise.reject({ code: 'replaced' }));
    const settled = vi.fn();
    void shellWxLogin().then(settled);
    await vi.advanceTimersByTimeAsync(1000);
    expect(settled).not.toHaveBeenCalled();
  });
});

describe('sign-out, deletion and the recommendation switch', () => {
  it('sign-out parks the focus history with the rest; signing in again brings it back', async () => {
    saveMine({ ...emptyMine(), anonId: 'A2345678', username: 'alice', wxEverLogin: true, mode: 'real' });
    const history = [{ date: 1, start: 1, end: 2, total: 3, distract: 0, score: 90, name: '妈妈', note: '' }];
    saveKind('companionHistory', history);
    saveKind('tasks', [{ id: 'mine' }]);
    let changed = 0;
    const onChange = () => changed++;
    subscribe('ui:changed', onChange);
    await expect(signOut()).resolves.toBe('已退出登录，已切换到示例数据试玩');
    expect(loadMine()).toMatchObject({ anonId: '', username: '', wxEverLogin: false, mode: 'sample' });
    expect((loadKind('companionHistory') as unknown[]).length).toBe(8);
    expect(changed).toBe(1);
    await expect(signOut()).resolves.toBe('已退出登录');
    finalizeLogin();
    unsubscribe('ui:changed', onChange);
    expect(loadKind('companionHistory')).toEqual(history);
    expect(loadKind('tasks')).toEqual([{ id: 'mine' }]);
  });

  it('account deletion is ok only when the service confirmed it', async () => {
    saveMine({ ...emptyMine(), anonId: 'A2345678', username: 'alice' });
    service({ 'POST mine/delete-account': () => json({ ok: true }) });
    await expect(deleteAccountOnService()).resolves.toEqual({ ok: true, message: '' });
    expect(calls[0]).toMatchObject({ body: { anonId: 'A2345678', username: 'alice' }, anon: 'A2345678' });
    service({ 'POST mine/delete-account': () => json({ error: 'x', message: '稍后再试' }, 500) });
    await expect(deleteAccountOnService()).resolves.toEqual({ ok: false, message: '稍后再试' });
    service({ 'POST mine/delete-account': () => json({}) });
    expect((await deleteAccountOnService()).ok).toBe(false);
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('offline');
    });
    await expect(deleteAccountOnService()).resolves.toEqual({ ok: false, message: '网络异常，请检查网络后重试' });
  });

  it('wiping removes every "mp_" key, keeps the rest and restarts 700 ms later', () => {
    saveMine({ ...emptyMine(), anonId: 'A2345678' });
    saveKind('tasks', []);
    setStorageSync('mp_first_boot_v1', '1');
    setStorageSync('ui_prefs', { theme: 'cool', big: false });
    setStorageSync('other', 1);
    const restart = vi.fn();
    wipeLocalDataAndRestart(restart);
    const left: string[] = [];
    for (let i = 0; i < memoryStore().length; i++) left.push(memoryStore().key(i) as string);
    expect(left.sort()).toEqual(['other', 'ui_prefs']);
    vi.advanceTimersByTime(699);
    expect(restart).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(restart).toHaveBeenCalledOnce();
  });

  it('the recommendation choice is stored and reported only with an identifier', async () => {
    setPersonalRec(false);
    expect(loadMine().personalRec).toBe(false);
    expect(calls).toEqual([]);
    saveMine({ ...loadMine(), anonId: 'A2345678' });
    setPersonalRec(true);
    await vi.waitFor(() => expect(calls).toHaveLength(1));
    expect(calls[0]).toMatchObject({ path: 'mine/set-personalize', body: { anonId: 'A2345678', personalRec: true } });
    expect(loadMine().personalRec).toBe(true);
  });
});

describe('the WeChat web return', () => {
  beforeEach(() => vi.stubGlobal('sessionStorage', new MemoryStorage()));

  it('signs in only with the state this tab started, once', async () => {
    service({ 'POST mine/wx-web-login': () => json({ anonId: 'SRV23456' }) });
    expect(completeWebSignInReturn('?code=c1&state=s1')).toBeNull();
    rememberWxState('s1');
    expect(completeWebSignInReturn('?code=c1&state=other')).toBeNull();
    expect(completeWebSignInReturn('?code=c1&state=s1&wxbridge=1')).toBeNull();
    expect(calls).toEqual([]);
    const res = await completeWebSignInReturn('?code=c1&state=s1');
    expect(res).toMatchObject({ ok: true, mine: { anonId: 'SRV23456', wxBound: true } });
    expect(completeWebSignInReturn('?code=c1&state=s1')).toBeNull();
  });
});

describe('messages to the QR popup', () => {
  const SVC = 'http://127.0.0.1:8787';
  const SITE = 'https://site.example';
  const trusted = [SVC, SITE];
  const msg = (m: Record<string, unknown>) => ({ type: 'kpt_wx_code', code: 'c1', state: 's1', ...m });

  it.each([
    ['JSON text from the service', SVC, JSON.stringify(msg({})), 'c1'],
    ['an object from the site', SITE, msg({}), 'c1'],
    ['a foreign origin', 'https://evil.example', msg({}), null],
    ['a wrong state', SVC, msg({ state: 's2' }), null],
    ['another type', SVC, msg({ type: 'other' }), null],
    ['an empty code', SVC, msg({ code: '' }), null],
    ['text that is not JSON', SVC, 'kpt_wx_code', null],
  ])('WeChat: %s', (_n, origin, data, code) => {
    expect(wxReturnCode(origin, data, 's1', trusted)).toBe(code);
  });

  it.each([
    ['the code with the right state', SITE, { type: 'lumora-douyin-code', code: 'd1', state: 's1' }, { code: 'd1' }],
    ['a wrong state', SITE, { type: 'lumora-douyin-code', code: 'd1', state: 'old' }, { errMsg: '登录校验失败，请重新发起抖音登录' }],
    ['no code', SITE, { type: 'lumora-douyin-error', error: 'no_code' }, { errMsg: '抖音授权未完成，请重试' }],
    ['a refusal', SITE, { type: 'lumora-douyin-error', error: 'access_denied' }, { errMsg: '抖音授权失败：access_denied' }],
    ['the service origin, not the site', SVC, { type: 'lumora-douyin-code', code: 'd1', state: 's1' }, null],
    ['JSON text', SITE, JSON.stringify({ type: 'lumora-douyin-code', code: 'd1', state: 's1' }), null],
    ['another type', SITE, { type: 'kpt_wx_code', code: 'd1', state: 's1' }, null],
  ])('Douyin: %s', (_n, origin, data, outcome) => {
    expect(douyinOutcome(origin, data, 's1', SITE)).toEqual(outcome);
  });
});
