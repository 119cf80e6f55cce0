// Cloud copies: every kind uploaded or downloaded at once, whole kinds replacing whole kinds.
import { confirmDialog, hideBusy, showBusy, toast } from '../core/feedback';
import { KINDS, type Kind } from '../core/keys';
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

/** What each kind holds, in the words the privacy policy uses for the cloud copy. */
export const KIND_LABELS: Record<Kind, string> = {
  schedule: '作息表',
  tasks: '每日任务',
  alarms: '提醒',
  taskCheck: '打卡记录',
  reading: '阅读记录',
  milestoneDone: '目标完成情况',
  shortTermMilestones: '短期目标',
  readingPlans: '阅读计划',
  plans: '万能计划',
  planLogs: '计划记录',
  profile: '孩子资料',
  companion: '学伴当前状态',
  recipe: '菜谱安排与身高体重记录',
  companionHistory: '学伴历史记录',
};

export const UPLOAD_CONFIRM_TEXT =
  `将把本机以下 ${KINDS.length} 类数据各一份完整副本上传到云端，并替换云端原有的副本：` +
  KINDS.map((k) => KIND_LABELS[k]).join('、') +
  '。其中孩子资料和身高体重记录含有孩子的生日、身高和体重，属于敏感个人信息。' +
  '点「同意并上传」即表示你作为监护人单独同意本次上传；不同意不会上传任何内容。';

function currentAnonId(): string {
  try {
    const id = loadMine().anonId;
    return typeof id === 'string' ? id : '';
  } catch {
    return '';
  }
}

/**
 * The settings action "☁️ 同步到云端". The upload carries the child's data, so it goes only after the
 * guardian has agreed to this upload in a dialog that names what is sent.
 */
export async function syncToCloud(): Promise<PushResult | null> {
  const anonId = currentAnonId();
  if (!anonId) {
    toast('请先登录后再同步', { icon: 'none' });
    return null;
  }
  const yes = await confirmDialog({
    title: '同步到云端',
    content: UPLOAD_CONFIRM_TEXT,
    confirmText: '同意并上传',
    cancelText: '不同意',
  });
  if (!yes) return null;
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
