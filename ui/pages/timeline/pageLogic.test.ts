import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { tmLayout, type TmEvent } from '../../domain/timeline';
import { calendarTitle, createWidthTracker, dayPopup, placeEntries, stepMonth, toggleFilter } from './pageLogic';

const ev = (date: string, type: TmEvent['type'], title = '', sub = ''): TmEvent => ({ date, type, title, sub });

describe('calendar month', () => {
  it.each([
    [{ year: 2026, month0: 0 }, -1, { year: 2025, month0: 11 }, '2025年12月'],
    [{ year: 2026, month0: 11 }, 1, { year: 2027, month0: 0 }, '2027年1月'],
    [{ year: 2026, month0: 5 }, 1, { year: 2026, month0: 6 }, '2026年7月'],
    [{ year: 2026, month0: 5 }, -1, { year: 2026, month0: 4 }, '2026年5月'],
  ] as const)('%j stepped by %i is %j (%s)', (from, dir, to, title) => {
    expect(stepMonth(from, dir)).toEqual(to);
    expect(calendarTitle(stepMonth(from, dir))).toBe(title);
  });
});

describe('legend filter', () => {
  it.each([
    [null, 'task', 'task'],
    ['task', 'task', null],
    ['task', 'health', 'health'],
  ] as const)('set %s, click %s → %s', (current, clicked, next) => {
    expect(toggleFilter(current, clicked)).toBe(next);
  });
});

describe('day pop-up', () => {
  const events = [
    ev('2026-06-04', 'plan', '完成计划：跳绳'),
    ev('2026-06-03', 'task', '任务打卡 ×2', '阅读、口算'),
    ev('2026-06-03', 'health', '身高体重记录', '身高 120 cm · 体重 22 kg'),
    ev('2026-06-02', 'book', '读完《小说》'),
  ];

  it('lists the day\'s entries with their icons, in build order, under the count', () => {
    expect(dayPopup(events, '2026-06-03')).toEqual({
      date: '2026-06-03',
      heading: '2026-06-03 · 共 2 条',
      items: [
        { icon: '✅', title: '任务打卡 ×2', sub: '阅读、口算' },
        { icon: '📏', title: '身高体重记录', sub: '身高 120 cm · 体重 22 kg' },
      ],
      empty: '',
    });
  });

  it('a day without entries says so', () => {
    expect(dayPopup(events, '2026-06-05')).toEqual({ date: '2026-06-05', heading: '2026-06-05', items: [], empty: '这一天没有记录' });
  });
});

describe('entry placement', () => {
  it('with width 400 the cards are 164 wide, centred on their points and 14 below them', () => {
    const list = [ev('2026-01-01', 'enable'), ev('2026-02-01', 'task'), ev('2026-03-01', 'health')];
    const placed = placeEntries(tmLayout(list.length, 400), list);
    // Two columns of 181: centres at 19 + 90.5 and 19 + 271.5; the second row runs right to left.
    expect(placed.map((p) => [p.x, p.y, p.cardLeft, p.cardTop, p.cardWidth])).toEqual([
      [109.5, 74, 27.5, 88, 164],
      [290.5, 74, 208.5, 88, 164],
      [290.5, 290, 208.5, 304, 164],
    ]);
    expect(placed.map((p) => p.color)).toEqual(['#f59e0b', '#3da85b', '#2f9bd6']);
  });

  it('a wide view caps the card at 180', () => {
    // 436 − 38 = 398 → 2 columns of 199; 199 − 17 = 182 > 180.
    expect(placeEntries(tmLayout(1, 436), [ev('2026-01-01', 'task')])[0].cardWidth).toBe(180);
  });
});

describe('width tracker', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function tracker(widths: number[]) {
    const reads: number[] = [];
    const taken: number[] = [];
    let i = 0;
    const t = createWidthTracker(
      () => {
        const w = widths[Math.min(i++, widths.length - 1)];
        reads.push(w);
        return w;
      },
      (w) => taken.push(w),
    );
    return { t, reads, taken };
  }

  it('re-measures every 60 ms while the width is unknown', () => {
    const { t, reads, taken } = tracker([0, 0, 0, 640]);
    t.measureNow();
    expect(taken).toEqual([]);
    vi.advanceTimersByTime(119);
    expect(reads).toHaveLength(2);
    vi.advanceTimersByTime(61);
    expect(taken).toEqual([640]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('gives up after eight more tries, and a later change of size measures again', () => {
    const { t, reads, taken } = tracker([...Array(9).fill(0), 500]);
    t.measureNow();
    vi.advanceTimersByTime(10_000);
    expect(reads).toHaveLength(9);
    expect(taken).toEqual([]);
    t.sizeChanged();
    vi.advanceTimersByTime(119);
    expect(reads).toHaveLength(9);
    vi.advanceTimersByTime(1);
    expect(taken).toEqual([500]);
  });

  it('waits 120 ms after the last change and takes only widths more than 1 away', () => {
    const { t, reads, taken } = tracker([500, 501, 502.5, 501.5]);
    t.measureNow();
    for (let k = 0; k < 5; k++) {
      t.sizeChanged();
      vi.advanceTimersByTime(100);
    }
    expect(reads).toHaveLength(1);
    vi.advanceTimersByTime(20);
    expect(reads).toHaveLength(2); // 501: within 1 of 500
    t.sizeChanged();
    vi.advanceTimersByTime(120); // 502.5
    t.sizeChanged();
    vi.advanceTimersByTime(120); // 501.5: within 1 of 502.5
    expect(taken).toEqual([500, 502.5]);
  });

  it('stop cancels pending measurements', () => {
    const { t, reads } = tracker([0, 700]);
    t.measureNow();
    t.sizeChanged();
    t.stop();
    vi.advanceTimersByTime(1000);
    expect(reads).toHaveLength(1);
  });
});
