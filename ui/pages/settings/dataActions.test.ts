import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setFeedbackHandlers, type ConfirmOptions } from '../../core/feedback';
import { KINDS } from '../../core/keys';
import { loadMine, markGuideSeen, updateMine } from '../../core/mine';
import { loadKind, saveKind } from '../../core/store';
import { isSampleMode } from '../../domain/modes';

let actions: typeof import('./dataActions');
let events: string[];
let agree: boolean;

beforeEach(async () => {
  // The recipe catalogue is cached for the run: every test starts without one.
  vi.resetModules();
  actions = await import('./dataActions');
  const feedback = await import('../../core/feedback');
  events = [];
  agree = true;
  feedback.setFeedbackHandlers({
    toast: (t) => events.push(`toast ${t}`),
    confirm: async (o: ConfirmOptions) => {
      events.push(`confirm ${o.title}: ${o.content}`);
      return agree;
    },
    showBusy: (t) => events.push(`busy ${t}`),
    hideBusy: () => events.push('idle'),
  });
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  setFeedbackHandlers(null);
});

const raw = () => KINDS.map((k) => localStorage.getItem(`mp_kind_${k}`));
const changed = () => events.push(`changed, ${Object.keys(loadKind('taskCheck') ?? {}).length} check-in days`);

describe('恢复示例', () => {
  it('asks first; declining changes nothing', async () => {
    saveKind('tasks', [{ id: 'mine' }]);
    const before = raw();
    agree = false;
    await expect(actions.restoreSamples(changed)).resolves.toBe('declined');
    expect(events).toEqual([
      'confirm 恢复示例: 将覆盖全部数据（作息/任务/闹钟/目标/阅读/计划/打卡/档案/食谱/学伴记录），确定？',
    ]);
    expect(raw()).toEqual(before);
  });

  it('stays busy until the catalogue answers or the request client gives up after 15 s, and keeps the mode', async () => {
    updateMine({ mode: 'real', anonId: 'ABCDEFGH' });
    markGuideSeen();
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    // A service that never answers: only the request's own time limit ends the wait.
    vi.stubGlobal('fetch', (_url: string, init: RequestInit) => new Promise((_r, reject) => {
      init.signal?.addEventListener('abort', () => reject(new DOMException('aborted', 'AbortError')));
    }));
    const done = actions.restoreSamples(changed);
    await vi.advanceTimersByTimeAsync(14_999);
    expect(events.slice(1)).toEqual(['busy 生成中']);
    expect(loadKind('companionHistory')).toBeNull();
    await vi.advanceTimersByTimeAsync(1);
    await expect(done).resolves.toBe('done');
    expect(events.slice(1)).toEqual(['busy 生成中', 'idle', 'changed, 90 check-in days', 'toast 已恢复示例']);
    expect(loadKind('companionHistory')).toHaveLength(8);
    expect(isSampleMode()).toBe(false);
    expect(loadMine()).toMatchObject({ mode: 'real', anonId: 'ABCDEFGH' });
  });

  it('a failed generation says so and leaves every kind as it was', async () => {
    vi.stubGlobal('fetch', async () => {
      throw new TypeError('offline');
    });
    saveKind('tasks', [{ id: 'mine' }]);
    const before = raw();
    const set = localStorage.setItem.bind(localStorage);
    localStorage.setItem = (k: string, v: string) => {
      if (k === 'mp_kind_recipe') throw new Error('QuotaExceededError');
      set(k, v);
    };
    await expect(actions.restoreSamples(changed)).resolves.toBe('failed');
    expect(events.slice(1)).toEqual(['busy 生成中', 'idle', 'toast 恢复失败，请稍后重试']);
    expect(raw()).toEqual(before);
  });
});

describe('一键清空', () => {
  it('asks first, then empties every kind and keeps the personal record', async () => {
    saveKind('tasks', [{ id: 'mine' }]);
    updateMine({ mode: 'sample', anonId: 'ABCDEFGH' });
    agree = false;
    await expect(actions.clearAll(changed)).resolves.toBe('declined');
    expect(loadKind('tasks')).toEqual([{ id: 'mine' }]);
    agree = true;
    await expect(actions.clearAll(changed)).resolves.toBe('done');
    expect(events).toEqual([
      'confirm 一键清空: 将清空全部数据（不可恢复），确定？',
      'confirm 一键清空: 将清空全部数据（不可恢复），确定？',
      'changed, 0 check-in days',
      'toast 已清空',
    ]);
    expect(loadKind('tasks')).toEqual([]);
    expect(loadMine()).toMatchObject({ mode: 'sample', anonId: 'ABCDEFGH' });
  });

  it('a store that refuses says so and changes nothing', async () => {
    saveKind('tasks', [{ id: 'mine' }]);
    const before = raw();
    const set = localStorage.setItem.bind(localStorage);
    localStorage.setItem = (k: string, v: string) => {
      if (k === 'mp_kind_profile') throw new Error('QuotaExceededError');
      set(k, v);
    };
    await expect(actions.clearAll(changed)).resolves.toBe('failed');
    expect(events.at(-1)).toBe('toast 清空失败，本机存储出错，数据未改动');
    expect(raw()).toEqual(before);
  });
});

describe('导入', () => {
  it('re-reads the lists 800 ms after a good file; a bad one changes nothing and reads nothing', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    await expect(actions.importFile(new Blob(['{"tasks": [{"id": "new"}]}']), changed)).resolves.toBe('imported');
    expect(events.at(-1)).toBe('toast 导入成功，正在刷新');
    await vi.advanceTimersByTimeAsync(800);
    expect(events.at(-1)).toBe('changed, 0 check-in days');
    expect(loadKind('tasks')).toEqual([{ id: 'new' }]);

    events = [];
    const before = raw();
    await expect(actions.importFile(new Blob(['{"tasks": [']), changed)).resolves.toBe('bad-format');
    await vi.advanceTimersByTimeAsync(1000);
    expect(events).toEqual(['toast 备份文件格式不对']);
    expect(raw()).toEqual(before);
  });
});
