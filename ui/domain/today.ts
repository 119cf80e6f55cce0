// Pure figures the Today page derives from the day's records.
import type { Alarm, Milestone, DoneMap, ScheduleItem } from './schedule';
import { milestoneIsDone, slotAlarmTime } from './schedule';
import { daysFrom, hhmmToMinutes } from './dates';

export type AlarmState = 'passed' | 'current' | 'later';

export function alarmState(a: Alarm, nowHHMM: string): AlarmState {
  const t = typeof a.time === 'string' ? a.time : '';
  if (t < nowHHMM) return 'passed';
  if (t === nowHHMM) return 'current';
  return 'later';
}

/** The first alarm after the refresh time and the minutes until it. */
export function nextAlarm(alarms: Alarm[], nowHHMM: string): { alarm: Alarm; minutes: number } | null {
  const next = alarms.find((a) => alarmState(a, nowHHMM) === 'later');
  if (!next) return null;
  const at = hhmmToMinutes(String(next.time)) ?? 0;
  const now = hhmmToMinutes(nowHHMM) ?? 0;
  return { alarm: next, minutes: at - now };
}

/** Whether the slot's bell shows as added: an alarm of today has its time or its content. */
export function slotHasAlarm(item: ScheduleItem, alarms: Alarm[]): boolean {
  const time = slotAlarmTime(item);
  return alarms.some((a) => a.time === time || a.content === item.content);
}

/** Whether a click on the bell removes: an alarm of today has both the slot's time and its content. */
export function slotOwnsAlarm(item: ScheduleItem, alarms: Alarm[]): boolean {
  const time = slotAlarmTime(item);
  return alarms.some((a) => a.time === time && a.content === item.content);
}

/** Goals not yet achieved first, then achieved ones; each group by date text, ascending (stable). */
export function sortGoals(goals: Milestone[], done: DoneMap): Milestone[] {
  const dateOf = (g: Milestone) => (typeof g.date === 'string' ? g.date : '');
  return goals
    .map((g, i) => ({ g, i, d: milestoneIsDone(done, g) }))
    .sort((a, b) => Number(a.d) - Number(b.d) || (dateOf(a.g) < dateOf(b.g) ? -1 : dateOf(a.g) > dateOf(b.g) ? 1 : a.i - b.i))
    .map((x) => x.g);
}

export function rateColor(rate: number): string {
  if (rate >= 80) return '#10b981';
  if (rate >= 60) return '#f59e0b';
  return '#ef4444';
}

/** "2026-08-15" → "08-15". */
export function shortDate(ds: unknown): string {
  return typeof ds === 'string' ? ds.slice(-5) : '';
}

export type GoalCountdown =
  | { kind: 'left'; days: number }
  | { kind: 'overdue'; days: number }
  | { kind: 'done' };

/**
 * What a pinned goal's line counts on the day: days still to go (0 on its date, and for an unreadable date),
 * days past a deadline that was missed, or reached once its date has passed.
 */
export function goalCountdown(goal: Milestone, done: boolean, today: string): GoalCountdown {
  const diff = daysFrom(today, goal?.date);
  if (diff === null || diff >= 0) return { kind: 'left', days: diff ?? 0 };
  return done ? { kind: 'done' } : { kind: 'overdue', days: -diff };
}
