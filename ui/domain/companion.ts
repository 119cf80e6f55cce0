// The study companion: the current record (kind `companion`), the daily history (kind
// `companionHistory`) and the growth summary drawn from it.
import { loadKind, saveKind, isPlainObject } from '../core/store';
import { dateStr, mondayOf, pad2, parseDate } from './dates';

export const STUDY_SECONDS = 1500;
export const BREAK_SECONDS = 300;
export const SUBJECTS: readonly string[] = ['数学', '语文', '英语', '物理', '化学', '生物', '历史', '地理', '政治', '其他（可自填）'];

export interface PlanItem {
  subject: string;
  count: number;
  done: number;
}

export interface Cursor {
  pi: number;
  fi: number;
  phase: 'study' | 'break';
  remain: number;
}

export interface CompanionRecord {
  role?: string;
  icon?: string;
  name?: string;
  plan: PlanItem[];
  start?: number;
  end?: number | null;
  score?: number | null;
  distract: number;
  note?: string;
  notes: unknown[];
  focusRefs: unknown[];
  bookNote?: string;
  cursor?: Cursor;
}

export interface HistoryEntry {
  date: number;
  start: number;
  end: number;
  total: number;
  distract: number;
  score: number;
  name: string;
  note: string;
}

export function fillDefaults<T extends Partial<CompanionRecord>>(rec: T): T & CompanionRecord {
  const r = rec as T & CompanionRecord;
  if (r.focusRefs === undefined || r.focusRefs === null) r.focusRefs = [];
  if (r.distract === undefined || r.distract === null) r.distract = 0;
  if (r.notes === undefined || r.notes === null) r.notes = [];
  if (r.plan === undefined || r.plan === null) r.plan = [];
  return r;
}

/** The current record, or null when there is none or it cannot be resumed. */
export function getCompanion(): CompanionRecord | null {
  const v = loadKind('companion');
  if (!isPlainObject(v)) return null;
  if (typeof v.start === 'number' && (!Array.isArray(v.plan) || !isPlainObject(v.cursor))) return null;
  return v as unknown as CompanionRecord;
}

export function saveCompanion(rec: CompanionRecord | null): void {
  saveKind('companion', rec ?? null);
}

export function getCompanionHistory(): HistoryEntry[] {
  const v = loadKind('companionHistory');
  return Array.isArray(v) ? (v as HistoryEntry[]) : [];
}

export function saveCompanionHistory(list: HistoryEntry[]): void {
  saveKind('companionHistory', list);
}

function num(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : 0;
  return Number.isFinite(n) ? n : 0;
}

function localMidnight(d: Date): number {
  return new Date(d.getFullYear(), d.getMonth(), d.getDate()).getTime();
}

/** The local date string of an entry's day: a time value, or a text that starts with a date. */
export function entryDateStr(v: unknown): string {
  if (typeof v === 'number' && Number.isFinite(v)) {
    const d = new Date(v);
    return Number.isNaN(d.getTime()) ? '' : dateStr(d);
  }
  if (typeof v === 'string') {
    const head = v.slice(0, 10);
    return parseDate(head) ? head : '';
  }
  return '';
}

/** Writes today's history entry from a run; a second run on the same day replaces the first. */
export function saveHistory(rec: Partial<CompanionRecord>): void {
  const r = isPlainObject(rec) ? rec : {};
  const plan = Array.isArray(r.plan) ? r.plan : [];
  const total = plan.reduce((n, it) => n + (isPlainObject(it) ? num(it.done) : 0), 0);
  const entry: HistoryEntry = {
    date: localMidnight(new Date()),
    start: num(r.start),
    end: num(r.end),
    total,
    distract: num(r.distract),
    score: num(r.score) || 4,
    name: typeof r.name === 'string' ? r.name : '',
    note: typeof r.bookNote === 'string' ? r.bookNote.trim() : '',
  };
  const list = getCompanionHistory();
  const i = list.findIndex((e) => isPlainObject(e) && e.date === entry.date);
  if (i >= 0) list[i] = entry;
  else list.push(entry);
  saveCompanionHistory(list);
}

export interface GrowthSummary {
  week: number;
  month: number;
  streak: number;
}

export function growthSummary(now: Date = new Date()): GrowthSummary {
  const today = dateStr(now);
  const weekStart = dateStr(mondayOf(now));
  const monthPrefix = today.slice(0, 7);
  const days = new Set<string>();
  let week = 0;
  let month = 0;
  for (const e of getCompanionHistory()) {
    if (!isPlainObject(e)) continue;
    const ds = entryDateStr(e.date);
    if (ds === '') continue;
    days.add(ds);
    const total = num(e.total);
    if (ds >= weekStart) week += total;
    if (ds.startsWith(monthPrefix)) month += total;
  }
  let streak = 0;
  let d = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  // Bounded by the number of distinct days, so a huge history cannot loop long.
  while (streak <= days.size && days.has(dateStr(d))) {
    streak++;
    d = new Date(d.getFullYear(), d.getMonth(), d.getDate() - 1);
  }
  return { week, month, streak };
}

/** Five stars for a day's score and the score itself: "★★★★☆ 4/5". A missing score counts 4. */
export function starStr(score: unknown): string {
  const s = num(score) || 4;
  let stars = '';
  for (let p = 1; p <= 5; p++) stars += p <= s ? '★' : '☆';
  return `${stars} ${s}/5`;
}

export function companionFmt(seconds: unknown): string {
  const total = Math.max(0, Math.floor(num(seconds)));
  return `${pad2(Math.floor(total / 60))}:${pad2(total % 60)}`;
}

export function fmtDateMs(ms: unknown): string {
  const n = num(ms);
  const d = new Date(n);
  return Number.isNaN(d.getTime()) ? '' : dateStr(d);
}

export function fmtTimeMs(ms: unknown): string {
  const d = new Date(num(ms));
  return Number.isNaN(d.getTime()) ? '' : `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}

export function isYesterday(ms: unknown, now: Date = new Date()): boolean {
  const n = num(ms);
  if (n === 0) return false;
  const d = new Date(n);
  if (Number.isNaN(d.getTime())) return false;
  return dateStr(d) === dateStr(new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1));
}
