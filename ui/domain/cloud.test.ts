import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { setFeedbackHandlers, type ConfirmOptions } from '../core/feedback';
import { KINDS } from '../core/keys';
import { updateMine } from '../core/mine';
import { loadKind, saveKind } from '../core/store';
import { pullAllFromCloud, pullFromCloud, pushAllToCloud, syncToCloud } from './cloud';

let toasts: string[];
let consent: ConfirmOptions[];
let agree: boolean;
let seen: { url: string; method: string; body: Record<string, unknown> | null; anon: string | undefined }[];

function cloud(store: Record<string, unknown>, failKinds: string[] = []) {
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    const body = init.body ? (JSON.parse(String(init.body)) as Record<string, unknown>) : null;
    seen.push({ url, method: String(init.method), body, anon: (init.headers as Record<string, string>)['x-anon-id'] });
    const kind = body ? String(body.kind) : new URL(url).searchParams.get('kind') ?? '';
    if (failKinds.includes(kind)) return new Response('{"error":"boom"}', { status: 500 });
    if (init.method === 'POST') {
      store[kind] = body?.data;
      return new Response('{"ok":true}', { status: 200 });
    }
    return new Response(JSON.stringify(kind in store ? { data: store[kind] } : {}), { status: 200 });
  });
}

beforeEach(() => {
  toasts = [];
  seen = [];
  consent = [];
  agree = true;
  setFeedbackHandlers({
    toast: (t) => toasts.push(t),
    confirm: async (o) => {
      consent.push(o);
      return agree;
    },
    showBusy: () => {},
    hideBusy: () => {},
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  setFeedbackHandlers(null);
});

describe('pushAllToCloud', () => {
  it('uploads all fourteen kinds, null for missing ones, with the id in body and header', async () => {
    saveKind('schedule', [{ time: '07:00' }]);
    const remote: Record<string, unknown> = {};
    cloud(remote);
    await expect(pushAllToCloud('ANON2345')).resolves.toEqual({ done: 14, fail: 0 });
    expect(Object.keys(remote).sort()).toEqual([...KINDS].sort());
    expect(remote.schedule).toEqual([{ time: '07:00' }]);
    expect(remote.tasks).toBeNull();
    expect(seen[0]).toMatchObject({ url: 'http://127.0.0.1:8787/api/mine/data', method: 'POST', anon: 'ANON2345' });
    expect(seen[0].body).toMatchObject({ anonId: 'ANON2345', kind: 'schedule', product: 'lumora' });
  });

  it('counts failures per kind; with the network down all fourteen fail', async () => {
    cloud({}, ['tasks', 'recipe']);
    await expect(pushAllToCloud('A')).resolves.toEqual({ done: 12, fail: 2 });
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('offline');
    });
    updateMine({ anonId: 'A' });
    await syncToCloud();
    expect(toasts).toEqual(['已同步 0 项，14 项失败']);
  });
});

describe('pullAllFromCloud', () => {
  it('writes only the kinds the cloud holds a value for', async () => {
    saveKind('tasks', [{ id: 'local' }]);
    cloud({ schedule: [{ time: '09:00' }], tasks: null });
    await expect(pullAllFromCloud('A')).resolves.toBe(1);
    expect(loadKind('schedule')).toEqual([{ time: '09:00' }]);
    expect(loadKind('tasks')).toEqual([{ id: 'local' }]);
    expect(seen.map((s) => s.url)).toContain('http://127.0.0.1:8787/api/mine/data?kind=companionHistory');
    expect(seen.every((s) => s.method === 'GET' && s.anon === 'A')).toBe(true);
  });

  it('never rejects: failures and a full store just count nothing', async () => {
    cloud({ schedule: ['x'.repeat(100)] }, ['tasks']);
    memoryStore().quota = 10;
    await expect(pullAllFromCloud('A')).resolves.toBe(0);
  });
});

describe('settings actions', () => {
  it('uploads only after the guardian agrees in a dialog that names all fourteen kinds and the child\'s data', async () => {
    updateMine({ anonId: 'A' });
    saveKind('profile', { name: '朵朵', birthday: '2018-01-07' });
    const remote: Record<string, unknown> = {};
    cloud(remote);
    agree = false;
    await expect(syncToCloud()).resolves.toBeNull();
    expect(seen).toEqual([]);
    expect(toasts).toEqual([]);
    const asked = consent[0];
    expect(asked).toMatchObject({ title: '同步到云端', confirmText: '同意并上传' });
    for (const label of ['作息表', '每日任务', '提醒', '打卡记录', '阅读记录', '目标完成情况', '短期目标', '阅读计划', '万能计划', '计划记录', '孩子资料', '学伴当前状态', '菜谱安排与身高体重记录', '学伴历史记录']) {
      expect(asked.content).toContain(label);
    }
    expect(asked.content).toContain('14 类');
    expect(asked.content).toContain('生日、身高和体重');

    agree = true;
    await expect(syncToCloud()).resolves.toEqual({ done: 14, fail: 0 });
    expect(remote.profile).toEqual({ name: '朵朵', birthday: '2018-01-07' });
    expect(toasts).toEqual(['已同步 14 项']);
  });

  it('declining the pull leaves every kind as it was', async () => {
    updateMine({ anonId: 'A' });
    saveKind('tasks', [{ id: 'local' }]);
    cloud({ tasks: [] });
    agree = false;
    const reload = vi.fn();
    await expect(pullFromCloud(reload)).resolves.toBeNull();
    expect(consent.map((c) => c.title)).toEqual(['从云端拉取']);
    expect(seen).toEqual([]);
    expect(loadKind('tasks')).toEqual([{ id: 'local' }]);
    expect(reload).not.toHaveBeenCalled();
  });

  it.each([syncToCloud, () => pullFromCloud()])('ask to sign in first without an identifier', async (action) => {
    cloud({});
    await action();
    expect(toasts).toEqual(['请先登录后再同步']);
    expect(seen).toEqual([]);
  });

  it('pull reports the count and reloads, or says the cloud is empty', async () => {
    updateMine({ anonId: 'A' });
    cloud({ schedule: [] });
    const reload = vi.fn();
    await pullFromCloud(reload);
    expect(reload).toHaveBeenCalledOnce();
    cloud({});
    await pullFromCloud(reload);
    expect(toasts).toEqual(['已拉回 1 项', '云端还没有数据']);
  });
});
