// The rules of the mine page's second half apart from how they are drawn: notifications and feedback in the
// interaction list, the features list and its vote bars, the invitation code, growth from replies and when
// the rating prompt is due.
import type { Growth } from '../../core/mine';
import { isApiError } from '../../services/request';
import type { FeedbackLastReply, NotifyListReply } from '../../services/api';

const chars = (text: string): string[] => [...text];
const isObject = (v: unknown): v is Record<string, unknown> => v !== null && typeof v === 'object' && !Array.isArray(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '');

// ---- Notifications ----

export interface Notice {
  id: string;
  title: string;
  content: string;
}

/** The usable notifications of a reply; none for a failed or malformed one. */
export function noticesOf(reply: NotifyListReply | null | undefined): Notice[] {
  const list = isObject(reply) && Array.isArray(reply.list) ? reply.list : [];
  return list.filter(isObject).map((n, i) => ({ id: text(n.id) || `#${i}`, title: text(n.title), content: text(n.content) }));
}

export interface NoticeSummary {
  /** The titles shown, one per line: the first two. */
  lines: string[];
  /** "等 3 条…" when there are more than two, else empty. */
  more: string;
}

/** The notifications row's description; "暂无通知" stands alone when there are none. */
export function noticeSummary(list: readonly Notice[]): NoticeSummary {
  if (list.length === 0) return { lines: ['暂无通知'], more: '' };
  return { lines: list.slice(0, 2).map((n) => n.title), more: list.length > 2 ? `等 ${list.length} 条…` : '' };
}

// ---- Feedback ----

export interface LastFeedback {
  content: string;
  status: string;
  replied: boolean;
  reply: string;
}

export function lastFeedbackOf(reply: FeedbackLastReply | null | undefined): LastFeedback | null {
  const f = isObject(reply) ? reply.feedback : null;
  if (!isObject(f)) return null;
  return { content: text(f.content), status: text(f.status), replied: f.replied === true, reply: text(f.reply) };
}

/** The status label of the last feedback; empty without one. An accepted feedback reads as such even when replied. */
export function fbStatusText(fb: Pick<LastFeedback, 'status' | 'replied'> | null | undefined): string {
  if (!fb) return '';
  if (fb.status === 'approved') return '已采纳';
  if (fb.replied === true) return '已回复';
  if (fb.status === 'rejected') return '未通过';
  return '待处理';
}

/** The colour class of the feedback row. */
export function fbTone(fb: LastFeedback | null): 'approved' | 'rejected' | 'other' {
  if (fb?.status === 'approved') return 'approved';
  if (fb?.status === 'rejected') return 'rejected';
  return 'other';
}

/** The feedback row's description: status and the first 12 characters, or the invitation to write one. */
export function feedbackLine(fb: LastFeedback | null): string {
  if (!fb) return '还没有提交过，点此反馈';
  return `${fbStatusText(fb)} · ${chars(fb.content).slice(0, 12).join('')}`;
}

export const FEEDBACK_TYPES = [
  { value: 'suggest', label: '建议' },
  { value: 'bug', label: 'Bug' },
  { value: 'praise', label: '好评' },
  { value: 'other', label: '其他' },
] as const;

export type FeedbackType = (typeof FEEDBACK_TYPES)[number]['value'];

export const FEEDBACK_MAX = 1000;
export const CONTACT_MAX = 100;

/** The content check before anything is sent; the content is counted after trimming, in characters. */
export function feedbackContentError(content: string): string {
  const n = chars(content.trim()).length;
  if (n < 2) return '内容至少 2 字';
  if (n > FEEDBACK_MAX) return `内容最多 ${FEEDBACK_MAX} 字`;
  return '';
}

/** What the text check sees: the content, and the contact on a line of its own when there is one. */
export function feedbackCheckText(content: string, contact: string): string {
  return contact ? `${content}\n${contact}` : content;
}

export const FEEDBACK_NETWORK_TEXT = '网络错误，请稍后重试';

/**
 * Why a feedback was not taken. Only a call that got no reply reads as a network error; a refusal by the
 * service (a rate limit, a rejected field) says what happened.
 */
export function feedbackErrText(err: unknown): string {
  if (!isApiError(err) || err.status === 0) return FEEDBACK_NETWORK_TEXT;
  const json = isObject(err.json) ? err.json : {};
  if (typeof json.message === 'string' && json.message !== '') return json.message;
  if (err.status === 429) return '提交太频繁，请稍后再试';
  return '提交失败';
}

// ---- Features and votes ----

export interface Feature {
  id: string;
  name: string;
}

export interface FeatureGroup {
  name: string;
  features: readonly Feature[];
}

const f = (id: string, name: string): Feature => ({ id, name });

export const FEATURE_GROUPS: readonly FeatureGroup[] = [
  {
    name: '📋 计划与打卡',
    features: [
      f('top-goal', '置顶目标'), f('daily-schedule', '今日作息表'), f('quick-reminder', '一键加提醒'),
      f('task-checkin', '任务打卡'), f('checkin-rate', '打卡完成率'), f('short-goal', '短期目标'),
    ],
  },
  {
    name: '🍎 健康与饮食',
    features: [
      f('growth-track', '身高体重追踪'), f('nutrition-query', '营养查询'), f('manual-menu', '手动点菜'),
      f('smart-menu', '智能荐菜'), f('weekly-recipe', '一键生成周菜谱'), f('ingredient-intro', '食材介绍'),
      f('meal-rating', '今日餐食打分'), f('fav-dish', '最爱菜品跟踪'), f('recipe-count', '菜谱数量'),
    ],
  },
  {
    name: '🎯 专注与学习',
    features: [
      f('companion-focus', '学伴专注'), f('auto-pomodoro', '全自动番茄钟'), f('distract-record', '分心记录'),
      f('focus-score', '专注评分'), f('companion-log', '陪伴记录'), f('companion-share', '陪伴分享'),
    ],
  },
  {
    name: '🏆 成就与聚合',
    features: [f('reading-plan', '阅读计划'), f('universal-plan', '万能计划'), f('time-machine', '时光机')],
  },
  {
    name: '🛠 工具与数据',
    features: [
      f('print', '打印功能'), f('data-io', '本地数据导入/导出'), f('data-sync', '云端备份'), f('account-sync', '一键跨设备'),
    ],
  },
  {
    name: '💖 会员与奖励',
    features: [f('personalize', '个性化设置'), f('member-growth', '会员成长'), f('invite-reward', '邀请奖励')],
  },
];

export interface VoteEntry {
  votes: number;
  votedToday: boolean;
}

export type VoteMap = Record<string, VoteEntry>;

const count = (v: unknown): number | null => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? Math.floor(v) : null);

/** The vote counts of a features reply; null when the reply carries no list (the page keeps what it had). */
export function votesOf(reply: unknown): VoteMap | null {
  const list = isObject(reply) ? reply.features : undefined;
  if (!Array.isArray(list)) return null;
  const map: VoteMap = {};
  for (const item of list) {
    if (!isObject(item) || typeof item.id !== 'string' || item.id === '') continue;
    map[item.id] = { votes: count(item.votes) ?? 0, votedToday: item.votedToday === true };
  }
  return map;
}

/**
 * The filled part of each feature's bar in whole percent: votes ÷ M × 100, halves going up, M the largest
 * count (at least 1). Integer arithmetic, so 12.5 % is 13 % however the division would round.
 */
export function barPercents(votes: VoteMap): Record<string, number> {
  const entries = Object.entries(votes);
  const m = Math.max(1, ...entries.map(([, e]) => e.votes));
  const out: Record<string, number> = {};
  for (const [id, e] of entries) out[id] = Math.floor((e.votes * 200 + m) / (2 * m));
  return out;
}

/** The count beside a bar: "12 票", "12 票·已投", or "—" without data. */
export function voteCountText(entry: VoteEntry | undefined): string {
  if (!entry) return '—';
  return `${entry.votes} 票` + (entry.votedToday ? '·已投' : '');
}

export const VOTE_LOGIN_TEXT = '请先登录账号后再投票';

export interface VoteReply {
  votedToday?: unknown;
  reward?: unknown;
  growth?: unknown;
  votes?: unknown;
}

/** What a vote's reply says to the user. */
export function voteReplyText(reply: VoteReply | null): string {
  const r = isObject(reply) ? reply : {};
  if (r.votedToday === true && r.reward === 0) return '今天已投过该功能，明天再来 +2';
  const reward = typeof r.reward === 'number' && Number.isFinite(r.reward) ? r.reward : 2;
  return `投票成功 +${reward}`;
}

export function voteErrText(err: unknown): string {
  const code = isApiError(err) && isObject(err.json) ? err.json.error : undefined;
  return code === 'login_required' ? VOTE_LOGIN_TEXT : '投票失败，请稍后重试';
}

// ---- Growth ----

/** A reply's growth as the record keeps it, or null when the reply has none. */
export function growthFrom(v: unknown): Growth | null {
  if (!isObject(v)) return null;
  const num = (x: unknown): number => (typeof x === 'number' && Number.isFinite(x) ? x : 0);
  return { points: num(v.points) || 0, level: num(v.level) || 1 };
}

export const GROWTH_RULES = [
  { way: '成功邀请（邀请方）', reward: '+100', note: '数量不限' },
  { way: '成功邀请（被邀方）', reward: '+100', note: '单次' },
  { way: '一键分享', reward: '+20', note: '每日 1 次' },
  { way: '投票', reward: '+2', note: '每日每功能 1 次' },
  { way: '应用市场好评', reward: '+50', note: '使用满 8 天后开放（单次）' },
  { way: '提交反馈', reward: '+30', note: '审核通过即可数量不限' },
  { way: '登录微信', reward: '+30', note: '首次派发（仅一次）' },
  { way: '登录抖音', reward: '+30', note: '首次派发（仅一次）' },
] as const;

export const GROWTH_LEVEL_LINE = '等级 = 积分 ÷ 100 + 1（每满 100 分升 1 级）';

// ---- Invitation ----

/** The invitation code as it is sent: trimmed and in upper case. */
export function normalInviteCode(typed: string): string {
  return typed.trim().toUpperCase();
}

/** The checks made before any request; empty when the code may be sent. */
export function inviteCodeError(code: string, ownCode: string): string {
  if (code === '') return '请输入邀请码';
  if (ownCode !== '' && code === normalInviteCode(ownCode)) return '不能填自己的码';
  return '';
}

export function inviteReplyText(reply: { alreadyBound?: unknown } | null, code: string): string {
  return isObject(reply) && reply.alreadyBound === true ? '已绑定过（奖励已发）' : `已与 ${code} 绑定 +100`;
}

export function inviteErrText(err: unknown): string {
  const code = isApiError(err) && isObject(err.json) ? err.json.error : undefined;
  if (code === 'self_invite') return '不能填写自己的邀请码';
  if (code === 'invalid_code') return '无效邀请码';
  return '绑定失败，请稍后重试';
}

// ---- Rating prompt ----

export const DAY_MS = 86_400_000;
export const REVIEW_AFTER_DAYS = 8;
export const REVIEW_LATER_DAYS = 3;

export interface ReviewState {
  anonId: string;
  createdAt: number;
  firstUseDate: number;
  done: boolean;
  laterAt: number;
}

const time = (v: unknown): number => (typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0);

/**
 * Whether to ask for a rating now: an identifier, eight whole days since the account was made (or the
 * program first used), never answered for good, and not postponed past now.
 */
export function reviewDue(s: ReviewState, now: number): boolean {
  if (!s.anonId) return false;
  const since = time(s.createdAt) || time(s.firstUseDate) || now;
  if (now - since < REVIEW_AFTER_DAYS * DAY_MS) return false;
  if (s.done) return false;
  return now >= time(s.laterAt);
}

export type StoreWord = 'ios' | 'android' | 'other';

export function storeWord(platform: string): StoreWord {
  return platform === 'ios' || platform === 'android' ? platform : 'other';
}

export function reviewTip(word: StoreWord): string {
  return word === 'other'
    ? '当前平台暂不支持应用内评分，去反馈页留下你的声音也能帮到我们～'
    : '跳转应用商店后为Lumora打个好评，即可获得 50 成长值。';
}

export function reviewButton(word: StoreWord): string {
  return word === 'other' ? '去反馈页' : '去商店评分';
}

/** The program's page in the Android app store (the package of the phone edition). */
export const ANDROID_STORE_URL = 'market://details?id=com.velaroo.tessit';

export function reviewDoneText(reply: { alreadyDone?: unknown } | null): string {
  return isObject(reply) && reply.alreadyDone === true ? '已领取过好评奖励' : '好评已完成，+50 成长值 🎉';
}

/** The article viewer on a page of the maker's site. */
export function viewerPath(url: string): string {
  return '/pages/webview/index?src=' + encodeURIComponent(url);
}
