// The mine page's rules apart from how they are drawn: the account form checks, the rows and the member
// card as the record reads, the privacy article, the share text and the custom title.
import type { Mine } from '../../core/mine';
import { MAX_TITLE_LEN } from '../../core/prefs';
import type { ArticlesReply } from '../../services/api';
import { fmtDate, validPwd } from '../../domain/account';

/** Shown for the missing values on the cards. */
export const NONE = '—';

const chars = (text: string): number => [...text].length;

/** The mine page's user-name rule: 3 to 20 characters (a failure of it never reaches the service). */
export function nameError(name: string): string {
  const n = chars(name);
  return n < 3 || n > 20 ? '用户名需 3-20 位' : '';
}

export interface ResetForm {
  answer: string;
  username: string;
  last4: string;
  newPwd: string;
}

/** The reset form's checks, on the trimmed inputs, in the order the user is told about them. */
export function resetFormError(form: ResetForm): string {
  const f = trimForm(form);
  if (!f.answer || !f.username || !f.last4 || !f.newPwd) return '请填写用户名、会员号后4位、新密码和图形码';
  if (!/^[0-9]{4}$/.test(f.last4)) return '会员号后4位应为 4 位数字';
  return validPwd(f.newPwd);
}

export function trimForm(form: ResetForm): ResetForm {
  return { answer: form.answer.trim(), username: form.username.trim(), last4: form.last4.trim(), newPwd: form.newPwd.trim() };
}

/** A picture code's markup as an image address. */
export function captchaSrc(svg: unknown): string {
  return typeof svg === 'string' && svg !== '' ? 'data:image/svg+xml;utf8,' + encodeURIComponent(svg) : '';
}

/** The WeChat or Douyin row: "已登录 ✓ 微信 · nick", or "微信：未登录". */
export function platformLine(bound: boolean, nick: string, name: '微信' | '抖音'): string {
  if (!bound) return `${name}：未登录`;
  return `已登录 ✓ ${name}` + (nick ? ` · ${nick}` : '');
}

/** How many people the user invited: a count or a list in the record, 0 without either. */
export function inviteesOf(record: Mine): number {
  const v = (record as { invitees?: unknown }).invitees;
  if (Array.isArray(v)) return v.length;
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? Math.floor(v) : 0;
}

export function growthOf(record: Mine): { level: number; points: number } {
  const g = record.growth as Partial<Mine['growth']> | undefined;
  const level = typeof g?.level === 'number' && Number.isFinite(g.level) ? g.level : 1;
  const points = typeof g?.points === 'number' && Number.isFinite(g.points) ? g.points : 0;
  return { level, points };
}

export interface MemberView {
  numId: string;
  /** The account's start (or first use) as YYYY-MM-DD; empty without one. */
  date: string;
  inviteCode: string;
  invitees: string;
  growth: string;
}

export function memberView(record: Mine): MemberView {
  const since = record.createdAt || record.firstUseDate;
  const { level, points } = growthOf(record);
  return {
    numId: record.numId || NONE,
    date: since ? fmtDate(since) : '',
    inviteCode: record.inviteCode || NONE,
    invitees: `${inviteesOf(record)} 人`,
    growth: `Lv.${level} · ${points}`,
  };
}

/** The invitation's share text; the anonymous identifier never goes into it. */
export function shareText(inviteCode: string): string {
  return `我在用Lumora规划孩子的一天，邀请码 ${inviteCode || NONE}，一起养习惯~`;
}

/** A typed custom title as it is kept: trimmed and cut to its first five characters. */
export function cutTitle(typed: string): string {
  return [...typed.trim()].slice(0, MAX_TITLE_LEN).join('');
}

type Article = NonNullable<ArticlesReply['articles']>[number];

/** The privacy policy among the articles: slug "privacy" first, else a title that mentions 隐私. */
export function privacyArticle(reply: ArticlesReply | null | undefined): Article | null {
  const list = reply && Array.isArray(reply.articles) ? reply.articles.filter((a) => a !== null && typeof a === 'object') : [];
  return list.find((a) => a.slug === 'privacy') ?? list.find((a) => typeof a.title === 'string' && a.title.includes('隐私')) ?? null;
}

export interface PrivacyView {
  /** The article body as served; it is sanitised before it is shown. */
  bodyHtml: string;
  /** "更新时间：YYYY-MM-DD", or empty. */
  dateLine: string;
}

/** What the privacy overlay shows for an articles reply; null means the load failed. */
export function privacyView(reply: ArticlesReply | null | undefined): PrivacyView | null {
  const a = privacyArticle(reply);
  if (!a || typeof a.bodyHtml !== 'string' || a.bodyHtml.trim() === '') return null;
  const hasDate = a.updatedAt !== undefined && a.updatedAt !== null && a.updatedAt !== '';
  const date = hasDate ? fmtDate(a.updatedAt) : '';
  return { bodyHtml: a.bodyHtml, dateLine: date ? '更新时间：' + date : '' };
}
