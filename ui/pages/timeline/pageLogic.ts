// Pure helpers of the time machine: the calendar's month, the day pop-up, where each entry stands on the
// winding path, and the width tracker that keeps the path fitted to the card.
import { tmCategory, type TmEvent, type TmLayout, type TmType } from '../../domain/timeline';

export const WEEK_HEADER = ['一', '二', '三', '四', '五', '六', '日'] as const;

export interface YearMonth {
  year: number;
  /** 0 = January. */
  month0: number;
}

export function monthOf(d: Date): YearMonth {
  return { year: d.getFullYear(), month0: d.getMonth() };
}

/** One month on or back, wrapping the year. */
export function stepMonth(ym: YearMonth, dir: -1 | 1): YearMonth {
  const m = ym.month0 + dir;
  return { year: ym.year + Math.floor(m / 12), month0: ((m % 12) + 12) % 12 };
}

export function calendarTitle(ym: YearMonth): string {
  return `${ym.year}年${ym.month0 + 1}月`;
}

/** A legend chip sets its category, or clears the filter when it was the one set. */
export function toggleFilter(current: TmType | null, type: TmType): TmType | null {
  return current === type ? null : type;
}

export interface PopupItem {
  icon: string;
  title: string;
  sub: string;
}

export interface DayPopup {
  date: string;
  /** "YYYY-MM-DD · 共 n 条"; the bare date when the day has nothing. */
  heading: string;
  items: PopupItem[];
  /** The no-record text, or empty when there are entries. */
  empty: string;
}

/** Every entry of the day, whatever the legend shows, in the order they were built. */
export function dayPopup(events: readonly TmEvent[], date: string): DayPopup {
  const items = events
    .filter((e) => e.date === date)
    .map((e) => ({ icon: tmCategory(e.type).icon, title: e.title, sub: e.sub }));
  return items.length > 0
    ? { date, heading: `${date} · 共 ${items.length} 条`, items, empty: '' }
    : { date, heading: date, items, empty: '这一天没有记录' };
}

/** Sizes of an entry's pieces around its point on the path. */
export const ENTRY_GEOMETRY = { dot: 14, connector: 7, cardGap: 14 } as const;

export interface PlacedEntry {
  key: string;
  event: TmEvent;
  icon: string;
  color: string;
  x: number;
  y: number;
  cardLeft: number;
  cardTop: number;
  cardWidth: number;
}

/** Entry i stands at position i: its dot on the point, the card centred below it. */
export function placeEntries(layout: TmLayout, visible: readonly TmEvent[]): PlacedEntry[] {
  const w = layout.cardWidth;
  return visible.slice(0, Math.max(0, layout.points.length - 2)).map((event, i) => {
    const p = layout.points[i];
    const cat = tmCategory(event.type);
    return {
      key: `${i}:${event.date}:${event.type}`,
      event,
      icon: cat.icon,
      color: cat.color,
      x: p.x,
      y: p.y,
      cardLeft: p.x - w / 2,
      cardTop: p.y + ENTRY_GEOMETRY.cardGap,
      cardWidth: w,
    };
  });
}

/** How the width tracker waits: re-tries while the width is unknown, and lets size changes settle. */
export const MEASURE = { retryMs: 60, maxRetries: 8, settleMs: 120, minChange: 1 } as const;

export interface WidthTracker {
  /** Measure now (the page is shown); while nothing can be measured, try again every 60 ms, 8 times at most. */
  measureNow(): void;
  /** The window, the viewport or the card body changed size: measure once things have settled. */
  sizeChanged(): void;
  /** Stop every pending timer (the page is hidden or closed). */
  stop(): void;
}

/**
 * `read` answers the current width (0 or less when it cannot be measured); `onWidth` hears every width that is
 * taken. A width is taken only when it differs from the last one by more than 1, so a half-pixel wobble does
 * not lay the whole path out again.
 */
export function createWidthTracker(read: () => number, onWidth: (w: number) => void): WidthTracker {
  let last = 0;
  let retryTimer: ReturnType<typeof setTimeout> | undefined;
  let settleTimer: ReturnType<typeof setTimeout> | undefined;

  function take(): boolean {
    const w = read();
    if (!(Number.isFinite(w) && w > 0)) return false;
    if (last === 0 || Math.abs(w - last) > MEASURE.minChange) {
      last = w;
      onWidth(w);
    }
    return true;
  }

  function tryWithRetries(): void {
    clearTimeout(retryTimer);
    retryTimer = undefined;
    if (take()) return;
    let tries = 0;
    const again = (): void => {
      tries++;
      retryTimer = undefined;
      if (take() || tries >= MEASURE.maxRetries) return;
      retryTimer = setTimeout(again, MEASURE.retryMs);
    };
    retryTimer = setTimeout(again, MEASURE.retryMs);
  }

  return {
    measureNow: tryWithRetries,
    sizeChanged() {
      clearTimeout(settleTimer);
      settleTimer = setTimeout(() => {
        settleTimer = undefined;
        tryWithRetries();
      }, MEASURE.settleMs);
    },
    stop() {
      clearTimeout(retryTimer);
      clearTimeout(settleTimer);
      retryTimer = undefined;
      settleTimer = undefined;
    },
  };
}
