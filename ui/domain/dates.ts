// Local calendar dates as YYYY-MM-DD text; all "today" values come from the platform clock.

const DAY_MS = 86_400_000;

export function pad2(n: number): string {
  return n < 10 ? '0' + n : String(n);
}

export function dateStr(d: Date): string {
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())}`;
}

export function todayStr(): string {
  return dateStr(new Date());
}

/** Parses YYYY-MM-DD as local midnight; null for anything else (including impossible dates). */
export function parseDate(s: unknown): Date | null {
  if (typeof s !== 'string') return null;
  const m = /^(\d{4})-(\d{2})-(\d{2})$/.exec(s.trim());
  if (!m) return null;
  const y = Number(m[1]);
  const mo = Number(m[2]);
  const d = Number(m[3]);
  const date = new Date(y, mo - 1, d);
  if (date.getFullYear() !== y || date.getMonth() !== mo - 1 || date.getDate() !== d) return null;
  return date;
}

/** The date n days after the given date string (n may be negative), across DST changes. */
export function addDays(ds: string, n: number): string {
  const d = parseDate(ds) ?? new Date();
  return dateStr(new Date(d.getFullYear(), d.getMonth(), d.getDate() + n));
}

/** today − n as a date string. */
export function daysAgo(n: number): string {
  const t = new Date();
  return dateStr(new Date(t.getFullYear(), t.getMonth(), t.getDate() - n));
}

const WEEKDAY_CN = ['周日', '周一', '周二', '周三', '周四', '周五', '周六'];

/** The weekday name of the date (today by default): "周日" … "周六". */
export function weekdayCN(ds: string = todayStr()): string {
  return WEEKDAY_CN[(parseDate(ds) ?? new Date()).getDay()];
}

/** Whole calendar days from a to b (b − a), counted on local midnights so DST never skews it. */
export function dayDiff(a: Date, b: Date): number {
  const ua = Date.UTC(a.getFullYear(), a.getMonth(), a.getDate());
  const ub = Date.UTC(b.getFullYear(), b.getMonth(), b.getDate());
  return Math.round((ub - ua) / DAY_MS);
}

export function isWorkingDay(d: Date): boolean {
  const wd = d.getDay();
  return wd >= 1 && wd <= 5;
}

/** Whether a schedule item with this day rule applies on the date. */
export function matchDay(dayRule: unknown, ds: string): boolean {
  const rule = typeof dayRule === 'string' ? dayRule : '';
  if (rule === '工作日' || rule === '节假日') {
    const d = parseDate(ds);
    if (!d) return true;
    return rule === '工作日' ? isWorkingDay(d) : !isWorkingDay(d);
  }
  return true;
}

/** Whole days from today to the date, never below 0; 0 for an empty or unreadable date. */
export function daysLeft(ds: unknown, today: string = todayStr()): number {
  const diff = daysFrom(today, ds);
  return diff !== null && diff > 0 ? diff : 0;
}

/** Signed whole days from the day `from` to the date (negative once it has passed); null when unreadable. */
export function daysFrom(from: string, ds: unknown): number | null {
  const d = parseDate(ds);
  const f = parseDate(from);
  return d && f ? dayDiff(f, d) : null;
}

/** Monday of the week that contains the date (weeks run Monday to Sunday). */
export function mondayOf(d: Date): Date {
  const back = (d.getDay() + 6) % 7;
  return new Date(d.getFullYear(), d.getMonth(), d.getDate() - back);
}

/** Minutes of the day of an HH:MM text, or null. */
export function hhmmToMinutes(t: string): number | null {
  const m = /^(\d{1,2}):(\d{2})$/.exec(t.trim());
  if (!m) return null;
  const h = Number(m[1]);
  const mi = Number(m[2]);
  if (h > 23 || mi > 59) return null;
  return h * 60 + mi;
}

export function nowHHMM(): string {
  const d = new Date();
  return `${pad2(d.getHours())}:${pad2(d.getMinutes())}`;
}
