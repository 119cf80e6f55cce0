// Cloud copies: every kind uploaded or downloaded at once, whole kinds replacing whole kinds.
import { confirmDialog, hideBusy, showBusy, toast } from '../core/feedback';
import { KINDS } from '../core/keys';
import { loadMine } from '../core/mine';
import { loadKind, saveKind, isPlainObject } from '../core/store';
import { getCloudData, saveCloudData } from '../services/api';

export interface PushResult {
  done: number;
  fail: number;
}

/** Uploads all fourteen kinds in parallel (null for a missing one); never rejects. */
export async function pushAllToCloud(anonId: string): Promise<PushResult> {
  const results = await Promise.allSettled(
    KINDS.map(async (kind) => {
      const value = loadKind(kind);
      return saveCloudData(kind, value === undefined ? null : value, anonId);
    }),
  );
  const done = results.filter((r) => r.status === 'fulfilled').length;
  return { done, fail: results.length - done };
}

/** Downloads all fourteen kinds in parallel, writing each one the cloud holds; resolves with the count. */
export async function pullAllFromCloud(anonId: string): Promise<number> {
  let count = 0;
  await Promise.allSettled(
    KINDS.map(async (kind) => {
      const reply = await getCloudData(kind, anonId);
      if (!isPlainObject(reply) || reply.data === null || reply.data === undefined) return;
      saveKind(kind, reply.data);
      count++;
    }),
  );
  return count;
}

function currentAnonId(): string {
  try {
    const id = loadMine().anonId;
    return typeof id === 'string' ? id : '';
  } catch {
    return '';
  }
}

/** The settings action "☁️ 同步到云端". */
export async function syncToCloud(): Promise<PushResult | null> {
  const anonId = currentAnonId();
  if (!anonId) {
    toast('请先登录后再同步', { icon: 'none' });
    return null;
  }
  showBusy('同步中');
  let res: PushResult;
  try {
    res = await pushAllToCloud(anonId);
  } finally {
    hideBusy();
  }
  toast(res.fail > 0 ? `已同步 ${res.done} 项，${res.fail} 项失败` : `已同步 ${res.done} 项`, { icon: 'none' });
  return res;
}

/** The settings action "📥 从云端拉取"; `reloadAll` re-reads the page's lists after a change. */
export async function pullFromCloud(reloadAll?: () => void): Promise<number | null> {
  const anonId = currentAnonId();
  if (!anonId) {
    toast('请先登录后再同步', { icon: 'none' });
    return null;
  }
  const yes = await confirmDialog({ title: '从云端拉取', content: '将用云端数据覆盖本机同名内容，确定继续？' });
  if (!yes) return null;
  showBusy('拉取中');
  let count: number;
  try {
    count = await pullAllFromCloud(anonId);
  } finally {
    hideBusy();
  }
  if (count > 0) {
    reloadAll?.();
    toast(`已拉回 ${count} 项`, { icon: 'success' });
  } else {
    toast('云端还没有数据', { icon: 'none' });
  }
  return count;
}

/** After a sign-in: fetch the cloud copy in the background, silently. */
export function pullAfterSignIn(anonId: string): void {
  if (typeof anonId === 'string' && anonId !== '') void pullAllFromCloud(anonId).catch(() => {});
}
