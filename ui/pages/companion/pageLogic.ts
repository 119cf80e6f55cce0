// Pure helpers of the companion page: the lines it draws from the companion record, and what it shares.
import type { CompanionCardData } from '../../cards/companionCard';
import {
  STUDY_SECONDS, SUBJECTS, companionFmt, fmtDateMs, fmtTimeMs, isYesterday, starStr,
  type CompanionRecord, type GrowthSummary,
} from '../../domain/companion';
import { countOf, doneOf, doneTotal, isEnded, isRunning, planOf, plannedTotal } from '../../domain/companionRun';

export interface RoleButton {
  role: string;
  /** Drawn on the button. */
  face: string;
  /** Stored as the companion's icon. */
  icon: string;
}

export const CUSTOM_ROLE = '自定义';
export const CUSTOM_ICON = '🧸';

export const ROLE_BUTTONS: readonly RoleButton[] = [
  { role: '爸爸', face: '👨', icon: '👨' },
  { role: '妈妈', face: '👩', icon: '👩' },
  { role: CUSTOM_ROLE, face: '✏️', icon: CUSTOM_ICON },
];

/** The last subject stands for one the user types. */
export const TYPED_SUBJECT = SUBJECTS[SUBJECTS.length - 1];

export function subjectToAdd(picked: string, typed: string): string {
  if (picked !== TYPED_SUBJECT) return picked;
  return typed.trim() || '其他';
}

/** The icon beside the custom name field. */
export function customPreviewIcon(rec: CompanionRecord | null): string {
  return rec && rec.role === CUSTOM_ROLE && typeof rec.icon === 'string' && rec.icon ? rec.icon : CUSTOM_ICON;
}

export function currentCompanionLine(rec: CompanionRecord | null): string {
  if (!rec || typeof rec.name !== 'string' || rec.name === '') return '';
  return `当前学伴：${rec.icon ?? ''} ${rec.name}`;
}

function startText(start: number): string {
  return `${fmtDateMs(start)} ${fmtTimeMs(start)}`;
}

export function stateLine(rec: CompanionRecord | null, now: Date = new Date()): string {
  if (!rec || typeof rec.start !== 'number') return '';
  if (isRunning(rec)) return `开始时间：${startText(rec.start)}`;
  if (isEnded(rec)) {
    const suffix = isYesterday(rec.start, now) ? '（这是昨天，可清除后重新制定今日计划）' : '';
    return `上一次：${startText(rec.start)}${suffix}`;
  }
  return '';
}

export function timerText(rec: CompanionRecord | null): string {
  return isRunning(rec) ? companionFmt(rec.cursor.remain) : companionFmt(STUDY_SECONDS);
}

export function modeLine(rec: CompanionRecord | null): string {
  if (!isRunning(rec)) return '🧸 添加科目后点「开始」，和学伴一起专注';
  const c = rec.cursor;
  if (c.phase === 'break') return '🧸 休息中（5 分钟）';
  const item = planOf(rec)[c.pi];
  const subject = item && typeof item.subject === 'string' ? item.subject : '';
  return `📚 专注中 · ${subject}（第 ${(Number(c.fi) || 0) + 1} 个番茄）`;
}

export function planRowText(item: unknown): string {
  const it = item as { subject?: unknown };
  return `· ${String(it?.subject ?? '')} × ${countOf(item)} 🍅`;
}

/** "共 N 🍅（25N 分钟）", or nothing while the plan is empty. */
export function planTotalLine(rec: CompanionRecord | null): string {
  const n = plannedTotal(rec);
  return n > 0 ? `共 ${n} 🍅（${25 * n} 分钟）` : '';
}

export interface ProgressRow {
  mark: '✅' | '▶️' | '⬜';
  text: string;
}

export function progressRows(rec: CompanionRecord | null): ProgressRow[] {
  if (!isRunning(rec)) return [];
  const pi = Number(rec.cursor.pi) || 0;
  return planOf(rec).map((it, i) => ({
    mark: i < pi ? '✅' : i === pi ? '▶️' : '⬜',
    text: `${String(it?.subject ?? '')} ${doneOf(it)}/${countOf(it)}`,
  }));
}

/** Five stars: filled up to the score, four when the day has none yet. */
export function starMarks(score: unknown): string[] {
  const s = typeof score === 'number' && score > 0 ? score : 4;
  return [1, 2, 3, 4, 5].map((i) => (i <= s ? '★' : '☆'));
}

/** The lines of the "📖 今日陪伴记录" card, in order; the live note text wins over the stored one. */
export function recordLines(rec: CompanionRecord, noteText: string, summary: GrowthSummary): string[] {
  const d = doneTotal(rec);
  const start = typeof rec.start === 'number' ? rec.start : 0;
  const end = typeof rec.end === 'number' ? rec.end : 0;
  const subjects = planOf(rec)
    .map((it) => `${String(it?.subject ?? '')} ${countOf(it)}`)
    .join('、');
  const lines = [
    `🤝 学伴：${rec.icon ?? ''} ${rec.name ?? ''}`,
    `📅 日期：${fmtDateMs(start)}`,
    `🕒 开始：${fmtTimeMs(start)}\u3000结束：${fmtTimeMs(end)}`,
    `🍅 番茄：${d} 个（${25 * d} 分钟）`,
    `📝 学科：${subjects}`,
    `💫 分心：${Number(rec.distract) || 0} 次`,
    `⭐ 评分：${starStr(rec.score)}`,
    `🔥 学伴连续打卡 ${summary.streak} 天 · 本周 ${summary.week} 🍅 · 本月 ${summary.month} 🍅`,
  ];
  const book = noteText || (typeof rec.bookNote === 'string' ? rec.bookNote : '');
  if (book) lines.push(`📖 ${book}`);
  if (typeof rec.note === 'string' && rec.note) lines.push(`💬 ${rec.note}`);
  return lines;
}

export function shareText(done: number): string {
  return `我刚专注了 ${25 * done} 分钟，完成 ${done} 个番茄🍅，一起用Lumora养习惯吧~`;
}

export function companionCardData(rec: CompanionRecord, streak: number, now: number): CompanionCardData {
  const total = doneTotal(rec);
  return {
    icon: rec.icon || CUSTOM_ICON,
    start: typeof rec.start === 'number' ? rec.start : now,
    total,
    mins: 25 * total,
    streak,
    bookNote: typeof rec.bookNote === 'string' ? rec.bookNote : '',
  };
}
