import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addAlarmFromSchedule, getAlarms, getMilestones, getSchedule, getTaskCheck, getTasks, milestoneIsDone,
  removeAlarmFromSchedule, resetTodayCheck, saveAlarms, saveMilestones, saveTaskCheck, taskStreakAndTotal,
  todayAlarms, toggleMilestoneDone, toggleMilestonePin, toggleTaskCheck, weekRateStats, defaultTasks, slotTimeLabel,
} from './schedule';
import { daysLeft, matchDay, weekdayCN, addDays } from './dates';
import { clearAllDataNow } from './reset';
import { memoryStore } from '../test/setup';

// 2026-08-05 is a Wednesday.
function pin(iso: string): void {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(iso));
}

afterEach(() => vi.useRealTimers());

describe('dates', () => {
  beforeEach(() => pin('2026-08-05T10:29:00'));

  it.each([
    ['工作日', '2026-08-08', false],
    ['工作日', '2026-08-10', true],
    ['节假日', '2026-08-09', true],
    ['节假日', '2026-08-07', false],
    ['', '2026-08-08', true],
    ['每天', '2026-08-08', true],
    ['周末', '2026-08-08', true],
  ])('matchDay(%s, %s) = %s', (rule, ds, expected) => expect(matchDay(rule, ds)).toBe(expected));

  it.each([
    ['2026-08-04', 0],
    ['2026-08-05', 0],
    ['2026-08-06', 1],
    ['2026-12-25', 142],
    ['', 0],
    ['2026-02-30', 0],
  ])('daysLeft(%s) = %s', (ds, n) => expect(daysLeft(ds)).toBe(n));

  it('weekday and month ends', () => {
    expect(weekdayCN()).toBe('周三');
    expect(weekdayCN('2026-08-10')).toBe('周一');
    expect(addDays('2026-03-01', -1)).toBe('2026-02-28');
    expect(addDays('2026-12-31', 1)).toBe('2027-01-01');
  });
});

describe('getters and defaults', () => {
  it('seed and write the defaults once, and keep a cleared list empty', () => {
    expect(getSchedule()).toHaveLength(12);
    expect(getTasks().map((t) => t.id)).toEqual(['hw', 'math', 'write', 'read', 'sport', 'screen']);
    expect(getAlarms()).toHaveLength(6);
    expect(getMilestones()).toHaveLength(3);
    expect(memoryStore().raw('mp_kind_tasks')).toContain('暑假作业');
    expect(getTaskCheck()).toEqual({});
    expect(memoryStore().raw('mp_kind_taskCheck')).toBeNull();
    clearAllDataNow();
    expect(getSchedule()).toEqual([]);
    expect(getTasks()).toEqual([]);
  });

  it('replace a damaged list with its default', () => {
    memoryStore().setItem('mp_kind_alarms', '{"data":"{oops"}');
    expect(getAlarms()).toHaveLength(6);
    expect(JSON.parse(JSON.parse(memoryStore().raw('mp_kind_alarms') as string).data)).toHaveLength(6);
  });
});

describe('check-ins, streaks and the week', () => {
  beforeEach(() => pin('2026-08-05T09:00:00'));

  it('streak runs up to yesterday until today is ticked; a missed day ends it', () => {
    saveTaskCheck({ '2026-08-03': { read: true }, '2026-08-04': { read: true }, '2026-08-01': { hw: true } });
    expect(taskStreakAndTotal(getTaskCheck(), 'read')).toEqual({ streak: 2, total: 2 });
    expect(taskStreakAndTotal(toggleTaskCheck('read', true), 'read')).toEqual({ streak: 3, total: 3 });
    expect(taskStreakAndTotal(getTaskCheck(), 'hw')).toEqual({ streak: 0, total: 1 });
  });

  it('a false member is no check-in for the task but makes a day with check-ins', () => {
    saveTaskCheck({ '2026-08-04': { read: false }, '2026-08-03': { hw: true } });
    expect(taskStreakAndTotal(getTaskCheck(), 'read')).toEqual({ streak: 0, total: 0 });
    expect(weekRateStats(getTaskCheck(), defaultTasks()).streak).toBe(2);
  });

  it('6 tasks, 4 done Monday and Tuesday, seen on Tuesday: 19 %, 2 days, Wednesday on is future', () => {
    pin('2026-08-04T12:00:00');
    const four = { hw: true, math: true, write: true, read: true };
    saveTaskCheck({ '2026-08-03': { ...four }, '2026-08-04': { ...four } });
    const s = weekRateStats(getTaskCheck(), getTasks());
    expect([s.rate, s.total, s.doneAll, s.days]).toEqual([19, 42, 8, 2]);
    expect(s.dayStats.map((d) => d.future)).toEqual([false, false, true, true, true, true, true]);
    expect(s.dayStats[0]).toMatchObject({ ds: '2026-08-03', wd: '一', dayNum: '8.3', done: 4, total: 6 });
  });

  it('on a Sunday the week began six days earlier; all done on Monday gives 14 %', () => {
    pin('2026-08-09T12:00:00');
    expect(weekRateStats({}, getTasks()).dayStats[0].ds).toBe('2026-08-03');
    pin('2026-08-03T12:00:00');
    const all = Object.fromEntries(getTasks().map((t) => [t.id, true]));
    expect(weekRateStats({ '2026-08-03': all }, getTasks()).rate).toBe(14);
  });

  it('unticking the only tick leaves an empty entry that is no check-in day; reset removes today', () => {
    toggleTaskCheck('hw', true);
    const map = toggleTaskCheck('hw', false);
    expect(map['2026-08-05']).toEqual({});
    expect(weekRateStats(map, getTasks()).days).toBe(0);
    toggleTaskCheck('hw', true);
    expect(resetTodayCheck()['2026-08-05']).toBeUndefined();
  });

  it('a ten-year map still answers (streak bounded by the entries)', () => {
    const map: Record<string, Record<string, boolean>> = {};
    for (let i = 1; i <= 3650; i++) map[addDays('2026-08-05', -i)] = { read: true };
    expect(taskStreakAndTotal(map, 'read')).toEqual({ streak: 3650, total: 3650 });
  });
});

describe('goals', () => {
  it('two goals with the same date and name pin and complete together', () => {
    saveMilestones([
      { date: '2026-09-01', name: 'A' },
      { date: '2026-09-01', name: 'A' },
      { date: '2026-09-02', name: 'B' },
    ]);
    const list = toggleMilestonePin({ date: '2026-09-01', name: 'A' });
    expect(list.map((g) => !!g.pinned)).toEqual([true, false, false]);
    const done = toggleMilestoneDone({ date: '2026-09-01', name: 'A' });
    expect(milestoneIsDone(done, list[1])).toBe(true);
    expect(done['2026-09-01||A']).toEqual({ done: true, date: '2026-09-01' });
    expect(milestoneIsDone(toggleMilestoneDone(list[1]), list[0])).toBe(false);
    expect(milestoneIsDone({ '2026-09-02||B': true }, list[2])).toBe(true);
    expect(getMilestones()[0].pinned).toBe(true);
  });
});

describe('alarms', () => {
  beforeEach(() => pin('2026-08-08T09:00:00')); // a Saturday

  it('today: enabled, repeat rules, sorted by time text', () => {
    saveAlarms([
      { time: '09:00', content: 'w', repeat: 'weekday' },
      { time: '08:00', content: 'e', repeat: 'weekend' },
      { time: '07:00', content: 'off', enabled: false },
      { time: '10:00', content: 'once', repeat: 'once' },
      { time: '06:00', content: 'odd', repeat: 'monthly' },
      { content: 'no time' } as never,
    ]);
    expect(todayAlarms().map((a) => a.content)).toEqual(['no time', 'odd', 'e', 'once']);
  });

  it('bells: an existing time blocks adding, removal needs time and content', () => {
    const wake = { time: '07:30-08:00', content: '起床、洗漱、早餐' };
    expect(addAlarmFromSchedule(wake)).toBe(false);
    expect(removeAlarmFromSchedule(wake)).toBe(false);
    const fruit = { time: '09:30-10:00', content: '休息、吃水果' };
    expect(addAlarmFromSchedule(fruit)).toBe(true);
    expect(getAlarms().at(-1)).toEqual({ time: '09:30', content: '休息、吃水果', enabled: true, repeat: 'daily' });
    expect(addAlarmFromSchedule(fruit)).toBe(false);
    expect(removeAlarmFromSchedule(fruit)).toBe(true);
    expect(getAlarms()).toHaveLength(6);
  });
});

describe('the day the page shows', () => {
  // The clock has just passed midnight into Monday; the page still shows Sunday until it redraws.
  beforeEach(() => pin('2026-08-10T00:00:00.400'));

  it('a tick lands on the day given, and streaks and the week are counted from it', () => {
    saveTaskCheck({ '2026-08-08': { read: true } });
    const map = toggleTaskCheck('read', true, '2026-08-09');
    expect(Object.keys(map).sort()).toEqual(['2026-08-08', '2026-08-09']);
    expect(taskStreakAndTotal(map, 'read', '2026-08-09')).toEqual({ streak: 2, total: 2 });
    const sunday = weekRateStats(map, [{ id: 'read', name: '阅读', target: '' }], '2026-08-09');
    expect([sunday.doneAll, sunday.days, sunday.dayStats[0].ds, sunday.dayStats[6].future]).toEqual([2, 2, '2026-08-03', false]);
    // Monday begins a new week.
    const monday = weekRateStats(map, [{ id: 'read', name: '阅读', target: '' }], '2026-08-10');
    expect([monday.doneAll, monday.days, monday.dayStats[0].ds, monday.streak]).toEqual([0, 0, '2026-08-10', 2]);
    expect(resetTodayCheck('2026-08-09')['2026-08-09']).toBeUndefined();
  });

  it("a day's alarms follow its weekday", () => {
    saveAlarms([{ time: '06:50', content: '起床啦', repeat: 'weekday' }]);
    expect(todayAlarms('2026-08-09')).toEqual([]);
    expect(todayAlarms('2026-08-10')).toHaveLength(1);
  });
});

describe('slot times', () => {
  it.each([
    ['21:00-07:00', '21:00-次日07:00'],
    ['21:00 - 06:30', '21:00-次日06:30'],
    ['08:00-08:00', '08:00-次日08:00'],
    ['08:00-09:00', '08:00-09:00'],
    ['21:00', '21:00'],
    ['', ''],
  ])('%j is shown as %j', (time, shown) => expect(slotTimeLabel(time)).toBe(shown));
});
