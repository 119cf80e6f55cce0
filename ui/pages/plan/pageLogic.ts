// Pure helpers of the plans page: the amount field, the effective plan, the rows of the log list and
// the CSV text, for reading plans and universal plans alike.
import { isPlainObject } from '../../core/store';
import { dateStr } from '../../domain/dates';
import { amountUnitsOf, logsNewestFirst, type Progress } from '../../domain/plans';
import { readNumber } from '../../domain/numbers';

export const AMOUNT_MIN = 1;
export const AMOUNT_MAX = 99999;
export const AMOUNT_MESSAGE = '进度需为 1-99999 的数字';

/**
 * The amount to record, or null when the text is not a whole number from 1 to 99999. It is read the way
 * people type it: full-width digits, and the plan's unit after the number ("25页", "３０分钟").
 */
export function parseAmount(text: string, unit = ''): number | null {
  const n = readNumber(text, amountUnitsOf(unit));
  return n !== null && Number.isInteger(n) && n >= AMOUNT_MIN && n <= AMOUNT_MAX ? n : null;
}

/** One press of a step button: the amount moved by one and kept within 1..99999. */
export function stepAmount(text: string, delta: 1 | -1, unit = ''): string {
  const n = readNumber(text, amountUnitsOf(unit));
  const base = n !== null && Number.isInteger(n) ? n : 0;
  return String(Math.max(AMOUNT_MIN, Math.min(AMOUNT_MAX, base + delta)));
}

/** The selected plan while it is running, else the first running plan, else none. */
export function effectiveId(selected: string | null, running: readonly { id: string }[]): string | null {
  if (selected !== null && running.some((p) => p.id === selected)) return selected;
  return running.length > 0 ? running[0].id : null;
}

/** A plan as both kinds store it; a reading plan has `mode`, a universal plan `unit`. */
export interface PlanRecord {
  id: string;
  name: string;
  total: number;
  daily?: number;
  mode?: string;
  unit?: string;
  startDate?: string;
  finishDate?: string;
}

export type ProgressFn = (plan: PlanRecord, all: PlanRecord[], logs: readonly unknown[]) => Progress;

/** The words that differ between the reading card and the universal-plan card. */
export interface KindTexts {
  cardTitle: string;
  runningHeading: string;
  tileIcon: string;
  totalWord: string;
  doneButton: string;
  pickerEmpty: string;
  noPlanToast: string;
  unknownName: (id: string) => string;
  emptyUnit: string;
  noPlans: string;
  allFinished: string;
  finishedTitle: string;
  finishedCount: (n: number) => string;
  noFinished: string;
  undoButton: string;
  csvHeader: readonly string[];
  csvPrefix: string;
  clearTitle: string;
  clearText: string;
}

export interface Tile {
  id: string;
  name: string;
  unit: string;
  meta: string;
  pct: number;
  line: string;
  hint: string;
}

export interface Finished {
  id: string;
  name: string;
  start: string;
  finish: string;
  days: number;
}

export interface LogRow {
  /** Position in the shown list, which is what deleting by position takes. */
  index: number;
  date: string;
  shortDate: string;
  name: string;
  unit: string;
  amount: string;
}

export interface KindView {
  /** Plans that can be shown (anything but an object in the stored list is left out). */
  count: number;
  running: Tile[];
  finished: Finished[];
  rows: LogRow[];
}

function text(v: unknown): string {
  return typeof v === 'string' ? v : '';
}

function idOf(v: unknown): string {
  return typeof v === 'string' ? v : typeof v === 'number' ? String(v) : '';
}

/** A stored number as shown: the daily target, or "-" when there is none (0, absent, not a number). */
function dailyText(v: unknown): string {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) && n !== 0 ? String(n) : '-';
}

function storedTotalText(v: unknown): string {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'string' && v.trim() !== '') return v;
  return '-';
}

/** A log's amount as text: what was stored, "0" when it is missing or not a number or text. */
export function amountText(v: unknown): string {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'string') return v;
  return '0';
}

/** Progress of every plan. One that this very computation completed is computed once more, so its card
 *  shows the finish date and the days at once. */
export function progressAll(plans: PlanRecord[], logs: readonly unknown[], progress: ProgressFn): Progress[] {
  return plans.map((p) => {
    const first = progress(p, plans, logs);
    return first.done && first.finishDate === '' && text(p.finishDate) !== '' ? progress(p, plans, logs) : first;
  });
}

/** Everything a card draws, from the stored plans and logs. */
export function buildView(
  stored: unknown[],
  logs: readonly unknown[],
  progress: ProgressFn,
  unitOf: (plan: PlanRecord) => string,
  ref: 'bookId' | 'planId',
  texts: KindTexts,
): KindView {
  const plans = stored.filter((p): p is PlanRecord => isPlainObject(p));
  const all = progressAll(plans, logs, progress);
  const running: Tile[] = [];
  const finished: Finished[] = [];
  plans.forEach((plan, i) => {
    const pr = all[i];
    const id = idOf(plan.id);
    const name = text(plan.name);
    if (pr.done) {
      finished.push({ id, name, start: pr.startDate || '-', finish: pr.finishDate || '-', days: pr.days });
      return;
    }
    const unit = unitOf(plan);
    const daily = dailyText(plan.daily);
    running.push({
      id,
      name,
      unit,
      meta: `${pr.read} / ${pr.total} ${unit}（${pr.pct}%）`,
      pct: pr.pct,
      line: `每日目标 ${daily}${unit}${texts.totalWord}${pr.total}${unit}`,
      hint: `计量单位：${unit || texts.emptyUnit} · 每日目标 ${daily}${unit}${texts.totalWord}${storedTotalText(plan.total)}${unit}`,
    });
  });
  return { count: plans.length, running, finished, rows: logRows(logs, plans, unitOf, ref, texts) };
}

/** The log list as shown: newest first, entries of one date in stored order, with the plan's name and unit. */
export function logRows(
  logs: readonly unknown[],
  plans: readonly PlanRecord[],
  unitOf: (plan: PlanRecord) => string,
  ref: 'bookId' | 'planId',
  texts: Pick<KindTexts, 'unknownName'>,
): LogRow[] {
  return logsNewestFirst(logs).map((e, index) => {
    const entry = isPlainObject(e) ? e : {};
    const id = entry[ref];
    const plan = id === undefined ? undefined : plans.find((p) => p.id === id);
    const date = text(entry.date);
    return {
      index,
      date,
      shortDate: date.slice(5),
      name: plan ? text(plan.name) : texts.unknownName(idOf(id)),
      unit: plan ? unitOf(plan) : '',
      amount: amountText(entry.amount),
    };
  });
}

function csvCell(value: string): string {
  return '"' + value.replace(/"/g, '""') + '"';
}

/** The export: a byte-order mark, every cell quoted, cells joined by "," and rows by a line feed. */
export function csvText(header: readonly string[], rows: readonly LogRow[]): string {
  const lines = [header, ...rows.map((r) => [r.date, r.name, r.unit, r.amount])];
  return '\uFEFF' + lines.map((cells) => cells.map(csvCell).join(',')).join('\n');
}

export function csvFileName(prefix: string, now: Date): string {
  return prefix + dateStr(now).replace(/-/g, '') + '.csv';
}

export const SAVE_FAILED = '保存失败，存储空间可能已满';
