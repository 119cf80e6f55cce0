import { describe, expect, it } from 'vitest';
import type { Alarm } from '../../domain/schedule';
import { removeAt } from './context';
import { toLayerSpace } from '../../shell/layerSpace';
import {
  END_EQUALS_START, ICONS, START_MISSING,
  alarmRows, amountFromText, amountText, clearFieldAt, dayEmoji, dragMoves, modeLabel, moveItem, nextDay, nextMode,
  nextRepeat, pickedTime, placePanel, positionsHolding, repeatEmoji, rowsInOrder, scheduleSummary, splitSlotTime,
  settleName, totalFromText, uid,
} from './pageLogic';

const pcts = (items: unknown) => Object.fromEntries(scheduleSummary(items).map((s) => [s.name, s.pct]));

describe('schedule summary', () => {
  it.each([
    // 21:00-06:30 runs past midnight: 570 of 630 minutes.
    ['an overnight rest and an hour of study', [
      { time: '21:00-06:30', type: '休息' }, { time: '08:00-09:00', type: '学习' },
    ], { 学习: 10, 运动: 0, 娱乐: 0, 休息: 90 }],
    ['points in time and empty times count for nothing', [
      { time: '08:00', type: '学习' }, { time: '', type: '运动' }, { type: '娱乐' },
    ], { 学习: 0, 运动: 0, 娱乐: 0, 休息: 0 }],
    // 29 of 200 minutes is 14.5 % and 171 of 200 is 85.5 %: both halves go up.
    ['halves go up', [
      { time: '08:00-08:29', type: '学习' }, { time: '09:00-11:51', type: '运动' },
    ], { 学习: 15, 运动: 86, 娱乐: 0, 休息: 0 }],
    ['an empty or missing category counts as rest; others count towards the whole only', [
      { time: '09:00-10:00', type: '' }, { time: '10:00-11:00' }, { time: '11:00-13:00', type: '其他' },
    ], { 学习: 0, 运动: 0, 娱乐: 0, 休息: 50 }],
  ])('%s', (_name, items, expected) => {
    expect(pcts(items)).toEqual(expected);
  });

  it('keeps the category order and colours', () => {
    expect(scheduleSummary([]).map((s) => [s.name, s.color])).toEqual([
      ['学习', '#3b82f6'], ['运动', '#10b981'], ['娱乐', '#06b6d4'], ['休息', '#a78bfa'],
    ]);
  });
});

describe('alarm rows', () => {
  const stored: Alarm[] = [
    { time: '08:00', content: 'a' },
    { time: '', content: 'b' },
    { time: '07:00', content: 'c' },
  ];

  it('are shown by time text, no time first, and each row names its stored alarm', () => {
    const rows = alarmRows(stored);
    expect(rows.map((r) => r.alarm.content)).toEqual(['b', 'c', 'a']);
    expect(rows.map((r) => r.index)).toEqual([1, 2, 0]);
    // Deleting the row shown first deletes the stored second alarm.
    expect(removeAt(stored, rows[0].index).map((a) => a.content)).toEqual(['a', 'c']);
  });

  it('equal times keep their stored order; a missing time or a broken entry sorts first', () => {
    const list = [{ time: '09:00', content: 'x' }, { content: 'no time' }, null, { time: '09:00', content: 'y' }] as Alarm[];
    expect(alarmRows(list).map((r) => r.index)).toEqual([1, 2, 0, 3]);
  });

  it('a held order drops rows that went away', () => {
    expect(rowsInOrder(stored, [2, 5, 0, -1]).map((r) => r.index)).toEqual([2, 0]);
  });
});

describe('amounts', () => {
  const PAGES = { 页: 1 };
  it.each([
    ['', 0], ['   ', 0], ['12', 12], [' 7 ', 7], ['1.5', 1.5], ['1.', 1], ['.5', 0.5], ['0', 0],
    // As parents type them: full-width digits, a decimal comma, the field's own unit.
    ['１２', 12], ['１２页', 12], ['30 页', 30], ['1,5', 1.5],
    // Not numbers, or not this field's: refused, so nothing is stored.
    ['12a', null], ['-3', null], ['1e3', null], ['0x10', null], ['Infinity', null], ['1.2.3', null], ['12分钟', null],
  ])('typed %j is stored as %j', (typed, stored) => {
    expect(amountFromText(typed, PAGES)).toBe(stored);
  });

  it.each([
    [0, ''], [12, '12'], [1.5, '1.5'], [-200, '200'], ['5', '5'], ['abc', ''], [null, ''], [undefined, ''], [NaN, ''],
  ])('stored %j is shown as %j', (stored, shown) => {
    expect(amountText(stored)).toBe(shown);
  });

  it('a total edited on a plan finished by reaching its target keeps it finished', () => {
    expect(totalFromText('300', -200)).toBe(-300);
    expect(totalFromText('300', 200)).toBe(300);
    expect(totalFromText('', -200)).toBe(0);
    expect(totalFromText('12a', -200)).toBeNull();
  });
});

describe('time picker', () => {
  it.each([
    ['09:00', '09:00', { refuse: END_EQUALS_START }],
    // An end before the start is the next morning.
    ['09:00', '08:59', { time: '09:00-08:59' }],
    ['21:00', '07:00', { time: '21:00-07:00' }],
    ['09:00', '', { time: '09:00' }],
    ['09:00', '10:30', { time: '09:00-10:30' }],
    ['', '', { time: '' }],
    ['', '10:00', { refuse: START_MISSING }],
  ])('%j to %j gives %j', (start, end, result) => {
    expect(pickedTime(start, end)).toEqual(result);
  });

  it.each([
    ['07:30-08:00', '07:30', '08:00'],
    [' 21:00 ', '21:00', ''],
    ['21:00 - 06:30', '21:00', '06:30'],
    ['', '', ''],
    [undefined, '', ''],
  ])('slot time %j prefills %j and %j', (time, start, end) => {
    expect(splitSlotTime(time)).toEqual({ start, end });
  });
});

describe('cycles', () => {
  it.each([
    // A slot without a day counts as every day, so its first tap sets working days.
    [nextDay, undefined, '工作日'], [nextDay, '工作日', '节假日'], [nextDay, '节假日', '每天'], [nextDay, '周末', '工作日'],
    [nextRepeat, undefined, 'weekday'], [nextRepeat, 'weekend', 'once'], [nextRepeat, 'once', 'daily'],
    [nextMode, 'pages', 'chapters'], [nextMode, 'time', 'pages'], [nextMode, 'audio', 'chapters'],
  ] as const)('%o after %j is %j', (next, from, to) => {
    expect(next(from)).toBe(to);
  });

  it('shows the emoji or label, unknown values as the fallback', () => {
    expect([dayEmoji(undefined), dayEmoji('工作日'), dayEmoji('节假日')]).toEqual(['📅', '💼', '🎉']);
    expect(['daily', 'weekday', 'weekend', 'once', 'x'].map(repeatEmoji)).toEqual(['📅', '💼', '🎉', '1️⃣', '📅']);
    expect(['pages', 'chapters', 'time', 'audio'].map(modeLabel)).toEqual(['页', '章回', '分钟', '页']);
  });
});

it('the icon set holds forty distinct icons, 起床 first and 视频 last', () => {
  expect(ICONS).toHaveLength(40);
  expect(new Set(ICONS.map(([e]) => e)).size).toBe(40);
  expect(ICONS[0]).toEqual(['🌅', '起床']);
  expect(ICONS[39]).toEqual(['🎥', '视频']);
});

it('a new identifier is the time in base 36 and four random base-36 characters', () => {
  expect(uid(36 ** 3, () => 35 / 36)).toBe('1000zzzz');
  expect(uid(0, () => 0)).toBe('00000');
  expect(uid()).toMatch(/^[0-9a-z]{12,}$/);
});

describe('drag', () => {
  // Rows 40 px high with the 8 px gap: a step of 48, a swap past 24.
  it.each([
    ['a little down: nothing', 1, 100, 124, { index: 1, startY: 100 }],
    ['past half a step down: one place', 1, 100, 125, { index: 2, startY: 148 }],
    ['a long way down in one move: to the last row and no further', 1, 100, 300, { index: 3, startY: 196 }],
    ['up past half a step', 1, 100, 75, { index: 0, startY: 52 }],
    ['the first row cannot go up', 0, 100, 0, { index: 0, startY: 100 }],
    ['the last row cannot go down', 3, 100, 500, { index: 3, startY: 100 }],
  ])('%s', (_name, index, startY, y, expected) => {
    expect(dragMoves(index, 4, startY, y, 48)).toEqual(expected);
  });

  it('moves an item in a copy', () => {
    const list = ['a', 'b', 'c', 'd'];
    expect(moveItem(list, 1, 3)).toEqual(['a', 'c', 'd', 'b']);
    expect(moveItem(list, 3, 0)).toEqual(['d', 'a', 'b', 'c']);
    expect(moveItem(list, 1, 9)).toEqual(list);
    expect(list).toEqual(['a', 'b', 'c', 'd']);
  });
});

describe('picker placement', () => {
  const button = (left: number, top: number) => ({ left, top, right: left + 40, bottom: top + 34 });
  const icon = { width: 320, height: 340 };
  it.each([
    ['6 px below, left-aligned', button(100, 100), { width: 1000, height: 800 }, { left: 100, top: 140 }],
    ['moved left off the right edge', button(900, 100), { width: 1000, height: 800 }, { left: 672, top: 140 }],
    ['never closer than 8 px to the left', button(100, 100), { width: 300, height: 800 }, { left: 8, top: 140 }],
    ['above the button near the bottom', button(100, 666), { width: 1000, height: 800 }, { left: 100, top: 320 }],
    ['not above 8 px from the top', button(100, 100), { width: 1000, height: 400 }, { left: 100, top: 8 }],
  ])('%s', (_name, btn, win, expected) => {
    expect(placePanel(btn, win, icon)).toEqual(expected);
  });

  it('the time picker is placed by its own size', () => {
    expect(placePanel(button(900, 600), { width: 1000, height: 800 }, { width: 230, height: 140 })).toEqual({ left: 762, top: 640 });
    expect(placePanel(button(900, 640), { width: 1000, height: 800 }, { width: 230, height: 140 })).toEqual({ left: 762, top: 494 });
  });

  it('measures buttons in the space the panel is drawn in', () => {
    // Zoomed by 1.2: the full-window layer is 1000 of its own pixels wide and 1200 window pixels.
    const zoomed = toLayerSpace({ left: 120, top: 240, right: 168, bottom: 288 }, { left: 0, top: 0, right: 1200, bottom: 960 }, { width: 1000, height: 800 });
    expect(zoomed).toEqual({ left: 100, top: 200, right: 140, bottom: 240 });
    // Unzoomed, the same figures come back; an offset layer is taken away.
    expect(toLayerSpace({ left: 120, top: 240, right: 168, bottom: 288 }, { left: 20, top: 40, right: 1020, bottom: 840 }, { width: 1000, height: 800 }))
      .toEqual({ left: 100, top: 200, right: 148, bottom: 248 });
  });
});

describe('text check clearing', () => {
  it('empties the field only where it still holds the flagged text, in a copy', () => {
    const list = [{ name: 'ok' }, null, { name: 'bad' }, { name: 'bad more' }, { name: 'bad', target: 't' }];
    const at = positionsHolding(list, 'name', 'bad');
    expect(at).toEqual([2, 4]);
    const copy = clearFieldAt(list, 'name', at);
    expect(copy).toEqual([{ name: 'ok' }, null, { name: '' }, { name: 'bad more' }, { name: '', target: 't' }]);
    expect(list[2]).toEqual({ name: 'bad' });
    expect(copy[0]).toBe(list[0]);
  });
});

describe('names', () => {
  it.each([
    ['  口算 ', '', { name: '口算', refused: false }],
    ['跳 绳', '跳绳', { name: '跳 绳', refused: false }],
    // Blank: refused, and the name held on entry comes back (none for a new row).
    ['   ', '口算', { name: '口算', refused: true }],
    ['', ' 阅读 ', { name: '阅读', refused: true }],
    ['\u3000', '', { name: '', refused: true }],
    [undefined, undefined, { name: '', refused: true }],
  ])('%j left after %j keeps %j', (typed, before, result) => {
    expect(settleName(typed, before)).toEqual(result);
  });
});
