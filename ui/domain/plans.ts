// Reading plans and universal plans with their dated logs: progress, automatic completion when the
// logs reach the target, marking by hand, and deleting a log by its shown position.
import { unitsOf, type UnitTable } from './numbers';
import { loadKind, saveKind, isPlainObject } from '../core/store';
import { parseDate, todayStr } from './dates';

export type ReadingMode = 'pages' | 'chapters' | 'time';

export interface ReadingPlan {
  id: string;
  name: string;
  mode?: string;
  daily?: number;
  total: number;
  startDate?: string;
  finishDate?: string;
}

export interface UniversalPlan {
  id: string;
  name: string;
  unit?: string;
  daily?: number;
  total: number;
  startDate?: string;
  finishDate?: string;
}

export interface ReadingLog {
  bookId: string;
  date: string;
  amount: number;
}

export interface PlanLog {
  planId: string;
  date: string;
  amount: number;
}

export interface Progress {
  read: number;
  total: number;
  pct: number;
  done: boolean;
  startDate: string;
  finishDate: string;
  days: number;
}

function listOf<T>(kind: string): T[] {
  const v = loadKind(kind);
  return Array.isArray(v) ? (v as T[]) : [];
}

export const getReadingPlans = (): ReadingPlan[] => listOf<ReadingPlan>('readingPlans');
export const saveReadingPlans = (list: ReadingPlan[]): void => saveKind('readingPlans', list);
export const getPlans = (): UniversalPlan[] => listOf<UniversalPlan>('plans');
export const savePlans = (list: UniversalPlan[]): void => saveKind('plans', list);
export const getReadingLogs = (): ReadingLog[] => listOf<ReadingLog>('reading');
export const saveReadingLogs = (list: ReadingLog[]): void => saveKind('reading', list);
export const getPlanLogs = (): PlanLog[] => listOf<PlanLog>('planLogs');
export const savePlanLogs = (list: PlanLog[]): void => saveKind('planLogs', list);

export function modeUnit(mode: unknown): string {
  if (mode === 'chapters') return '章回';
  if (mode === 'time') return '分钟';
  return '页';
}

export function planUnit(plan: unknown): string {
  return isPlainObject(plan) && typeof plan.unit === 'string' ? plan.unit.trim() : '';
}

/** The units an amount shown with this unit word may be typed with ("30页", "2章", "3次" without a unit). */
export function amountUnitsOf(word: string): UnitTable {
  return word === '章回' ? unitsOf(word, '章', '回') : unitsOf(word || '次');
}

/** The units an amount of a reading plan may be typed with: its mode's unit ("30页", "20 分钟", "2章"). */
export function readingAmountUnits(mode: unknown): UnitTable {
  return amountUnitsOf(modeUnit(mode));
}

/** The units an amount of a universal plan may be typed with: its own unit, or "次" when it has none. */
export function planAmountUnits(plan: unknown): UnitTable {
  return amountUnitsOf(planUnit(plan));
}

function num(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? n : 0;
}

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

/** Whole days from start to finish, both counted, at least 1; 0 when either date is unreadable. */
export function spanDays(start: string, finish: string): number {
  const s = parseDate(start);
  const f = parseDate(finish);
  if (!s || !f) return 0;
  return Math.max(1, Math.round((f.getTime() - s.getTime()) / 86_400_000) + 1);
}

type AnyPlan = { id?: unknown; total?: unknown; startDate?: unknown; finishDate?: unknown };

function progressOf<P extends AnyPlan>(
  plan: P,
  allPlans: P[],
  logs: readonly unknown[],
  ref: 'bookId' | 'planId',
  save: (list: P[]) => void,
): Progress {
  const p: AnyPlan = isPlainObject(plan) ? plan : {};
  const id = p.id;
  let read = 0;
  const dates: string[] = [];
  for (const e of Array.isArray(logs) ? logs : []) {
    if (!isPlainObject(e) || e[ref] !== id || id === undefined) continue;
    read += num(e.amount);
    const d = text(e.date);
    if (d !== '') dates.push(d);
  }
  dates.sort();
  const rawTotal = num(p.total);
  const total = Math.abs(rawTotal);
  const finishDate = text(p.finishDate);
  const done = finishDate !== '' || (rawTotal > 0 && read >= rawTotal) || rawTotal < 0;
  const startDate = text(p.startDate) || dates[0] || '';
  const days = done && startDate !== '' && finishDate !== '' ? spanDays(startDate, finishDate) : 0;
  const pct = total > 0 ? Math.min(100, Math.round((read / total) * 100)) : 0;

  if (done && finishDate === '' && rawTotal > 0 && isPlainObject(plan)) {
    // The target has just been reached: a negative total keeps the plan finished even if its
    // logs are later removed.
    const target = (Array.isArray(allPlans) ? allPlans.find((x) => isPlainObject(x) && x.id === id) : undefined) ?? plan;
    for (const t of new Set([target, plan])) {
      t.total = -rawTotal;
      t.finishDate = dates[dates.length - 1] ?? '';
    }
    try {
      if (Array.isArray(allPlans)) save(allPlans);
    } catch {
      // A full store: the completion is recomputed and saved on the next showing.
    }
  }
  return { read, total, pct, done, startDate, finishDate, days };
}

export function bookProgress(plan: ReadingPlan, allPlans: ReadingPlan[], logs: readonly ReadingLog[]): Progress {
  return progressOf(plan, allPlans, logs, 'bookId', saveReadingPlans);
}

export function planProgressOf(plan: UniversalPlan, allPlans: UniversalPlan[], logs: readonly PlanLog[]): Progress {
  return progressOf(plan, allPlans, logs, 'planId', savePlans);
}

function validAmount(amount: unknown): number | null {
  const n = num(amount);
  return n > 0 ? n : null;
}

/** Appends a log (today when the date is empty); false when the amount is not a positive number. */
export function addReadingLog(bookId: string, date: string, amount: number): boolean {
  const n = validAmount(amount);
  if (n === null || typeof bookId !== 'string') return false;
  const logs = getReadingLogs();
  logs.push({ bookId, date: text(date) || todayStr(), amount: n });
  saveReadingLogs(logs);
  return true;
}

export function addPlanLog(planId: string, date: string, amount: number): boolean {
  const n = validAmount(amount);
  if (n === null || typeof planId !== 'string') return false;
  const logs = getPlanLogs();
  logs.push({ planId, date: text(date) || todayStr(), amount: n });
  savePlanLogs(logs);
  return true;
}

/** Logs newest first; entries of one date keep their stored order. This is the order the page shows. */
export function logsNewestFirst<T>(logs: readonly T[]): T[] {
  const d = (e: T): string => (isPlainObject(e) ? text(e.date) : '');
  return logs
    .map((e, at) => ({ e, at }))
    .sort((a, b) => (d(a.e) < d(b.e) ? 1 : d(a.e) > d(b.e) ? -1 : a.at - b.at))
    .map((x) => x.e);
}

function deleteShownAt<T>(logs: T[], index: number): T[] | null {
  if (!Number.isInteger(index) || index < 0 || index >= logs.length) return null;
  const target = logsNewestFirst(logs)[index];
  const at = logs.indexOf(target);
  if (at < 0) return null;
  logs.splice(at, 1);
  return logs;
}

export function deleteReadingLogAt(index: number): boolean {
  const logs = deleteShownAt(getReadingLogs(), index);
  if (!logs) return false;
  saveReadingLogs(logs);
  return true;
}

export function deletePlanLogAt(index: number): boolean {
  const logs = deleteShownAt(getPlanLogs(), index);
  if (!logs) return false;
  savePlanLogs(logs);
  return true;
}

function mark<P extends { id: string; total: number; finishDate?: string }>(
  list: P[],
  id: string,
  change: (p: P) => void,
): boolean {
  const p = list.find((x) => isPlainObject(x) && x.id === id);
  if (!p) return false;
  change(p);
  return true;
}

export function markBookDone(id: string): boolean {
  const list = getReadingPlans();
  if (!mark(list, id, (p) => (p.finishDate = todayStr()))) return false;
  saveReadingPlans(list);
  return true;
}

export function markPlanDone(id: string): boolean {
  const list = getPlans();
  if (!mark(list, id, (p) => (p.finishDate = todayStr()))) return false;
  savePlans(list);
  return true;
}

function undo(p: { total: number; finishDate?: string }): void {
  p.finishDate = '';
  const t = num(p.total);
  p.total = Math.abs(t);
}

export function unmarkBookDone(id: string): boolean {
  const list = getReadingPlans();
  if (!mark(list, id, undo)) return false;
  saveReadingPlans(list);
  return true;
}

export function unmarkPlanDone(id: string): boolean {
  const list = getPlans();
  if (!mark(list, id, undo)) return false;
  savePlans(list);
  return true;
}
