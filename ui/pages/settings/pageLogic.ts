// The settings page's rules apart from how they are drawn: the fixed vocabularies and their cycles, the
// schedule's category summary, amounts, the time picker, alarm rows, drag steps and picker placement.
import { readNumber, type UnitTable } from '../../domain/numbers';
import { categoryMinutes } from '../../shell/headerStats';
import { CATEGORIES, catColor, type Alarm, type Category } from '../../domain/schedule';
import { modeUnit } from '../../domain/plans';
import type { Box } from '../../shell/layerSpace';

/** The schedule icon set, in the order the picker shows it. */
export const ICONS: readonly (readonly [string, string])[] = [
  ['🌅', '起床'], ['🛌', '睡觉'], ['😴', '午休'], ['🚿', '洗漱'], ['🍽️', '吃饭'],
  ['🍳', '早餐'], ['🍱', '午餐'], ['🍲', '晚餐'], ['📖', '晨读'], ['📚', '阅读'],
  ['✏️', '写作'], ['🔢', '口算'], ['🔤', '英语'], ['📝', '作业'], ['🧮', '数学'],
  ['🎨', '画画'], ['✂️', '手工'], ['🎵', '音乐'], ['🎹', '弹琴'], ['💃', '跳舞'],
  ['💪', '锻炼'], ['🏃', '跑步'], ['🤸', '跳绳'], ['🚴', '骑车'], ['🏀', '球类'],
  ['🏊', '游泳'], ['⛰️', '爬山'], ['🧸', '玩耍'], ['📺', '电视'], ['🎮', '游戏'],
  ['📱', '平板'], ['👨👩👧', '亲子'], ['🎬', '动画'], ['🧹', '家务'], ['🔬', '科学'],
  ['♟️', '围棋'], ['🖌️', '书法'], ['🚗', '出门'], ['💻', '电脑'], ['🎥', '视频'],
];

export const DEFAULT_ICON = '📌';

/** The icon a schedule item shows. */
export function iconOf(emoji: unknown): string {
  return typeof emoji === 'string' && emoji ? emoji : DEFAULT_ICON;
}

interface Cycle<T extends string> {
  order: readonly T[];
  /** The value a missing or unknown one counts as. */
  fallback: T;
  show: Record<T, string>;
}

function cycleStep<T extends string>(c: Cycle<T>, v: unknown): T {
  const at = c.order.indexOf(v as T);
  return c.order[((at < 0 ? c.order.indexOf(c.fallback) : at) + 1) % c.order.length];
}

function cycleShow<T extends string>(c: Cycle<T>, v: unknown): string {
  return c.show[c.order.includes(v as T) ? (v as T) : c.fallback];
}

const DAYS: Cycle<'每天' | '工作日' | '节假日'> = {
  order: ['每天', '工作日', '节假日'],
  fallback: '每天',
  show: { 每天: '📅', 工作日: '💼', 节假日: '🎉' },
};
const REPEATS: Cycle<'daily' | 'weekday' | 'weekend' | 'once'> = {
  order: ['daily', 'weekday', 'weekend', 'once'],
  fallback: 'daily',
  show: { daily: '📅', weekday: '💼', weekend: '🎉', once: '1️⃣' },
};
const MODES: Cycle<'pages' | 'chapters' | 'time'> = {
  order: ['pages', 'chapters', 'time'],
  fallback: 'pages',
  show: { pages: modeUnit('pages'), chapters: modeUnit('chapters'), time: modeUnit('time') },
};

export const nextDay = (day: unknown) => cycleStep(DAYS, day);
export const dayEmoji = (day: unknown) => cycleShow(DAYS, day);
export const dayName = (day: unknown) => (DAYS.order.includes(day as '每天') ? (day as string) : DAYS.fallback);
export const nextRepeat = (repeat: unknown) => cycleStep(REPEATS, repeat);
export const repeatEmoji = (repeat: unknown) => cycleShow(REPEATS, repeat);
export const nextMode = (mode: unknown) => cycleStep(MODES, mode);
export const modeLabel = (mode: unknown) => cycleShow(MODES, mode);

const REPEAT_NAMES: Record<string, string> = { daily: '每天', weekday: '工作日', weekend: '周末', once: '单次' };
export const repeatName = (repeat: unknown) => REPEAT_NAMES[REPEATS.order.includes(repeat as 'daily') ? (repeat as string) : 'daily'];

export interface SummarySlice {
  name: Category;
  color: string;
  pct: number;
}

/** Each category's share of the schedule's timed ranges, as the header counts them (overnight ranges too). */
export function scheduleSummary(items: unknown): SummarySlice[] {
  const { byCat, total } = categoryMinutes(items);
  // minutes × 100 ÷ total, in that order: a share of exactly one half must not come out a hair below it.
  return CATEGORIES.map((name) => ({
    name,
    color: catColor(name),
    pct: total > 0 ? Math.round(((byCat[name] ?? 0) * 100) / total) : 0,
  }));
}

/** A new identifier: the time in base 36 and four random base-36 characters. */
export function uid(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = '';
  for (let i = 0; i < 4; i++) tail += Math.floor(random() * 36).toString(36);
  return now.toString(36) + tail;
}

/**
 * A typed amount as stored: the number it spells (full-width digits, a decimal comma and the field's unit
 * are read), 0 when empty, and null for anything else, which the field refuses with its message.
 */
export function amountFromText(text: unknown, units: UnitTable = {}): number | null {
  if (typeof text !== 'string') return null;
  if (text.trim() === '') return 0;
  const n = readNumber(text, units);
  return n !== null && n >= 0 ? n : null;
}

/** The message of an amount field that was given something other than a number. */
export function amountMessage(label: string): string {
  return `${label}需为数字`;
}

/** What an amount field shows: empty for 0 or anything that is not a number. A finished plan's negative
 * total shows its target. */
export function amountText(stored: unknown): string {
  const n = typeof stored === 'number' ? stored : typeof stored === 'string' ? readNumber(stored) ?? 0 : 0;
  return Number.isFinite(n) && n !== 0 ? String(Math.abs(n)) : '';
}

/** The total to store for typed text (null: refused): a plan finished by reaching its target (negative
 * total) stays finished. */
export function totalFromText(text: unknown, previous: unknown, units: UnitTable = {}): number | null {
  const n = amountFromText(text, units);
  if (n === null) return null;
  return typeof previous === 'number' && previous < 0 && n > 0 ? -n : n;
}

/** The two times a slot's time prefills the picker with. */
export function splitSlotTime(time: unknown): { start: string; end: string } {
  const parts = typeof time === 'string' ? time.split('-') : [];
  return { start: (parts[0] ?? '').trim(), end: (parts[1] ?? '').trim() };
}

export const END_EQUALS_START = '结束时间不能等于开始时间';
export const START_MISSING = '请先选择开始时间';

/**
 * The slot time the picker stores, or the reason it refuses. An end before the start is on the next day
 * (a night's sleep, "21:00-07:00"); an end equal to the start names no span at all.
 */
export function pickedTime(start: string, end: string): { time: string } | { refuse: string } {
  const s = start.trim();
  const e = end.trim();
  if (s && e && e === s) return { refuse: END_EQUALS_START };
  // A range needs its start: "-10:00" would be neither a point in time nor a range.
  if (!s && e) return { refuse: START_MISSING };
  return { time: e ? `${s}-${e}` : s };
}

export interface AlarmRow {
  /** Position in the stored list: every edit of the row goes there. */
  index: number;
  alarm: Alarm;
}

function timeText(a: unknown): string {
  return a !== null && typeof a === 'object' && typeof (a as Alarm).time === 'string' ? (a as Alarm).time : '';
}

/** Alarm rows in the order of their time texts (no time first); equal times keep their stored order. */
export function alarmRows(list: readonly Alarm[]): AlarmRow[] {
  return list
    .map((alarm, index) => ({ index, alarm }))
    .sort((a, b) => {
      const ta = timeText(a.alarm);
      const tb = timeText(b.alarm);
      return ta < tb ? -1 : ta > tb ? 1 : a.index - b.index;
    });
}

/** The rows in a fixed order (the order held while a time is being edited), dropping positions that went away. */
export function rowsInOrder(list: readonly Alarm[], order: readonly number[]): AlarmRow[] {
  return order.filter((i) => i >= 0 && i < list.length).map((index) => ({ index, alarm: list[index] }));
}

/**
 * One pointer move of a drag: while the pointer is more than half a step past its start, the dragged row
 * trades places with its neighbour and the start moves one step that way. Answers the new position and the
 * start point after those moves.
 */
export function dragMoves(
  index: number,
  count: number,
  startY: number,
  y: number,
  step: number,
): { index: number; startY: number } {
  if (!(step > 0)) return { index, startY };
  let at = index;
  let from = startY;
  // At most one move per row: a runaway pointer cannot loop.
  for (let n = 0; n < count; n++) {
    if (y - from > step / 2 && at < count - 1) {
      at++;
      from += step;
    } else if (from - y > step / 2 && at > 0) {
      at--;
      from -= step;
    } else break;
  }
  return { index: at, startY: from };
}

/** Moves the item at `from` to `to` in a copy of the list. */
export function moveItem<T>(list: readonly T[], from: number, to: number): T[] {
  const copy = list.slice();
  if (from === to || from < 0 || to < 0 || from >= copy.length || to >= copy.length) return copy;
  const [item] = copy.splice(from, 1);
  copy.splice(to, 0, item);
  return copy;
}


export const PANEL_GAP = 6;
export const EDGE = 8;
export const ICON_PANEL = { width: 320, height: 340 } as const;
export const TIME_PANEL = { width: 230, height: 140 } as const;

/**
 * Where a floating panel goes: 6 px below its button, aligned with its left edge; moved left when it would
 * come within 8 px of the window's right edge (never closer than 8 px to the left), and above the button when
 * its bottom would come within 8 px of the window's bottom (never closer than 8 px to the top). All figures
 * in the coordinate space the panel is drawn in.
 */
export function placePanel(
  button: Box,
  win: { width: number; height: number },
  panel: { width: number; height: number },
): { left: number; top: number } {
  let left = button.left;
  if (left + panel.width > win.width - EDGE) left = win.width - EDGE - panel.width;
  left = Math.max(EDGE, left);
  let top = button.bottom + PANEL_GAP;
  if (top + panel.height > win.height - EDGE) top = Math.max(EDGE, button.top - PANEL_GAP - panel.height);
  return { left, top };
}

/** "2026-08-15" → "08-15": the last five characters of a goal's date. */
export function shortDate(date: unknown): string {
  return typeof date === 'string' && date ? date.slice(-5) : '';
}

/** The positions in a list whose field still holds exactly the text that was checked. */
export function positionsHolding(list: readonly unknown[], field: string, text: string): number[] {
  const at: number[] = [];
  list.forEach((item, i) => {
    if (item !== null && typeof item === 'object' && (item as Record<string, unknown>)[field] === text) at.push(i);
  });
  return at;
}

/** A copy of the list with the field emptied at the given positions. */
export function clearFieldAt<T>(list: readonly T[], field: string, positions: readonly number[]): T[] {
  return list.map((item, i) => (positions.includes(i) ? ({ ...(item as object), [field]: '' } as T) : item));
}

/** The name fields of the lists, each with the message that refuses a blank name. */
export const NAME_FIELDS = {
  schedule: { field: 'content', message: '作息内容不能为空' },
  tasks: { field: 'name', message: '任务名不能为空' },
  goals: { field: 'name', message: '目标名称不能为空' },
  books: { field: 'name', message: '书名不能为空' },
  plans: { field: 'name', message: '计划名不能为空' },
  alarms: { field: 'content', message: '提醒内容不能为空' },
} as const;

export const CHILD_NAME_MESSAGE = '名字不能为空';

/**
 * What a name field keeps when it is left: its text without blanks at either end; a blank text is refused
 * and the name it had when it was entered comes back (trimmed too; empty for a row that never had one).
 */
export function settleName(typed: unknown, before: unknown): { name: string; refused: boolean } {
  const t = typeof typed === 'string' ? typed.trim() : '';
  if (t !== '') return { name: t, refused: false };
  return { name: typeof before === 'string' ? before.trim() : '', refused: true };
}
