// Cloud copies: every kind uploaded or downloaded at once, whole kinds replacing whole kinds.
import { publish } from '../core/bus';
import { confirmDialog, hideBusy, showBusy, toast } from '../core/feedback';
import { KINDS, type Kind } from '../core/keys';
import { loadMine } from '../core/mine';
import { loadKind, saveKind, setKindChangedAt, kindChangedAt, isPlainObject } from '../core/store';
import { getCloudData, saveCloudData, type CloudDataReply } from '../services/api';
import { isApiError, NETWORK_MESSAGE } from '../services/request';
import { emptyRecipeState } from './meals/state';
import { rekeyRecipeValue } from './meals/weekKeys';
import { adoptRestoredKinds, isSampleMode } from './modes';
import { defaultAlarms, defaultSchedule, defaultTasks } from './schedule';

export interface PushResult {
  done: number;
  fail: number;
}

/** Uploads all fourteen kinds in parallel (null for a missing one); never rejects. */
export async function pushAllToCloud(anonId: string): Promise<PushResult> {
  const { result } = await pushAll(anonId);
  return result;
}

/** True when every call failed because the service could not be reached (offline, or the service is down). */
function allUnreachable(results: readonly PromiseSettledResult<unknown>[]): boolean {
  return results.length > 0 && results.every((r) => r.status === 'rejected' && isApiError(r.reason) && r.reason.status === 0);
}

async function pushAll(anonId: string): Promise<{ result: PushResult; unreachable: boolean }> {
  const results = await Promise.allSettled(
    KINDS.map(async (kind) => {
      const value = loadKind(kind);
      return saveCloudData(kind, value === undefined ? null : value, anonId);
    }),
  );
  const done = results.filter((r) => r.status === 'fulfilled').length;
  return { result: { done, fail: results.length - done }, unreachable: allUnreachable(results) };
}

interface CloudCopy {
  kind: Kind;
  data: unknown;
  /** When the cloud copy was written (ms since the epoch), or null when the reply does not say. */
  updatedAt: number | null;
}

/** The cloud's copy of a kind, or null when it holds nothing for it. */
function cloudCopy(kind: Kind, reply: CloudDataReply | null): CloudCopy | null {
  if (!isPlainObject(reply) || reply.data === null || reply.data === undefined) return null;
  const at = reply.updatedAt;
  // A meal plan uploaded by an older version keeps its weeks under offsets: placed in their calendar weeks
  // as of today, before it is compared with or written over the local plan.
  const data = kind === 'recipe' ? rekeyRecipeValue(reply.data) : reply.data;
  return { kind, data, updatedAt: typeof at === 'number' && Number.isFinite(at) && at > 0 ? at : null };
}

/** Writes a cloud copy; the kind then dates from when the cloud copy was written. */
function writeCopy(copy: CloudCopy): void {
  saveKind(copy.kind, copy.data);
  if (copy.updatedAt !== null) setKindChangedAt(copy.kind, copy.updatedAt);
}

/** Downloads all fourteen kinds in parallel, writing each one the cloud holds; resolves with those kinds. */
async function pullCopies(anonId: string): Promise<{ written: Kind[]; unreachable: boolean }> {
  const written: Kind[] = [];
  const results = await Promise.allSettled(
    KINDS.map(async (kind) => {
      const copy = cloudCopy(kind, await getCloudData(kind, anonId));
      if (!copy) return;
      writeCopy(copy);
      written.push(kind);
    }),
  );
  return { written, unreachable: allUnreachable(results) };
}

/** Downloads all fourteen kinds in parallel, writing each one the cloud holds; resolves with the count. */
export async function pullAllFromCloud(anonId: string): Promise<number> {
  return (await pullCopies(anonId)).written.length;
}

/** Structural equality of two JSON values; the service may hand object members back in another order. */
export function sameJson(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (Array.isArray(a) || Array.isArray(b)) {
    return Array.isArray(a) && Array.isArray(b) && a.length === b.length && a.every((v, i) => sameJson(v, b[i]));
  }
  if (!isPlainObject(a) || !isPlainObject(b)) return false;
  const ka = Object.keys(a);
  return ka.length === Object.keys(b).length && ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && sameJson(a[k], b[k]));
}

/** What a kind holds when nobody has entered anything: cleared, or the defaults its getter writes. */
function untouchedValues(kind: Kind): unknown[] {
  switch (kind) {
    case 'schedule':
      return [defaultSchedule()];
    case 'tasks':
      return [defaultTasks()];
    case 'alarms':
      return [defaultAlarms()];
    case 'recipe':
      return [emptyRecipeState()];
    default:
      return [];
  }
}

/** Whether the kind holds something the user may have entered on this machine. */
export function hasLocalData(kind: Kind, value: unknown): boolean {
  if (value === null || value === undefined || value === '') return false;
  if (Array.isArray(value) && value.length === 0) return false;
  if (isPlainObject(value) && Object.keys(value).length === 0) return false;
  return !untouchedValues(kind).some((v) => sameJson(v, value));
}

export type CopyVerdict = 'take' | 'same' | 'ask';

/**
 * What the download after a sign-in does with a cloud copy. Samples and untouched kinds give way silently,
 * and so does local data older than the cloud copy; local data that is newer, or whose age is unknown, is
 * only replaced when the user agrees.
 */
export function copyVerdict(copy: CloudCopy): CopyVerdict {
  if (isSampleMode()) return 'take';
  const local = loadKind(copy.kind);
  if (!hasLocalData(copy.kind, local)) return 'take';
  if (sameJson(local, copy.data)) return 'same';
  const localAt = kindChangedAt(copy.kind);
  if (copy.updatedAt !== null && localAt !== null && copy.updatedAt >= localAt) return 'take';
  return 'ask';
}

export const KEEP_LOCAL_TITLE = '本机数据较新';

export function keepLocalText(kinds: readonly Kind[]): string {
  return `本机的「${kinds.map((k) => KIND_LABELS[k]).join('、')}」与云端副本不同，本机的可能更新。要用云端副本覆盖本机吗？`;
}

/** Tells the header and any page holding copies of the kinds that they were replaced. */
function announceReplaced(): void {
  publish('ui:changed');
  publish('data:replaced');
}

/**
 * The download after a sign-in: like "📥 从云端拉取", except that local data newer than its cloud copy is
 * never replaced without asking (one dialog for all such kinds; declining keeps them). Resolves with the
 * number of kinds written; never rejects and shows nothing else.
 */
export async function pullAfterSignIn(anonId: string): Promise<number> {
  if (typeof anonId !== 'string' || anonId === '') return 0;
  // A sign-out or another sign-in while the replies are on their way: these copies are no longer this user's.
  const stillSignedIn = (): boolean => loadMine().anonId === anonId;
  let count = 0;
  const held: CloudCopy[] = [];
  await Promise.allSettled(
    KINDS.map(async (kind) => {
      const copy = cloudCopy(kind, await getCloudData(kind, anonId));
      if (!copy || !stillSignedIn()) return;
      const verdict = copyVerdict(copy);
      if (verdict === 'take') {
        writeCopy(copy);
        count++;
      } else if (verdict === 'ask') {
        held.push(copy);
      }
    }),
  );
  // What landed after the sign-in's own redraw: the header shows some of it.
  if (count > 0) announceReplaced();
  if (held.length === 0) return count;
  held.sort((a, b) => KINDS.indexOf(a.kind) - KINDS.indexOf(b.kind));
  let replace = false;
  try {
    replace = await confirmDialog({
      title: KEEP_LOCAL_TITLE,
      content: keepLocalText(held.map((c) => c.kind)),
      confirmText: '用云端覆盖',
      cancelText: '保留本机',
    });
  } catch {
    replace = false;
  }
  if (!replace || !stillSignedIn()) return count;
  let replaced = 0;
  for (const copy of held) {
    try {
      writeCopy(copy);
      replaced++;
    } catch {
      /* a full store keeps the local copy of this kind */
    }
  }
  if (replaced > 0) announceReplaced();
  return count + replaced;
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
  let unreachable: boolean;
  try {
    ({ result: res, unreachable } = await pushAll(anonId));
  } finally {
    hideBusy();
  }
  // The cloud copy needs the service: without it nothing was sent, and the user should hear why.
  if (unreachable) {
    toast(NETWORK_MESSAGE, { icon: 'none' });
    return res;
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
  let written: Kind[];
  let unreachable: boolean;
  try {
    ({ written, unreachable } = await pullCopies(anonId));
  } finally {
    hideBusy();
  }
  // Not "云端还没有数据": the cloud was never asked.
  if (unreachable) {
    toast(NETWORK_MESSAGE, { icon: 'none' });
    return 0;
  }
  try {
    // The downloaded kinds are the family's own data, also when samples were shown.
    adoptRestoredKinds(written);
  } catch {
    toast('保存失败，存储空间可能已满', { icon: 'none' });
  }
  const count = written.length;
  if (count > 0) {
    reloadAll?.();
    toast(`已拉回 ${count} 项`, { icon: 'success' });
  } else {
    toast('云端还没有数据', { icon: 'none' });
  }
  return count;
}
