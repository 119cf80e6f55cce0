import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { saveKind } from '../core/store';
import {
  companionFmt, getCompanion, getCompanionHistory, growthSummary, isYesterday, saveCompanionHistory, saveHistory, starStr,
  type HistoryEntry,
} from './companion';

const midnight = (y: number, m: number, d: number) => new Date(y, m - 1, d).getTime();
const entry = (date: number, total: number): HistoryEntry => ({ date, start: 0, end: 0, total, distract: 0, score: 4, name: '', note: '' });

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe('getCompanion', () => {
  it.each([
    ['a running record without cursor', { start: 5, plan: [] }, null],
    ['a running record with a damaged plan', { start: 5, plan: 'x', cursor: {} }, null],
    ['a chosen companion that never ran', { role: '妈妈', plan: [] }, { role: '妈妈', plan: [] }],
    ['a text', 'hello', null],
  ])('%s', (_n, stored, expected) => {
    saveKind('companion', stored);
    expect(getCompanion()).toEqual(expected);
  });

  it('reads damaged history as empty', () => {
    memoryStore().setItem('mp_kind_companionHistory', '{"data":"{broken"}');
    expect(getCompanionHistory()).toEqual([]);
  });
});

describe('saveHistory', () => {
  it('keeps one entry per day, holding the later run', () => {
    vi.setSystemTime(new Date(2026, 2, 4, 20, 0));
    saveHistory({ plan: [{ subject: '数学', count: 2, done: 2 }], start: 1, end: 2, name: '妈妈', bookNote: '  读了书 ' });
    saveHistory({ plan: [{ subject: '数学', count: 4, done: 3 }, { subject: '语文', count: 1 } as never], start: 3, end: 4, distract: 2 });
    const list = getCompanionHistory();
    expect(list).toEqual([{ date: midnight(2026, 3, 4), start: 3, end: 4, total: 3, distract: 2, score: 4, name: '', note: '' }]);
    vi.setSystemTime(new Date(2026, 2, 5, 8, 0));
    saveHistory({ plan: [], score: 5 });
    expect(getCompanionHistory()).toHaveLength(2);
  });
});

describe('growthSummary', () => {
  it.each([
    ['today, yesterday and the day before', [0, 1, 2], 3],
    ['yesterday and the day before only', [1, 2], 0],
    ['today and two days ago', [0, 2], 1],
  ])('streak with %s', (_n, back, streak) => {
    vi.setSystemTime(new Date(2026, 2, 11, 12, 0));
    saveCompanionHistory(back.map((n) => entry(midnight(2026, 3, 11 - n), 1)));
    expect(growthSummary().streak).toBe(streak);
  });

  it('on a Sunday the week runs from the Monday six days earlier; on a Monday it is only today', () => {
    const list = [entry(midnight(2026, 3, 1), 100), entry(midnight(2026, 3, 2), 1), entry(midnight(2026, 3, 5), 2), entry(midnight(2026, 3, 8), 4)];
    saveCompanionHistory(list);
    vi.setSystemTime(new Date(2026, 2, 8, 22, 0));
    expect(growthSummary()).toEqual({ week: 7, month: 107, streak: 1 });
    vi.setSystemTime(new Date(2026, 2, 9, 9, 0));
    saveCompanionHistory([...list, entry(midnight(2026, 3, 9), 8)]);
    expect(growthSummary()).toEqual({ week: 8, month: 115, streak: 2 });
  });

  it('skips damaged entries', () => {
    vi.setSystemTime(new Date(2026, 2, 8, 22, 0));
    saveCompanionHistory([null, { date: 'x' }, { date: midnight(2026, 3, 8), total: 'y' }, entry(midnight(2026, 3, 8), 2)] as never);
    expect(growthSummary()).toEqual({ week: 2, month: 2, streak: 1 });
  });
});

describe('formatting', () => {
  it.each([
    [5, '★★★★★ 5/5'],
    [3, '★★★☆☆ 3/5'],
    [null, '★★★★☆ 4/5'],
    [0, '★★★★☆ 4/5'],
  ])('starStr(%j) = %s', (s, t) => expect(starStr(s)).toBe(t));

  it.each([
    [1500, '25:00'],
    [299, '04:59'],
    [6000, '100:00'],
    [61, '01:01'],
    [-3, '00:00'],
    ['x', '00:00'],
  ])('companionFmt(%j) = %s', (s, t) => expect(companionFmt(s)).toBe(t));

  it('isYesterday', () => {
    vi.setSystemTime(new Date(2026, 0, 1, 0, 30));
    expect(isYesterday(new Date(2025, 11, 31, 23, 59).getTime())).toBe(true);
    expect(isYesterday(new Date(2026, 0, 1, 0, 1).getTime())).toBe(false);
    expect(isYesterday(0)).toBe(false);
    expect(isYesterday(null)).toBe(false);
  });
});
