// The time machine: timeline entries derived from the other records, and the geometry of the
// winding path that the timeline view draws.
import { loadKind, isPlainObject } from '../core/store';
import { getCompanionHistory, entryDateStr } from './companion';
import { dateStr, parseDate, todayStr } from './dates';
import { loadRecipe } from './meals/recipeState';
import { bookProgress, getPlanLogs, getPlans, getReadingLogs, getReadingPlans, planProgressOf } from './plans';
import { getMilestoneDone, getMilestones, getTaskCheck, getTasks, milestoneIsDone, milestoneKey } from './schedule';

export type TmType = 'enable' | 'milestone' | 'topgoal' | 'task' | 'health' | 'companion' | 'book' | 'plan';

export interface TmEvent {
  date: string;
  type: TmType;
  title: string;
  sub: string;
}

export interface TmCategory {
  type: TmType;
  icon: string;
  label: string;
  color: string;
}

export const TM_CATEGORIES: readonly TmCategory[] = [
  { type: 'enable', icon: '🚀', label: '启用', color: '#f59e0b' },
  { type: 'milestone', icon: '🎯', label: '目标达成', color: '#ff8a3d' },
  { type: 'topgoal', icon: '⭐', label: '置顶目标达成', color: '#ff5c8a' },
  { type: 'task', icon: '✅', label: '任务打卡', color: '#3da85b' },
  { type: 'health', icon: '📏', label: '身高体重', color: '#2f9bd6' },
  { type: 'companion', icon: '🤝', label: '学伴', color: '#e07ad6' },
  { type: 'book', icon: '📚', label: '读完一本书', color: '#d6a32f' },
  { type: 'plan', icon: '🏆', label: '完成计划', color: '#c0843a' },
];

export function tmCategory(type: TmType): TmCategory {
  return TM_CATEGORIES.find((c) => c.type === type) ?? TM_CATEGORIES[0];
}

function text(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

function scoreStars(score: unknown): string {
  const s = typeof score === 'number' ? score : Number(score);
  const n = Number.isFinite(s) ? Math.max(0, Math.min(5, Math.round(s))) : 0;
  return '★'.repeat(n) + '☆'.repeat(5 - n);
}

/**
 * The logs of each plan, in stored order. Progress is worked out from a plan's own logs only, so handing each
 * plan its share keeps ten years of logs from being walked once per plan.
 */
function logsById<T>(logs: readonly T[], ref: 'bookId' | 'planId'): Map<unknown, T[]> {
  const by = new Map<unknown, T[]>();
  for (const e of logs) {
    if (!isPlainObject(e)) continue;
    const list = by.get(e[ref]);
    if (list) list.push(e);
    else by.set(e[ref], [e]);
  }
  return by;
}

/** Builds every entry, newest first; entries after today or without a readable date are left out. */
export function buildTmEvents(today: string = todayStr()): TmEvent[] {
  const out: TmEvent[] = [];
  // Stored dates may carry stray blanks; the entry keeps the bare date so periods and days match it.
  const add = (date: unknown, type: TmType, title: string, sub: string) => out.push({ date: text(date).trim(), type, title, sub });

  const profile = loadKind('profile');
  if (isPlainObject(profile) && text(profile.startDate) !== '') {
    const name = text(profile.name);
    add(profile.startDate, 'enable', '启用「Lumora」', name ? `${name} 开始使用` : '开始使用');
  }

  const doneMap = getMilestoneDone();
  for (const g of getMilestones()) {
    if (!isPlainObject(g) || !milestoneIsDone(doneMap, g)) continue;
    const v = doneMap[milestoneKey(g)];
    const date = isPlainObject(v) && text(v.date) !== '' ? v.date : g.date;
    const pinned = !!g.pinned;
    add(date, pinned ? 'topgoal' : 'milestone', `${pinned ? '置顶目标达成：' : '目标达成：'}${text(g.name)}`, `原定 ${text(g.date)}`);
  }

  const checks = getTaskCheck();
  const taskNames = new Map<string, string>();
  for (const t of getTasks()) if (isPlainObject(t)) taskNames.set(String(t.id), text(t.name));
  for (const ds of Object.keys(checks).sort()) {
    const entry = checks[ds];
    if (!isPlainObject(entry)) continue;
    const ids = Object.keys(entry).filter((id) => !!entry[id]);
    if (ids.length === 0) continue;
    const names = ids.filter((id) => taskNames.has(id)).map((id) => taskNames.get(id) as string);
    add(ds, 'task', `任务打卡 ×${ids.length}`, names.join('、'));
  }

  for (const h of loadRecipe().health) {
    if (!isPlainObject(h)) continue;
    add(h.date, 'health', '身高体重记录', `身高 ${text(h.height)} cm · 体重 ${text(h.weight)} kg`);
  }

  for (const e of getCompanionHistory()) {
    if (!isPlainObject(e)) continue;
    add(
      entryDateStr(e.date),
      'companion',
      `学伴 · ${text(e.name)}`,
      `专注 ${text(e.total) || 0} 个番茄 · 走神 ${text(e.distract) || 0} 次 · 评分 ${scoreStars(e.score)}`,
    );
  }

  const books = getReadingPlans();
  const readingLogs = logsById(getReadingLogs(), 'bookId');
  for (const b of books) {
    if (!isPlainObject(b)) continue;
    const logs = readingLogs.get(b.id) ?? [];
    let p = bookProgress(b, books, logs);
    // A plan completed by this very computation gets its finish date now; show it at once.
    if (p.done && p.finishDate === '') p = bookProgress(b, books, logs);
    if (!p.done || p.finishDate === '') continue;
    const unit = b.mode === 'pages' ? ' 页' : b.mode === 'time' ? ' 分钟' : ' 章';
    add(p.finishDate, 'book', `读完《${text(b.name)}》`, `起 ${p.startDate} · 共 ${p.days} 天 · ${p.total}${unit}`);
  }

  const plans = getPlans();
  const planLogs = logsById(getPlanLogs(), 'planId');
  for (const pl of plans) {
    if (!isPlainObject(pl)) continue;
    const logs = planLogs.get(pl.id) ?? [];
    let p = planProgressOf(pl, plans, logs);
    if (p.done && p.finishDate === '') p = planProgressOf(pl, plans, logs);
    if (!p.done || p.finishDate === '') continue;
    const unit = typeof pl.unit === 'string' && pl.unit.trim() !== '' ? pl.unit : ' 次';
    add(p.finishDate, 'plan', `完成计划：${text(pl.name)}`, `起 ${p.startDate} · 共 ${p.days} 天 · ${p.total}${unit}`);
  }

  const kept = out
    .map((e, at) => ({ e, at }))
    .filter(({ e }) => parseDate(e.date) !== null && e.date <= today);
  kept.sort((a, b) => (a.e.date < b.e.date ? 1 : a.e.date > b.e.date ? -1 : a.at - b.at));
  return kept.map((x) => x.e);
}

export type TmMode = 'year' | 'month';

/** The entries of the reference year or month, oldest first, optionally of one category. */
export function tmVisible(events: readonly TmEvent[], mode: TmMode, ref: Date, filter: TmType | null = null): TmEvent[] {
  const prefix = mode === 'year' ? String(ref.getFullYear()) : dateStr(ref).slice(0, 7);
  return events.filter((e) => e.date.startsWith(prefix) && (!filter || e.type === filter)).reverse();
}

export function tmTitle(mode: TmMode, ref: Date): string {
  return mode === 'year' ? `${ref.getFullYear()} 年` : `${ref.getFullYear()} 年 ${ref.getMonth() + 1} 月`;
}

/** "‹" / "›": the 1st of the previous or next year or month. */
export function tmStep(mode: TmMode, ref: Date, dir: -1 | 1): Date {
  return mode === 'year' ? new Date(ref.getFullYear() + dir, 0, 1) : new Date(ref.getFullYear(), ref.getMonth() + dir, 1);
}

export const TM_LAYOUT = { margin: 19, colWidth: 180, rowHeight: 216, top: 55, arrowLen: 31, arrowAngle: 0.32 } as const;

export interface TmPoint {
  x: number;
  y: number;
  row: number;
}

export interface TmLayout {
  cols: number;
  u: number;
  rows: number;
  width: number;
  height: number;
  /** n + 2 positions: one per entry, an empty one, then the arrow's. */
  points: TmPoint[];
  cardWidth: number;
}

export function tmLayout(n: number, width: number): TmLayout {
  const { margin, colWidth, rowHeight, top } = TM_LAYOUT;
  const count = Math.max(0, Math.floor(Number.isFinite(n) ? n : 0));
  const W = Number.isFinite(width) ? width : 0;
  const cols = Math.max(2, Math.floor((W - 2 * margin) / colWidth));
  const u = (W - 2 * margin) / cols;
  const rows = Math.floor((count + 1) / cols) + 1;
  const height = margin + rows * rowHeight + margin;
  const points: TmPoint[] = [];
  for (let m = 0; m <= count + 1; m++) {
    const row = Math.floor(m / cols);
    let c = m % cols;
    if (row % 2 === 1) c = cols - 1 - c;
    points.push({ x: margin + u * (c + 0.5), y: margin + rowHeight * row + top, row });
  }
  return { cols, u, rows, width: W, height, points, cardWidth: Math.min(180, u - 17) };
}

/** At most two decimals, without trailing zeros. */
export function fmtCoord(v: number): string {
  const r = Math.round(v * 100) / 100;
  return String(Object.is(r, -0) ? 0 : r);
}

export function tmPathD(layout: TmLayout): string {
  const { points, width } = layout;
  if (points.length === 0) return '';
  const f = fmtCoord;
  const parts = [`M${f(points[0].x)} ${f(points[0].y)}`];
  for (let i = 1; i < points.length; i++) {
    const a = points[i - 1];
    const b = points[i];
    const midY = (a.y + b.y) / 2;
    if (a.row === b.row) {
      parts.push(`C${f(a.x)} ${f(midY)} ${f(b.x)} ${f(midY)} ${f(b.x)} ${f(b.y)}`);
    } else {
      const edge = a.x > width / 2 ? width - TM_LAYOUT.margin : TM_LAYOUT.margin;
      parts.push(`C${f(a.x)} ${f(a.y)} ${f(edge)} ${f(a.y)} ${f(edge)} ${f(midY)}`);
      parts.push(`C${f(edge)} ${f(b.y)} ${f(b.x)} ${f(b.y)} ${f(b.x)} ${f(b.y)}`);
    }
  }
  return parts.join(' ');
}

/** The arrow head at the last position: tip and the two back corners. */
export function tmArrow(layout: TmLayout): { tip: TmPoint; left: { x: number; y: number }; right: { x: number; y: number } } {
  const tip = layout.points[layout.points.length - 1];
  const T = tip.row % 2 === 0 ? 0 : Math.PI;
  const { arrowLen: L, arrowAngle: A } = TM_LAYOUT;
  return {
    tip,
    left: { x: tip.x - L * Math.cos(T - A), y: tip.y - L * Math.sin(T - A) },
    right: { x: tip.x - L * Math.cos(T + A), y: tip.y - L * Math.sin(T + A) },
  };
}

const COLOR_RE = /^(#[0-9a-fA-F]{3,8}|rgba?\([0-9.,\s%]+\)|[a-zA-Z]{3,20})$/;

/** Only plain colour values reach the picture; anything else falls back to the default accent. */
export function safeColor(c: unknown, fallback = '#f59e0b'): string {
  return typeof c === 'string' && COLOR_RE.test(c.trim()) ? c.trim() : fallback;
}

export function tmSvg(layout: TmLayout, accent: unknown): string {
  const color = safeColor(accent);
  const f = fmtCoord;
  const { tip, left, right } = tmArrow(layout);
  const W = f(layout.width);
  const H = f(layout.height);
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="${W}" height="${H}" viewBox="0 0 ${W} ${H}">` +
    `<path d="${tmPathD(layout)}" fill="none" stroke="${color}" stroke-width="4" stroke-linecap="round" opacity="0.5"/>` +
    `<path d="M${f(tip.x)} ${f(tip.y)} L${f(left.x)} ${f(left.y)} L${f(right.x)} ${f(right.y)} Z" fill="${color}"/>` +
    `</svg>`
  );
}

export function tmSvgDataUrl(layout: TmLayout, accent: unknown): string {
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(tmSvg(layout, accent))}`;
}

export interface CalendarCell {
  day: number;
  date: string;
  icons: string;
  more: number;
  count: number;
  isToday: boolean;
}

/** Blank cells before the 1st (weeks start on Monday), then one cell per day of the month. */
export function tmCalendar(year: number, month0: number, events: readonly TmEvent[], today: string = todayStr()): (CalendarCell | null)[] {
  const first = new Date(year, month0, 1);
  const blanks = (first.getDay() + 6) % 7;
  const daysInMonth = new Date(year, month0 + 1, 0).getDate();
  const byDate = new Map<string, TmEvent[]>();
  for (const e of events) {
    const list = byDate.get(e.date) ?? [];
    list.push(e);
    byDate.set(e.date, list);
  }
  const cells: (CalendarCell | null)[] = Array.from({ length: blanks }, () => null);
  for (let d = 1; d <= daysInMonth; d++) {
    const date = dateStr(new Date(year, month0, d));
    const list = byDate.get(date) ?? [];
    cells.push({
      day: d,
      date,
      icons: list.slice(0, 4).map((e) => tmCategory(e.type).icon).join(''),
      more: Math.max(0, list.length - 4),
      count: list.length,
      isToday: date === today,
    });
  }
  return cells;
}
