import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  deleteReadingLogAt, getReadingLogs, getReadingPlans, savePlanLogs, savePlans, saveReadingLogs, saveReadingPlans, unmarkBookDone,
} from '../../domain/plans';
import { PLAN, READING } from './kinds';
import { csvFileName, csvText, effectiveId, parseAmount, stepAmount } from './pageLogic';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 4, 20, 10, 0));
});
afterEach(() => vi.useRealTimers());

describe('amount field', () => {
  it.each([
    ['25页', '页', 25],
    ['２５ 页', '页', 25],
    ['2章', '章回', 2],
    ['3次', '', 3],
    ['1', '页', 1],
    ['99999', '页', 99999],
    [' 12', '页', 12],
    // Not a whole number of this plan's unit: refused, never cut to its leading digits.
    ['12.9', '页', null],
    ['1e3', '页', null],
    ['25abc', '页', null],
    ['25分钟', '页', null],
    ['0', '页', null],
    ['100000', '页', null],
    ['', '页', null],
    ['页25', '页', null],
    ['-3', '页', null],
  ])('%j with the unit %j reads as %j', (text, unit, expected) => {
    expect(parseAmount(text, unit)).toBe(expected);
  });

  it.each([
    ['', 1, '1'],
    ['', -1, '1'],
    ['5', -1, '4'],
    ['1', -1, '1'],
    ['99999', 1, '99999'],
    ['25页', 1, '26'],
    ['-7', 1, '1'],
  ] as const)('step %j by %i gives %j', (text, delta, expected) => {
    expect(stepAmount(text, delta, '页')).toBe(expected);
  });
});

describe('effective plan', () => {
  const running = [{ id: 'a' }, { id: 'b' }];
  it.each([
    ['the selected one while it runs', 'b', running, 'b'],
    ['the first running one when the selection has finished', 'gone', running, 'a'],
    ['the first running one without a selection', null, running, 'a'],
    ['none without running plans', 'a', [], null],
  ] as const)('%s', (_n, selected, list, expected) => {
    expect(effectiveId(selected, list)).toBe(expected);
  });
});

describe('what the cards show', () => {
  it('a book whose logs reach the target is finished at once, with the date of its last log', () => {
    saveReadingPlans([
      { id: 'b1', name: '西游记', mode: 'pages', daily: 20, total: 200, startDate: '' },
      { id: 'b2', name: '三国演义', mode: 'chapters', total: 120, startDate: '2026-05-01' },
    ]);
    saveReadingLogs([
      { bookId: 'b1', date: '2026-05-03', amount: 120 },
      { bookId: 'b2', date: '2026-05-04', amount: 30 },
      { bookId: 'b1', date: '2026-05-12', amount: 80 },
    ]);
    const view = READING.view();
    expect(view.finished).toEqual([{ id: 'b1', name: '西游记', start: '2026-05-03', finish: '2026-05-12', days: 10 }]);
    expect(getReadingPlans()[0]).toMatchObject({ total: -200, finishDate: '2026-05-12' });
    expect(view.running).toEqual([
      {
        id: 'b2',
        name: '三国演义',
        unit: '章回',
        meta: '30 / 120 章回（25%）',
        pct: 25,
        line: '每日目标 -章回 · 总目标 120章回',
        hint: '计量单位：章回 · 每日目标 -章回 · 总目标 120章回',
      },
    ]);
  });

  it('undoing a book whose logs still reach the target leaves it finished, undoing one that falls short runs it again', () => {
    saveReadingPlans([
      { id: 'full', name: '甲', mode: 'pages', total: -50, startDate: '2026-05-01', finishDate: '2026-05-02' },
      { id: 'short', name: '乙', mode: 'pages', total: -50, startDate: '2026-05-01', finishDate: '2026-05-02' },
    ]);
    saveReadingLogs([{ bookId: 'full', date: '2026-05-06', amount: 60 }, { bookId: 'short', date: '2026-05-06', amount: 10 }]);
    unmarkBookDone('full');
    unmarkBookDone('short');
    const view = READING.view();
    expect(view.finished).toEqual([{ id: 'full', name: '甲', start: '2026-05-01', finish: '2026-05-06', days: 6 }]);
    expect(view.running.map((t) => [t.id, t.meta])).toEqual([['short', '10 / 50 页（20%）']]);
  });

  it('a universal plan without a unit says so in the hint and uses "总量"', () => {
    savePlans([{ id: 'p', name: '跳绳', unit: '  ', daily: 50, total: 300, startDate: '' }]);
    savePlanLogs([{ planId: 'p', date: '2026-05-02', amount: 100 }]);
    const [tile] = PLAN.view().running;
    expect(tile.meta).toBe('100 / 300 （33%）');
    expect(tile.line).toBe('每日目标 50 · 总量 300');
    expect(tile.hint).toBe('计量单位：（未设单位） · 每日目标 50 · 总量 300');
  });

  it('lists logs newest first with equal dates in stored order, deleted plans by their id', () => {
    saveReadingPlans([{ id: 'b1', name: '西游记', mode: 'time', total: 999 }]);
    saveReadingLogs([
      { bookId: 'b1', date: '2026-05-01', amount: 1 },
      { bookId: 'b1', date: '2026-05-03', amount: 2 },
      { bookId: 'gone', date: '2026-05-03', amount: 3 },
      { bookId: 'b1', date: '2026-05-02', amount: '4' as unknown as number },
    ]);
    const rows = READING.view().rows.map((r) => [r.index, r.shortDate, r.name, `+${r.amount}${r.unit}`]);
    expect(rows).toEqual([
      [0, '05-03', '西游记', '+2分钟'],
      [1, '05-03', '未知书(gone)', '+3'],
      [2, '05-02', '西游记', '+4分钟'],
      [3, '05-01', '西游记', '+1分钟'],
    ]);
    // The second row shown is the second-newest entry, although it shares its date with the first.
    expect(deleteReadingLogAt(1)).toBe(true);
    expect(getReadingLogs().map((l) => l.amount)).toEqual([1, 2, '4']);
  });
});

describe('CSV export', () => {
  it('is the exact text: byte-order mark, every cell quoted with quotes doubled, LF between rows only', () => {
    saveReadingPlans([{ id: 'b1', name: '他说"好",然后\n走了', mode: 'pages', total: 999 }]);
    saveReadingLogs([
      { bookId: 'b1', date: '2026-05-01', amount: 12 },
      { bookId: 'x"y', date: '2026-05-02', amount: undefined as unknown as number },
      { bookId: 'b1', date: '', amount: 3 },
    ]);
    const text = csvText(READING.texts.csvHeader, READING.view().rows);
    expect(text).toBe(
      '\uFEFF"日期","书名","计量","当日进度"\n' +
        '"2026-05-02","未知书(x""y)","","0"\n' +
        '"2026-05-01","他说""好"",然后\n走了","页","12"\n' +
        '"","他说""好"",然后\n走了","页","3"',
    );
    const bytes = new TextEncoder().encode(text);
    expect([...bytes.slice(0, 4)]).toEqual([0xef, 0xbb, 0xbf, 0x22]);
    expect(bytes[bytes.length - 1]).toBe(0x22);
  });

  it('universal plans have their own header and file name', () => {
    savePlans([{ id: 'p', name: '钢琴', unit: '首', total: 50 }]);
    savePlanLogs([{ planId: 'p', date: '2026-05-02', amount: 2 }]);
    expect(csvText(PLAN.texts.csvHeader, PLAN.view().rows)).toBe('\uFEFF"日期","计划名","计量","当日进度"\n"2026-05-02","钢琴","首","2"');
    expect(csvFileName(PLAN.texts.csvPrefix, new Date(2026, 0, 5, 23, 59))).toBe('万能计划记录_20260105.csv');
    expect(csvFileName(READING.texts.csvPrefix, new Date(2026, 11, 31))).toBe('阅读记录_20261231.csv');
  });
});
