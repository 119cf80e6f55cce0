// Sign-in and the account: the sign-in flows (user name, WeChat, Douyin), writing a sign-in reply and the
// account state into the personal record, sign-out, account deletion and the account's error texts.
import { publish, subscribe } from '../core/bus';
import { toast } from '../core/feedback';
import {
  clearAccountResidue, ensureAnonId, loadMine, saveMine, updateMine, type Growth, type Mine,
} from '../core/mine';
import { phoneLoginPlugin } from '../core/platform';
import {
  getStorageInfoSync, getTabValue, isPlainObject, removeStorageSync, removeTabValue, setTabValue,
} from '../core/store';
import {
  loginAccount, loginDouyinApp, loginDouyinWeb, loginWxApp, loginWxWeb, mineApi, syncAccount,
  type AccountStateReply, type SignInReply,
} from '../services/api';
import { isApiError, NETWORK_MESSAGE } from '../services/request';
import { pullAfterSignIn } from './cloud';
import { exitToSampleMode, isSampleMode, leaveSampleMode } from './modes';
import { loadSampleData } from './sample';

export interface LoginResult {
  ok: boolean;
  mine: Mine;
  errMsg: string;
  rewardTip: string;
}

/** What the QR popup reports when the sign-in it started has finished (its `done` event). */
export type PopupResult = Pick<LoginResult, 'ok' | 'rewardTip' | 'errMsg'>;

/** Where the web edition keeps the state of a WeChat sign-in (in the tab) until WeChat sends the tab back. */
export const WX_STATE_KEY = 'mp_wx_login_state';

export const ACCOUNT_LOGIN_FAILED = '登录失败，请重试';
export const WX_LOGIN_FAILED = '微信登录失败，请重试';
export const DY_LOGIN_FAILED = '抖音登录失败，请重试';

const nonEmptyText = (v: unknown): v is string => typeof v === 'string' && v !== '';

function growthOf(g: unknown): Growth {
  const o = isPlainObject(g) ? g : {};
  const num = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) ? v : 0);
  return { points: num(o.points) || 0, level: num(o.level) || 1 };
}

/** A date text or a time value as milliseconds since the epoch; seconds are recognised by their size. */
export function toMillis(v: unknown): number | null {
  let n: number;
  if (typeof v === 'number') n = v;
  else if (typeof v === 'string' && v.trim() !== '') n = /^\d+(\.\d+)?$/.test(v.trim()) ? Number(v.trim()) : Date.parse(v.trim());
  else return null;
  if (!Number.isFinite(n) || n <= 0) return null;
  // Before 1973 in milliseconds is not an account's creation time: such a value counts seconds.
  return Math.round(n < 1e11 ? n * 1000 : n);
}

/** Overlays the account state (GET "mine/sync") on a record; a missing state changes nothing. */
export function mergeSync(record: Mine, state: AccountStateReply | null): Mine {
  const next: Mine = { ...record };
  if (!isPlainObject(state)) return next;
  if (isPlainObject(state.growth)) next.growth = growthOf(state.growth);
  for (const key of ['numId', 'inviteCode', 'username', 'wxNick', 'dyNick'] as const) {
    const v = state[key];
    if (nonEmptyText(v)) next[key] = v;
  }
  const created = state.createdAt === '' ? null : toMillis(state.createdAt);
  if (created !== null) next.createdAt = created;
  // Who invited this account and how many it invited, so both show on every device.
  if (nonEmptyText(state.invitedBy)) next.invitedBy = state.invitedBy;
  if (typeof state.invitees === 'number' && Number.isInteger(state.invitees) && state.invitees >= 0) next.invitees = state.invitees;
  if (typeof state.wxBound === 'boolean') next.wxBound = state.wxBound;
  if (typeof state.douyinBound === 'boolean') next.dyBound = state.douyinBound;
  if (isPlainObject(state.profile)) {
    const base = isPlainObject(record.profile) ? record.profile : {};
    const profile = { ...base } as NonNullable<Mine['profile']>;
    if (nonEmptyText(state.profile.logo)) profile.logo = state.profile.logo;
    if (nonEmptyText(state.profile.title)) profile.title = state.profile.title;
    next.profile = profile;
  }
  return next;
}

/**
 * The download after a sign-in starts on a later turn of the event loop, never within the sign-in's own
 * chain of promises: whoever awaits the sign-in finishes it first (clears the samples, enters real mode),
 * so the cloud copies land on the finished store and are not wiped by the sample clear.
 */
function startDownloadAfterSignIn(anonId: string): void {
  setTimeout(() => {
    pullAfterSignIn(anonId).catch(() => {});
  }, 0);
}

/** Writes a successful sign-in reply into the personal record, then starts the cloud download. */
export async function applyLoginRes(reply: SignInReply | null): Promise<LoginResult> {
  const r: SignInReply = isPlainObject(reply) ? reply : {};
  let record = clearAccountResidue(loadMine());
  record.anonId = typeof r.anonId === 'string' ? r.anonId : '';
  if (nonEmptyText(r.numId)) record.numId = r.numId;
  if (nonEmptyText(r.inviteCode)) record.inviteCode = r.inviteCode;
  let rewardTip = '';
  if (r.dyBindReward && r.growth) {
    record.growth = growthOf(r.growth);
    rewardTip = `抖音登录 +${String(r.dyBindReward)} 成长值`;
  } else if (r.wxBindReward && r.growth) {
    record.growth = growthOf(r.growth);
    rewardTip = `微信登录 +${String(r.wxBindReward)} 成长值`;
  }
  if (record.anonId !== '') {
    try {
      record = mergeSync(record, await syncAccount(record.anonId));
    } catch {
      /* the record keeps what the sign-in reply gave */
    }
  }
  saveMine(record);
  if (record.anonId !== '') startDownloadAfterSignIn(record.anonId);
  return { ok: true, mine: record, errMsg: '', rewardTip };
}

/** The text a failed flow shows: a platform's 409 passes its message unchanged, even when empty. */
function flowError(err: unknown, fallback: string, platform: boolean): string {
  if (isApiError(err)) {
    const message = isPlainObject(err.json) ? err.json.message : undefined;
    if (platform && err.status === 409) return typeof message === 'string' ? message : '';
    return nonEmptyText(message) ? message : fallback;
  }
  return fallback;
}

type Marks = Pick<Mine, 'wxBound' | 'wxEverLogin'> | Pick<Mine, 'dyBound' | 'dyEverLogin'>;

/** The common shape of every sign-in flow; resolves, never rejects. */
async function runFlow(
  call: (anonId: string) => Promise<SignInReply | null>,
  fallback: string,
  platform: boolean,
  marks: Marks | null,
  ownMessage = false,
): Promise<LoginResult> {
  try {
    const r = ensureAnonId(loadMine());
    const reply = await call(r.anonId);
    // A 2xx answer that names no account (an empty body, a proxy's page) signed nobody in.
    if (!isPlainObject(reply) || !nonEmptyText(reply.anonId)) throw new Error('');
    const res = await applyLoginRes(reply);
    if (marks) updateMine(marks);
    return { ...res, mine: loadMine() };
  } catch (err) {
    let errMsg = flowError(err, fallback, platform);
    if (ownMessage && !isApiError(err) && err instanceof Error && err.message !== '') errMsg = err.message;
    return { ok: false, mine: loadMine(), errMsg, rewardTip: '' };
  }
}

export function accountLogin(username: string, password: string): Promise<LoginResult> {
  const name = typeof username === 'string' ? username.trim() : '';
  return runFlow((anonId) => loginAccount(name, password, anonId), ACCOUNT_LOGIN_FAILED, false, null);
}

export function h5WxLogin(code: string): Promise<LoginResult> {
  return runFlow((anonId) => loginWxWeb(code, anonId), WX_LOGIN_FAILED, true, { wxBound: true, wxEverLogin: true });
}

export function h5DouyinLogin(code: string): Promise<LoginResult> {
  return runFlow((anonId) => loginDouyinWeb(code, anonId, 'web'), DY_LOGIN_FAILED, true, { dyBound: true, dyEverLogin: true });
}

/** A failure of the phone shell's plugin that ends no flow: a newer sign-in took this one's place. */
class Replaced extends Error {}

const PLUGIN_ERRORS: Record<'wx' | 'dy', Record<string, string>> = {
  wx: {
    wechat_not_installed: '未安装微信，无法微信登录',
    wechat_api_init_failed: '微信初始化失败，请重启 App 后重试',
    login_in_progress: '微信登录进行中，请稍候',
    send_req_failed: '无法拉起微信，请重试',
    user_cancel: '已取消微信登录',
    auth_resp_null: '微信授权失败，请重试',
    'auth_failed_-1': '微信授权失败，请检查微信版本后重试',
    'auth_failed_-4': '微信授权被拒绝',
  },
  dy: {
    douyin_not_installed: '未安装抖音，无法抖音登录',
    sdk_init_failed: '抖音初始化失败，请重启 App 后重试',
    no_activity: '页面异常，请重试',
    authorize_exception: '无法拉起抖音，请重试',
    authorize_failed: '抖音授权发起失败，请重试',
    auth_timeout: '抖音授权超时，请重试',
    login_in_progress: '抖音登录进行中，请稍候',
    user_cancel: '已取消抖音登录',
    auth_resp_null: '抖音授权失败，请重试',
  },
};

function pluginErrorCode(err: unknown): string {
  if (typeof err === 'string') return err;
  if (isPlainObject(err) || err instanceof Error) {
    const o = err as { code?: unknown; message?: unknown };
    if (nonEmptyText(o.code)) return o.code;
    if (nonEmptyText(o.message)) return o.message;
  }
  return '';
}

/** Asks the phone shell's plugin for an authorisation code; failures carry the text to show. */
export async function appCode(which: 'wx' | 'dy'): Promise<string> {
  const wx = which === 'wx';
  const plugin = phoneLoginPlugin(wx ? 'WechatLogin' : 'DouyinLogin');
  if (!plugin) throw new Error(wx ? '当前版本不支持微信登录，请更新 App' : '当前版本不支持抖音登录，请更新 App');
  let reply: unknown;
  try {
    reply = await plugin.login();
  } catch (err) {
    const code = pluginErrorCode(err);
    if (code === 'replaced') throw new Replaced();
    throw new Error(PLUGIN_ERRORS[which][code] ?? (wx ? WX_LOGIN_FAILED : DY_LOGIN_FAILED));
  }
  const code = isPlainObject(reply) ? reply.code : undefined;
  if (!nonEmptyText(code)) throw new Error(wx ? '微信授权失败，请重试' : '抖音授权失败，请重试');
  return code;
}

/** A replaced sign-in waits for ever: the newer one reports. */
function unlessReplaced(flow: Promise<LoginResult>, replaced: { value: boolean }): Promise<LoginResult> {
  return flow.then((res) => (replaced.value ? new Promise<LoginResult>(() => {}) : res));
}

function shellFlow(which: 'wx' | 'dy'): Promise<LoginResult> {
  const replaced = { value: false };
  const wx = which === 'wx';
  const flow = runFlow(
    async (anonId) => {
      let code: string;
      try {
        code = await appCode(which);
      } catch (err) {
        if (err instanceof Replaced) replaced.value = true;
        throw err;
      }
      return wx ? loginWxApp(code, anonId) : loginDouyinApp(code, anonId);
    },
    wx ? WX_LOGIN_FAILED : DY_LOGIN_FAILED,
    true,
    wx ? { wxBound: true, wxEverLogin: true } : { dyBound: true, dyEverLogin: true },
    true,
  );
  return unlessReplaced(flow, replaced);
}

export const shellWxLogin = (): Promise<LoginResult> => shellFlow('wx');
export const shellDouyinLogin = (): Promise<LoginResult> => shellFlow('dy');

/** Fetches the account state for a signed-in user name account and merges it; null when not applicable. */
export async function refreshAccountSync(): Promise<Mine | null> {
  try {
    const mine = loadMine();
    if (!nonEmptyText(mine.anonId) || !nonEmptyText(mine.username)) return null;
    const state = await syncAccount(mine.anonId);
    const now = loadMine();
    // Signed out or signed in as someone else meanwhile: this state belongs to nobody here any more.
    if (now.anonId !== mine.anonId) return null;
    const merged = mergeSync(now, state);
    saveMine(merged);
    return merged;
  } catch {
    return null;
  }
}

// ---- Validation and texts ----

const chars = (s: string): number => [...s].length;

/** The sign-in dialog's register rules; '' when both pass. */
export function gateRegisterError(u: string, p: string): string {
  const name = (u ?? '').trim();
  const pwd = (p ?? '').trim();
  if (chars(name) < 3) return '用户名至少 3 位';
  if (!/^(?=.*[A-Za-z])(?=.*\d)[A-Za-z\d]{6,20}$/.test(pwd)) return '密码需 6-20 位，含字母和数字';
  return '';
}

/** The mine page's password rule; '' when acceptable. */
export function validPwd(p: string): string {
  const pwd = typeof p === 'string' ? p : '';
  if (chars(pwd) < 6 || chars(pwd) > 20 || /\s/.test(pwd)) return '密码需 6-20 位';
  if (!/[A-Za-z]/.test(pwd) || !/\d/.test(pwd)) return '密码需同时含字母和数字';
  return '';
}

function errorJson(err: unknown): { message?: unknown; error?: unknown } {
  return isApiError(err) && isPlainObject(err.json) ? err.json : {};
}

const ACCOUNT_ERRORS: Record<string, string> = {
  'username already set': '该账号已设置，无法重复设置',
  'username taken': '用户名已被占用',
  'wrong password': '密码错误',
  'invalid body': '请求格式错误',
};

/** The text for a failed account action (register, rename, change password). */
export function acctErrText(err: unknown): string {
  const json = errorJson(err);
  if (nonEmptyText(json.message)) return json.message;
  if (nonEmptyText(json.error)) return ACCOUNT_ERRORS[json.error] ?? `操作失败：${json.error}`;
  return '云端未就绪，请稍后重试';
}

const RESET_ERRORS: Record<string, string> = {
  'invalid credential': '用户名或会员号后4位不正确',
  'captcha invalid': '图形码错误或已失效，请刷新重试',
  'password too short': '新密码至少 6 位',
};

/** The text for a failed password reset. */
export function resetErrText(err: unknown): string {
  const json = errorJson(err);
  if (nonEmptyText(json.message)) return json.message;
  if (nonEmptyText(json.error) && RESET_ERRORS[json.error]) return RESET_ERRORS[json.error];
  return '重置失败，请重试';
}

/** The local date of a time as YYYY-MM-DD; '' for no time. */
export function fmtDate(t: number | string | null | undefined): string {
  if (t === null || t === undefined || t === '' || t === 0) return '';
  const ms = typeof t === 'number' ? t : toMillis(t);
  if (ms === null || !Number.isFinite(ms)) return '';
  const d = new Date(ms);
  if (Number.isNaN(d.getTime())) return '';
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;
}

// ---- Leaving sample mode, sign-out, deletion ----

/** After a successful sign-in or registration on the mine page. */
export function finalizeLogin(): void {
  leaveSampleMode();
  publish('ui:changed');
}

/**
 * "退出登录": the account fields go, the user's data (focus history included) is parked and the samples
 * come in. Resolves with the toast to show once the samples are written and the shell was told.
 */
export async function signOut(): Promise<string> {
  const wasSample = isSampleMode();
  saveMine({ ...clearAccountResidue(loadMine()), wxEverLogin: false, dyEverLogin: false });
  exitToSampleMode();
  let samples = true;
  try {
    await loadSampleData();
  } catch {
    // The store refused the samples; the user's data stays where it was (and parked), so say no more
    // than what happened.
    samples = false;
  }
  publish('ui:changed');
  return wasSample || !samples ? '已退出登录' : '已退出登录，已切换到示例数据试玩';
}

/** Asks the service to delete the account; ok only when it confirmed. */
export async function deleteAccountOnService(): Promise<{ ok: boolean; message: string }> {
  const mine = loadMine();
  const anonId = typeof mine.anonId === 'string' ? mine.anonId : '';
  // Without an identifier the service has never heard of this installation: nothing to delete there.
  if (anonId === '') return { ok: true, message: '' };
  const username = typeof mine.username === 'string' ? mine.username : '';
  const failed = '注销失败，请稍后重试';
  try {
    const reply = await mineApi<{ ok?: unknown; message?: unknown }>('delete-account', { anonId, username }, anonId);
    if (isPlainObject(reply) && reply.ok === true) return { ok: true, message: '' };
    return { ok: false, message: isPlainObject(reply) && nonEmptyText(reply.message) ? reply.message : failed };
  } catch (err) {
    const json = errorJson(err);
    if (nonEmptyText(json.message)) return { ok: false, message: json.message };
    return { ok: false, message: isApiError(err) && err.status === 0 ? NETWORK_MESSAGE : failed };
  }
}

export const RESTART_DELAY_MS = 700;
export const START_PATH = '/pages/today/index';

function reloadOnStartPage(): void {
  window.location.replace(`${window.location.origin}${START_PATH}`);
}

/**
 * Removes every "mp_" key (each on its own; one that cannot be removed is skipped, other keys such as the
 * interface preferences stay), then, 700 ms later so the caller's toast is seen, loads the interface afresh
 * on the Today page as its only page.
 */
export function wipeLocalDataAndRestart(restart: () => void = reloadOnStartPage): void {
  let keys: string[] = [];
  try {
    keys = getStorageInfoSync().keys;
  } catch {
    keys = [];
  }
  for (const key of keys) {
    if (!key.startsWith('mp_')) continue;
    try {
      removeStorageSync(key);
    } catch {
      /* skipped: the rest still go */
    }
  }
  removeTabValue(WX_STATE_KEY);
  setTimeout(restart, RESTART_DELAY_MS);
}

/** The personalised-recommendation choice, stored and reported to the service (its answer is not awaited). */
export function setPersonalRec(on: boolean): void {
  const mine = updateMine({ personalRec: on });
  if (nonEmptyText(mine.anonId)) {
    mineApi('set-personalize', { anonId: mine.anonId, personalRec: on }, mine.anonId).catch(() => {});
  }
}

// ---- The WeChat web return ----

/** Random base-36 digits followed by the current time in base 36. */
export function newLoginState(prefix = ''): string {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  const random = Array.from(bytes, (b) => (b % 36).toString(36)).join('');
  return prefix + random + Date.now().toString(36);
}

/** Remembers the state in this tab, for the page WeChat sends the whole tab back to. */
export function rememberWxState(state: string): void {
  setTabValue(WX_STATE_KEY, state);
}

/**
 * The web edition loaded again by WeChat with `code` and `state`: completes the sign-in when the state is
 * the one this tab started, and does nothing otherwise (another tab's, a stale or a forged return). The
 * desktop relay (`wxbridge`) is not handled here.
 */
export function completeWebSignInReturn(search: string): Promise<LoginResult> | null {
  const q = new URLSearchParams(search);
  const code = q.get('code');
  const state = q.get('state');
  if (!code || !state || q.get('wxbridge') !== null) return null;
  const expected = getTabValue(WX_STATE_KEY);
  if (!expected || expected !== state) return null;
  // One use only: reloading the returned address must not sign in a second time.
  removeTabValue(WX_STATE_KEY);
  return h5WxLogin(code);
}

// ---- Messages that reach the QR popup ----

function parseMessage(data: unknown): Record<string, unknown> | null {
  if (typeof data === 'string') {
    try {
      const v: unknown = JSON.parse(data);
      return isPlainObject(v) ? v : null;
    } catch {
      return null;
    }
  }
  return isPlainObject(data) ? data : null;
}

/**
 * The code of a WeChat return message the popup accepts: from one of the trusted origins (the service's
 * or the maker's site), as JSON text or an object, of type "kpt_wx_code", with a code and the popup's own
 * state. Anything else gives null and is ignored.
 */
export function wxReturnCode(origin: string, data: unknown, state: string, trusted: readonly string[]): string | null {
  if (!trusted.includes(origin)) return null;
  const msg = parseMessage(data);
  if (!msg || msg.type !== 'kpt_wx_code' || !nonEmptyText(msg.code) || msg.state !== state) return null;
  return msg.code;
}

export type DouyinOutcome = { code: string } | { errMsg: string };

/**
 * What a Douyin callback message means for the popup, or null to ignore it (another origin than the maker's
 * site, not an object, or another type). A wrong state is reported, since a sign-in was started.
 */
export function douyinOutcome(origin: string, data: unknown, state: string, siteOrigin: string): DouyinOutcome | null {
  if (origin !== siteOrigin || !isPlainObject(data)) return null;
  if (data.type === 'lumora-douyin-error') {
    const error = typeof data.error === 'string' ? data.error : '';
    return { errMsg: error === 'no_code' ? '抖音授权未完成，请重试' : `抖音授权失败：${error}` };
  }
  if (data.type !== 'lumora-douyin-code') return null;
  if (data.state !== state) return { errMsg: '登录校验失败，请重新发起抖音登录' };
  if (!nonEmptyText(data.code)) return { errMsg: '抖音授权未完成，请重试' };
  return { code: data.code };
}

export const DELETED_ELSEWHERE_PREFIX = '账号已在其他设备注销，';

/**
 * The service answered that the account of `anonId` was deleted, on another computer. When that is still
 * this installation's account, it signs out as "退出登录" does (the family's data parked, the samples in,
 * the identifier dropped so nothing more goes to the service under it) and answers the toast that says
 * why; otherwise (an answer to an older call, a second answer of the same batch) null.
 */
export async function signOutDeletedAccount(anonId: unknown): Promise<string | null> {
  if (!nonEmptyText(anonId) || loadMine().anonId !== anonId) return null;
  return DELETED_ELSEWHERE_PREFIX + (await signOut());
}

/** From start-up on: whenever a call learns that the account was deleted, sign out and say why. */
export function watchDeletedAccount(): void {
  subscribe('account:deleted', (anonId) => {
    void signOutDeletedAccount(anonId).then((text) => {
      if (text) toast(text, { duration: 4000 });
    });
  });
}
