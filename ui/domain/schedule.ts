// The family's day: schedule slots, daily tasks with check-ins, short-term goals and alarms.
import { loadKind, saveKind, isPlainObject } from '../core/store';
import { dateStr, matchDay, mondayOf, parseDate, todayStr } from './dates';

export type Category = '学习' | '运动' | '娱乐' | '休息';
export type DayRule = '每天' | '工作日' | '节假日';

export interface ScheduleItem {
  time: string;
  content: string;
  emoji?: string;
  type?: string;
  day?: string;
}

export interface Task {
  id: string;
  name: string;
  target: string;
  emoji?: string;
}

export interface Milestone {
  date: string;
  name: string;
  pinned?: boolean;
}

export type AlarmRepeat = 'daily' | 'weekday' | 'weekend' | 'once';

export interface Alarm {
  time: string;
  content: string;
  enabled?: boolean;
  repeat?: string;
}

export type DayEntry = Record<string, unknown>;
export type CheckMap = Record<string, DayEntry>;
export type DoneMap = Record<string, unknown>;

export const CATEGORIES: readonly Category[] = ['学习', '运动', '娱乐', '休息'];

const CAT_COLORS: Record<string, string> = {
  学习: '#3b82f6',
  运动: '#10b981',
  娱乐: '#06b6d4',
  休息: '#a78bfa',
};

export function catColor(type: unknown): string {
  return (typeof type === 'string' && CAT_COLORS[type]) || '#f59e0b';
}

export function defaultSchedule(): ScheduleItem[] {
  const rows: [string, string, string, Category][] = [
    ['07:30-08:00', '起床、洗漱、早餐', '🌅', '休息'],
    ['08:00-08:30', '晨读（古诗/课文20分钟）', '📖', '学习'],
    ['08:30-09:30', '暑假作业/口算/练字', '✏️', '学习'],
    ['09:30-10:00', '休息、吃水果', '🍎', '休息'],
    ['10:00-11:00', '户外运动（跳绳/骑车/球类）', '💪', '运动'],
    ['11:00-12:00', '自由兴趣（画画/积木）', '🎨', '娱乐'],
    ['12:00-14:00', '午餐+午睡', '😴', '休息'],
    ['14:30-15:30', '阅读30分钟+英语启蒙', '📚', '学习'],
    ['15:30-16:10', '动画片（限40分钟内）', '📺', '娱乐'],
    ['16:30-17:30', '自由玩耍/家务小帮手', '🧸', '娱乐'],
    ['19:30-20:30', '亲子阅读/讲故事', '👨👩👧', '学习'],
    ['21:00', '睡觉', '🛌', '休息'],
  ];
  return rows.map(([time, content, emoji, type]) => ({ time, content, emoji, type }));
}

export function defaultTasks(): Task[] {
  return [
    { id: 'hw', name: '暑假作业', target: '≥5页', emoji: '📝' },
    { id: 'math', name: '口算', target: '1页', emoji: '🔢' },
    { id: 'write', name: '练字', target: '1页', emoji: '🖊️' },
    { id: 'read', name: '阅读', target: '≥30分钟', emoji: '📖' },
    { id: 'sport', name: '户外运动', target: '30分钟以上', emoji: '💪' },
    { id: 'screen', name: '电子产品', target: '≤40分钟', emoji: '📺' },
  ];
}

export function defaultAlarms(): Alarm[] {
  const rows: [string, string][] = [
    ['07:30', '起床晨读'],
    ['09:00', '上午学习开始'],
    ['10:30', '户外运动'],
    ['15:00', '下午学习开始'],
    ['19:30', '亲子阅读'],
    ['21:00', '睡觉'],
  ];
  return rows.map(([time, content]) => ({ time, content, enabled: true, repeat: 'daily' }));
}

export function defaultMilestones(): Milestone[] {
  return [
    { date: '2026-08-15', name: '暑假作业完成50%' },
    { date: '2026-08-25', name: '暑假作业全部完成' },
    { date: '2026-08-31', name: '开学准备（作息调整+整理书包）' },
  ];
}

/** Reads a list kind; anything but an array is replaced by the default, which is written back. */
function listOrSeed<T>(kind: string, seed: () => T[]): T[] {
  const v = loadKind(kind);
  if (Array.isArray(v)) return v as T[];
  const def = seed();
  saveKind(kind, def);
  return def;
}

function mapOrEmpty<T extends object>(kind: string): T {
  const v = loadKind(kind);
  return (isPlainObject(v) ? v : {}) as T;
}

export const getSchedule = (): ScheduleItem[] => listOrSeed('schedule', defaultSchedule);
export const saveSchedule = (list: ScheduleItem[]): void => saveKind('schedule', list);
export const getTasks = (): Task[] => listOrSeed('tasks', defaultTasks);
export const saveTasks = (list: Task[]): void => saveKind('tasks', list);
export const getAlarms = (): Alarm[] => listOrSeed('alarms', defaultAlarms);
export const saveAlarms = (list: Alarm[]): void => saveKind('alarms', list);
export const getMilestones = (): Milestone[] => listOrSeed('shortTermMilestones', defaultMilestones);
export const saveMilestones = (list: Milestone[]): void => saveKind('shortTermMilestones', list);
export const getTaskCheck = (): CheckMap => mapOrEmpty<CheckMap>('taskCheck');
export const saveTaskCheck = (map: CheckMap): void => saveKind('taskCheck', map);
export const getMilestoneDone = (): DoneMap => mapOrEmpty<DoneMap>('milestoneDone');
export const saveMilestoneDone = (map: DoneMap): void => saveKind('milestoneDone', map);

function entryOf(map: CheckMap, ds: string): DayEntry | null {
  const e = map[ds];
  return isPlainObject(e) ? e : null;
}

function hasMembers(e: DayEntry | null): boolean {
  return !!e && Object.keys(e).length > 0;
}

function taskDone(e: DayEntry | null, taskId: string): boolean {
  return !!e && !!e[taskId];
}

/** Ticks or unticks a task on the given day: the day the page shows, which is today unless it is stale. */
export function toggleTaskCheck(taskId: string, ticked: boolean, today: string = todayStr()): CheckMap {
  const map = getTaskCheck();
  const entry: DayEntry = entryOf(map, today) ?? {};
  if (ticked) entry[taskId] = true;
  else delete entry[taskId];
  map[today] = entry;
  saveTaskCheck(map);
  return map;
}

export function resetTodayCheck(today: string = todayStr()): CheckMap {
  const map = getTaskCheck();
  delete map[today];
  saveTaskCheck(map);
  return map;
}

/** Counts consecutive days back from today (or yesterday when today does not count yet). */
function walkBack(map: CheckMap, counts: (e: DayEntry | null) => boolean, today: string): number {
  const start = parseDate(today) ?? new Date();
  // Noon keeps the day arithmetic clear of daylight-saving edges.
  const d = new Date(start.getFullYear(), start.getMonth(), start.getDate(), 12);
  if (!counts(entryOf(map, dateStr(d)))) d.setDate(d.getDate() - 1);
  let n = 0;
  while (counts(entryOf(map, dateStr(d)))) {
    n++;
    d.setDate(d.getDate() - 1);
  }
  return n;
}

export function taskStreakAndTotal(
  checkMap: CheckMap,
  taskId: string,
  today: string = todayStr(),
): { streak: number; total: number } {
  const map = isPlainObject(checkMap) ? checkMap : {};
  let total = 0;
  for (const ds of Object.keys(map)) if (taskDone(entryOf(map, ds), taskId)) total++;
  return { streak: walkBack(map, (e) => taskDone(e, taskId), today), total };
}

export function globalStreak(checkMap: CheckMap, today: string = todayStr()): number {
  return walkBack(isPlainObject(checkMap) ? checkMap : {}, hasMembers, today);
}

export interface DayStat {
  ds: string;
  wd: string;
  dayNum: string;
  total: number;
  done: number;
  hasCheck: boolean;
  future: boolean;
}

export interface WeekStats {
  rate: number;
  total: number;
  doneAll: number;
  days: number;
  dayStats: DayStat[];
  streak: number;
}

const WD_CHARS = ['一', '二', '三', '四', '五', '六', '日'];

/** Whole-number percentage, halves up; 0 when the denominator is 0. */
export function percent(part: number, whole: number): number {
  return whole > 0 ? Math.round((part / whole) * 100) : 0;
}

export function weekRateStats(checkMap: CheckMap, tasks: Task[], todayDs: string = todayStr()): WeekStats {
  const map = isPlainObject(checkMap) ? checkMap : {};
  const list = Array.isArray(tasks) ? tasks : [];
  const monday = mondayOf(parseDate(todayDs) ?? new Date());
  const dayStats: DayStat[] = [];
  let total = 0;
  let doneAll = 0;
  let days = 0;
  for (let i = 0; i < 7; i++) {
    const d = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + i);
    const ds = dateStr(d);
    const entry = entryOf(map, ds);
    const done = list.filter((t) => t && taskDone(entry, String(t.id))).length;
    const hasCheck = hasMembers(entry);
    total += list.length;
    doneAll += done;
    if (hasCheck) days++;
    dayStats.push({
      ds,
      wd: WD_CHARS[i],
      dayNum: `${d.getMonth() + 1}.${d.getDate()}`,
      total: list.length,
      done,
      hasCheck,
      future: ds > todayDs,
    });
  }
  return { rate: percent(doneAll, total), total, doneAll, days, dayStats, streak: globalStreak(map, todayDs) };
}

export function milestoneKey(m: Milestone): string {
  return `${m?.date ?? ''}||${m?.name ?? ''}`;
}

export function milestoneIsDone(doneMap: DoneMap, m: Milestone): boolean {
  const v = isPlainObject(doneMap) ? doneMap[milestoneKey(m)] : undefined;
  if (v === true) return true;
  return isPlainObject(v) && !!v.done;
}

export function toggleMilestoneDone(m: Milestone): DoneMap {
  const map = getMilestoneDone();
  const key = milestoneKey(m);
  if (milestoneIsDone(map, m)) delete map[key];
  else map[key] = { done: true, date: m.date };
  saveMilestoneDone(map);
  return map;
}

export function toggleMilestonePin(m: Milestone): Milestone[] {
  const list = getMilestones();
  const key = milestoneKey(m);
  const hit = list.find((g) => isPlainObject(g) && milestoneKey(g) === key);
  if (hit) hit.pinned = !hit.pinned;
  saveMilestones(list);
  return list;
}

export function alarmActiveOn(a: Alarm, d: Date): boolean {
  if (!isPlainObject(a) || a.enabled === false) return false;
  const wd = d.getDay();
  if (a.repeat === 'weekday') return wd >= 1 && wd <= 5;
  if (a.repeat === 'weekend') return wd === 0 || wd === 6;
  return true;
}

/** The alarms active on the day (today unless the page shows another), sorted by time text. */
export function todayAlarms(today: string = todayStr()): Alarm[] {
  const now = parseDate(today) ?? new Date();
  const text = (a: Alarm) => (typeof a.time === 'string' ? a.time : '');
  return getAlarms()
    .filter((a) => alarmActiveOn(a, now))
    .sort((a, b) => (text(a) < text(b) ? -1 : text(a) > text(b) ? 1 : 0));
}

/** The alarm time of a schedule slot: the part of its time before the first "-". */
export function slotAlarmTime(item: ScheduleItem): string {
  return String(item?.time ?? '').split('-')[0].trim();
}

export function addAlarmFromSchedule(item: ScheduleItem): boolean {
  const time = slotAlarmTime(item);
  const content = String(item?.content ?? '');
  const alarms = getAlarms();
  if (alarms.some((a) => isPlainObject(a) && (a.time === time || a.content === content))) return false;
  alarms.push({ time, content, enabled: true, repeat: 'daily' });
  saveAlarms(alarms);
  return true;
}

export function removeAlarmFromSchedule(item: ScheduleItem): boolean {
  const time = slotAlarmTime(item);
  const content = String(item?.content ?? '');
  const alarms = getAlarms();
  const i = alarms.findIndex((a) => isPlainObject(a) && a.time === time && a.content === content);
  if (i < 0) return false;
  alarms.splice(i, 1);
  saveAlarms(alarms);
  return true;
}

/** Start and end minutes of a slot "HH:MM-HH:MM"; null for a point in time or an unreadable text. */
export function slotSpan(time: unknown): { start: number; end: number; overnight: boolean } | null {
  const m = /^\s*(\d{1,2}):(\d{2})\s*-\s*(\d{1,2}):(\d{2})\s*$/.exec(typeof time === 'string' ? time : '');
  if (!m) return null;
  const start = Number(m[1]) * 60 + Number(m[2]);
  const end = Number(m[3]) * 60 + Number(m[4]);
  return { start, end, overnight: end <= start };
}

/** A slot's time as shown: an end at or before its start is on the next day, "21:00-次日07:00". */
export function slotTimeLabel(time: unknown): string {
  const text = typeof time === 'string' ? time : '';
  const span = slotSpan(text);
  if (!span || !span.overnight) return text;
  const [start, end] = text.split('-').map((p) => p.trim());
  return `${start}-次日${end}`;
}

/** Schedule items that apply on the date, in list order. */
export function scheduleForDay(list: ScheduleItem[], ds: string): ScheduleItem[] {
  return list.filter((it) => isPlainObject(it) && matchDay(it.day, ds));
}

export { parseDate };
