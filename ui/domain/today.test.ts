import { describe, expect, it } from 'vitest';
import { alarmState, goalCountdown, nextAlarm, rateColor, slotHasAlarm, slotOwnsAlarm, sortGoals } from './today';
import { defaultAlarms } from './schedule';

describe('today figures', () => {
  it('at 10:29 the next alarm is 10:30 户外运动 in 1 minute; earlier ones are passed', () => {
    const alarms = defaultAlarms();
    expect(nextAlarm(alarms, '10:29')).toMatchObject({ alarm: { content: '户外运动' }, minutes: 1 });
    expect(alarms.map((a) => alarmState(a, '10:30'))).toEqual(['passed', 'passed', 'current', 'later', 'later', 'later']);
    expect(nextAlarm(alarms, '21:00')).toBeNull();
  });

  it('bells show added on time or content, remove only on both', () => {
    const alarms = defaultAlarms();
    const wake = { time: '07:30-08:00', content: '起床、洗漱、早餐' };
    expect([slotHasAlarm(wake, alarms), slotOwnsAlarm(wake, alarms)]).toEqual([true, false]);
    const sleep = { time: '21:00', content: '睡觉' };
    expect([slotHasAlarm(sleep, alarms), slotOwnsAlarm(sleep, alarms)]).toEqual([true, true]);
  });

  it('achieved goals go below open ones whatever the date', () => {
    const goals = [
      { date: '2026-09-03', name: 'c' },
      { date: '2026-09-01', name: 'a' },
      { date: '2026-09-02', name: 'b' },
    ];
    expect(sortGoals(goals, { '2026-09-01||a': { done: true } }).map((g) => g.name)).toEqual(['b', 'c', 'a']);
  });

  it.each([[80, '#10b981'], [79, '#f59e0b'], [60, '#f59e0b'], [59, '#ef4444']])('rate colour %s', (r, c) =>
    expect(rateColor(r)).toBe(c));

  it.each([
    ['2026-08-15', false, { kind: 'left', days: 10 }],
    ['2026-08-05', false, { kind: 'left', days: 0 }],
    // A missed deadline counts the days since, not "还有 0 天"; a reached one says so.
    ['2026-08-04', false, { kind: 'overdue', days: 1 }],
    ['2026-07-06', false, { kind: 'overdue', days: 30 }],
    ['2026-07-06', true, { kind: 'done' }],
    ['', false, { kind: 'left', days: 0 }],
  ])('a pinned goal due %j (reached: %s) on 2026-08-05 counts %j', (date, done, expected) => {
    expect(goalCountdown({ date, name: 'g' }, done, '2026-08-05')).toEqual(expected);
  });
});
