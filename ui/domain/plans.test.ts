import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  addReadingLog, bookProgress, deletePlanLogAt, deleteReadingLogAt, getPlanLogs, getReadingLogs, getReadingPlans, markBookDone,
  planProgressOf, saveReadingLogs, saveReadingPlans, savePlanLogs, unmarkBookDone, type ReadingLog, type ReadingPlan,
} from './plans';

const log = (date: string, amount: unknown): ReadingLog => ({ bookId: 'b', date, amount: amount as number });
const plan = (extra: Partial<ReadingPlan> = {}): ReadingPlan => ({ id: 'b', name: '书', mode: 'pages', total: 200, startDate: '', ...extra });

function progress() {
  const plans = getReadingPlans();
  return bookProgress(plans[0], plans, getReadingLogs());
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 4, 20, 10, 0));
});
afterEach(() => vi.useRealTimers());

describe('progress and automatic completion', () => {
  it('completes on reaching the target: the first call reports done without a date, the next with it', () => {
    saveReadingPlans([plan()]);
    saveReadingLogs([log('2026-05-03', 120), log('2026-05-01', 80)]);
    expect(progress()).toEqual({ read: 200, total: 200, pct: 100, done: true, startDate: '2026-05-01', finishDate: '', days: 0 });
    expect(getReadingPlans()[0]).toMatchObject({ total: -200, finishDate: '2026-05-03' });
    expect(progress()).toMatchObject({ done: true, finishDate: '2026-05-03', days: 3 });
  });

  it('stays finished when its logs are deleted, and undo brings it back to running', () => {
    saveReadingPlans([plan()]);
    saveReadingLogs([log('2026-05-03', 200)]);
    progress();
    saveReadingLogs([]);
    expect(progress()).toMatchObject({ read: 0, pct: 0, done: true, total: 200 });
    unmarkBookDone('b');
    expect(getReadingPlans()[0]).toMatchObject({ total: 200, finishDate: '' });
    expect(progress().done).toBe(false);
  });

  it('after undo, logs that still reach the target complete it again', () => {
    saveReadingPlans([plan()]);
    saveReadingLogs([log('2026-05-03', 250)]);
    progress();
    unmarkBookDone('b');
    expect(progress().done).toBe(true);
    expect(getReadingPlans()[0].total).toBe(-200);
  });

  it.each([
    ['2026-05-01', '2026-05-01', 1],
    ['2026-05-01', '2026-05-10', 10],
    ['2026-03-01', '2026-04-01', 32],
  ])('from %s to %s takes %i days', (startDate, finishDate, days) => {
    saveReadingPlans([plan({ startDate, finishDate })]);
    expect(progress().days).toBe(days);
  });

  it.each([
    ['a text amount counts', [log('2026-05-01', '5')], 5],
    ['junk amounts count 0', [log('2026-05-01', 'x'), log('2026-05-01', null), null, log('2026-05-01', 1)], 1],
  ])('%s', (_n, logs, read) => {
    saveReadingPlans([plan()]);
    saveReadingLogs(logs as ReadingLog[]);
    expect(progress().read).toBe(read);
  });

  it('a plan without a numeric total never completes by itself', () => {
    saveReadingPlans([plan({ total: 'x' as never })]);
    saveReadingLogs([log('2026-05-01', 999)]);
    expect(progress()).toMatchObject({ done: false, pct: 0, total: 0 });
  });

  it('marking by hand finishes today with the percentage unchanged', () => {
    saveReadingPlans([plan()]);
    saveReadingLogs([log('2026-05-01', 50)]);
    expect(markBookDone('b')).toBe(true);
    expect(markBookDone('nope')).toBe(false);
    expect(progress()).toMatchObject({ done: true, pct: 25, finishDate: '2026-05-20', days: 20 });
  });

  it('universal plans match their logs by planId', () => {
    const plans = [{ id: 'p', name: '跳绳', unit: '个', total: 300 }];
    const p = planProgressOf(plans[0], plans, [{ planId: 'p', date: '2026-05-02', amount: 100 }, { planId: 'q', date: '2026-05-02', amount: 999 }]);
    expect(p).toMatchObject({ read: 100, pct: 33, done: false, startDate: '2026-05-02' });
  });
});

describe('logs', () => {
  it('adds with today as the default date and refuses non-positive amounts', () => {
    expect(addReadingLog('b', '', 12)).toBe(true);
    expect(addReadingLog('b', '2026-05-01', 0)).toBe(false);
    expect(getReadingLogs()).toEqual([{ bookId: 'b', date: '2026-05-20', amount: 12 }]);
  });

  it('deletes by the shown position: newest first, equal dates in stored order', () => {
    savePlanLogs([
      { planId: 'p', date: '2026-05-01', amount: 1 },
      { planId: 'p', date: '2026-05-03', amount: 2 },
      { planId: 'p', date: '2026-05-03', amount: 3 },
      { planId: 'p', date: '2026-05-02', amount: 4 },
    ]);
    expect(deletePlanLogAt(1)).toBe(true);
    expect(getPlanLogs().map((l) => l.amount)).toEqual([1, 2, 4]);
    expect(deletePlanLogAt(3)).toBe(false);
    expect(deletePlanLogAt(-1)).toBe(false);
    expect(deleteReadingLogAt(0)).toBe(false);
  });
});
