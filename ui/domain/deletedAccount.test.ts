// An account deleted on another computer: the first call that hears "account_deleted" signs this
// installation out as "退出登录" does and says why; answers about an identifier no longer in use change nothing.
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { setFeedbackHandlers } from '../core/feedback';
import { emptyMine, loadMine, saveMine } from '../core/mine';
import { loadKind, saveKind } from '../core/store';
import { getCloudData } from '../services/api';
import { finalizeLogin, refreshAccountSync, watchDeletedAccount } from './account';

const gone = (status = 410) =>
  new Response(JSON.stringify({ error: 'account_deleted', message: '该账号已注销' }), { status });

let toasts: string[];

/** Resolves once the sign-out that the bus started has written its toast. */
async function settled(): Promise<void> {
  await vi.waitFor(() => expect(toasts.length).toBeGreaterThan(0));
}

beforeAll(() => watchDeletedAccount());
beforeEach(() => {
  toasts = [];
  setFeedbackHandlers({ toast: (t) => toasts.push(t), confirm: async () => false, showBusy: () => {}, hideBusy: () => {} });
  saveMine({ ...emptyMine(), anonId: 'GONE2345', username: 'alice', numId: '12345678', mode: 'real' });
  saveKind('tasks', [{ id: 'ours' }]);
});
afterEach(() => {
  vi.unstubAllGlobals();
  setFeedbackHandlers(null);
});

describe('an account deleted on another computer', () => {
  it('the next sync signs out to the samples, parks the family data and says why', async () => {
    vi.stubGlobal('fetch', async () => gone());
    await expect(refreshAccountSync()).resolves.toBeNull();
    await settled();
    expect(toasts).toEqual(['账号已在其他设备注销，已退出登录，已切换到示例数据试玩']);
    expect(loadMine()).toMatchObject({ anonId: '', username: '', numId: '', mode: 'sample' });
    expect(loadKind('tasks')).not.toEqual([{ id: 'ours' }]);
    // The family's own data waits in the park, as after "退出登录".
    finalizeLogin();
    expect(loadKind('tasks')).toEqual([{ id: 'ours' }]);
  });

  it('answers for an identifier this installation no longer uses, and other 410s, change nothing', async () => {
    const other = vi.fn(async () => new Response(JSON.stringify({ error: 'gone' }), { status: 410 }));
    vi.stubGlobal('fetch', other);
    await expect(getCloudData('tasks', 'GONE2345')).rejects.toMatchObject({ status: 410 });
    vi.stubGlobal('fetch', async () => gone());
    await expect(getCloudData('tasks', 'OLDER234')).rejects.toMatchObject({ status: 410 });
    await Promise.resolve();
    expect(toasts).toEqual([]);
    expect(loadMine()).toMatchObject({ anonId: 'GONE2345', username: 'alice', mode: 'real' });
  });
});
