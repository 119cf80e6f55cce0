import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { setFeedbackHandlers, type ConfirmOptions } from '../core/feedback';
import { KINDS } from '../core/keys';
import { updateMine } from '../core/mine';
import { emptyMine, loadMine, saveMine } from '../core/mine';
import { kindChangedAt, loadKind, saveKind, setKindChangedAt } from '../core/store';
import { pullAfterSignIn, pullAllFromCloud, pullFromCloud, pushAllToCloud, syncToCloud } from './cloud';
import { defaultTasks } from './schedule';

let toasts: string[];
let consent: ConfirmOptions[];
let agree: boolean;
// When the service wrote each cloud copy (ms), as its GET reply says.
let times: Record<string, number>;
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
    if (!(kind in store)) return new Response('{}', { status: 200 });
    return new Response(JSON.stringify({ data: store[kind], ...(kind in times ? { updatedAt: times[kind] } : {}) }), { status: 200 });
  });
}

beforeEach(() => {
  toasts = [];
  seen = [];
  times = {};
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
    await expect(pushAllToCloud('A')).resolves.toEqual({ done: 0, fail: 14 });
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

  it('a pull while samples are shown keeps the downloaded kinds as real data', async () => {
    saveMine({ ...emptyMine(), anonId: 'A', mode: 'sample' });
    saveKind('alarms', [{ time: '07:00', content: '示例' }]);
    cloud({ tasks: [{ id: 'cloud' }] });
    await pullFromCloud();
    expect(loadMine().mode).toBe('real');
    expect(loadKind('tasks')).toEqual([{ id: 'cloud' }]);
    expect(loadKind('alarms')).toEqual([]);
  });

  it('without the service both say that they need the network; a service error still counts as a failure', async () => {
    updateMine({ anonId: 'A' });
    saveKind('tasks', [{ id: 'local' }]);
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('Failed to fetch');
    });
    await syncToCloud();
    await expect(pullFromCloud()).resolves.toBe(0);
    expect(loadKind('tasks')).toEqual([{ id: 'local' }]);
    cloud({}, [...KINDS]);
    await syncToCloud();
    expect(toasts).toEqual(['网络异常，请检查网络后重试', '网络异常，请检查网络后重试', '已同步 0 项，14 项失败']);
  });
});

describe('the download after a sign-in keeps newer local data', () => {
  const CLOUD_AT = 2_000_000;
  const signedIn = (mode: 'real' | 'sample') => saveMine({ ...emptyMine(), anonId: 'A', mode });
  /** A kind written by the user at the given time. */
  function local(kind: string, value: unknown, at: number | null) {
    saveKind(kind, value);
    setKindChangedAt(kind, at);
  }

  it.each([
    // [case, mode, local value, local time, expected tasks afterwards, dialog shown]
    ['newer local data: asked, declining keeps it', 'real', [{ id: 'mine' }], CLOUD_AT + 1, [{ id: 'mine' }], true],
    ['local data of unknown age: asked too', 'real', [{ id: 'mine' }], null, [{ id: 'mine' }], true],
    ['older local data: the newer cloud copy wins silently', 'real', [{ id: 'mine' }], CLOUD_AT - 1, [{ id: 'cloud' }], false],
    ['no local data: taken silently', 'real', [], CLOUD_AT + 1, [{ id: 'cloud' }], false],
    ['the untouched default list: taken silently', 'real', defaultTasks(), CLOUD_AT + 1, [{ id: 'cloud' }], false],
    ['samples are no one\'s data: taken silently', 'sample', [{ id: 'sample' }], CLOUD_AT + 1, [{ id: 'cloud' }], false],
  ] as const)('%s', async (_case, mode, value, at, after, asked) => {
    signedIn(mode);
    local('tasks', value, at);
    times = { tasks: CLOUD_AT, schedule: CLOUD_AT };
    cloud({ tasks: [{ id: 'cloud' }], schedule: [{ time: '09:00' }] });
    agree = false;
    await pullAfterSignIn('A');
    expect(loadKind('tasks')).toEqual(after);
    // An empty kind beside it is filled either way, and dates from the cloud copy.
    expect(loadKind('schedule')).toEqual([{ time: '09:00' }]);
    expect(kindChangedAt('schedule')).toBe(CLOUD_AT);
    expect(consent.length).toBe(asked ? 1 : 0);
    expect(toasts).toEqual([]);
  });

  it('one dialog lists every held kind; agreeing replaces them with the cloud copies', async () => {
    signedIn('real');
    local('tasks', [{ id: 'mine' }], CLOUD_AT + 5);
    local('profile', { name: '朵朵' }, CLOUD_AT + 5);
    local('plans', [{ id: 'same' }], CLOUD_AT + 5);
    times = { tasks: CLOUD_AT, profile: CLOUD_AT, plans: CLOUD_AT };
    cloud({ tasks: [{ id: 'cloud' }], profile: { name: '小米' }, plans: [{ id: 'same' }] });
    agree = true;
    await expect(pullAfterSignIn('A')).resolves.toBe(2);
    expect(consent).toHaveLength(1);
    expect(consent[0]).toMatchObject({ confirmText: '用云端覆盖', cancelText: '保留本机' });
    expect(consent[0].content).toContain('「每日任务、孩子资料」');
    expect(loadKind('tasks')).toEqual([{ id: 'cloud' }]);
    expect(loadKind('profile')).toEqual({ name: '小米' });
    // The same content on both sides is not a difference worth a question.
    expect(consent[0].content).not.toContain('万能计划');
  });

  it('copies that arrive after a sign-out are dropped', async () => {
    signedIn('real');
    cloud({ tasks: [{ id: 'cloud' }] });
    const pending = pullAfterSignIn('A');
    saveMine({ ...emptyMine(), anonId: '', mode: 'sample' });
    await pending;
    expect(loadKind('tasks')).toBeNull();
  });
});
