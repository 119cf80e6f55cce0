// Figures shown by the header: the category shares of the schedule and the profile line.
import type { ScheduleItem } from '../domain/schedule';
import type { ChildProfile } from '../domain/profile';
import { ageOf } from '../domain/profile';
import { MAX_STAGE_LEN } from '../core/prefs';

export const HEADER_CATEGORIES = [
  { name: '学习', color: '#2563eb' },
  { name: '运动', color: '#059669' },
  { name: '娱乐', color: '#06b6d4' },
  { name: '休息', color: '#7c3aed' },
] as const;

const SPAN = /\d{2}:\d{2}/;

function minutes(t: string): number | null {
  const m = /(\d{1,2}):(\d{2})/.exec(t);
  return m ? Number(m[1]) * 60 + Number(m[2]) : null;
}

/** Minutes per category; items without a readable start and end are left out. */
export function categoryMinutes(items: unknown): { byCat: Record<string, number>; total: number } {
  const byCat: Record<string, number> = {};
  let total = 0;
  if (!Array.isArray(items)) return { byCat, total };
  for (const raw of items as ScheduleItem[]) {
    if (!raw || typeof raw.time !== 'string' || !SPAN.test(raw.time)) continue;
    const parts = raw.time.split('-');
    if (parts.length < 2) continue;
    const start = minutes(parts[0]);
    let end = minutes(parts[1]);
    if (start === null || end === null) continue;
    if (end <= start) end += 1440;
    const cat = typeof raw.type === 'string' && raw.type ? raw.type : '休息';
    byCat[cat] = (byCat[cat] ?? 0) + (end - start);
    total += end - start;
  }
  return { byCat, total };
}

export function categoryShares(items: unknown): { name: string; color: string; pct: number }[] {
  const { byCat, total } = categoryMinutes(items);
  return HEADER_CATEGORIES.map((c) => ({
    name: c.name,
    color: c.color,
    // Multiplying first keeps exact halves exact: 29 of 200 minutes is 14.5 %, shown as 15.
    pct: total > 0 ? Math.round(((byCat[c.name] ?? 0) * 100) / total) : 0,
  }));
}

/**
 * The time-machine entry's count: "已记录 N 天" from the start date on, "还有 N 天开始" while it lies ahead
 * (N counted from today, so tomorrow's start reads 1).
 */
export function dayCountLine(recorded: number): { before: string; days: number; after: string } {
  return recorded >= 1
    ? { before: '已记录 ', days: recorded, after: ' 天' }
    : { before: '还有 ', days: 1 - recorded, after: ' 天开始' };
}

/** "朵朵 · 女 · 8岁 · 2026暑假二升三"; empty when the profile has no name. */
export function profileLine(p: ChildProfile, today: Date = new Date()): string {
  const name = typeof p?.name === 'string' ? p.name.trim() : '';
  if (!name) return '';
  const parts = [name];
  if (typeof p.gender === 'string' && p.gender) parts.push(p.gender);
  const age = ageOf(p.birthday, today);
  if (age !== null && age > 0) parts.push(`${age}岁`);
  if (typeof p.stage === 'string' && p.stage) parts.push([...p.stage].slice(0, MAX_STAGE_LEN).join(''));
  return parts.join(' · ');
}

/** The custom title cut to its first five characters, else the brand name (which is never cut). */
export function headerTitle(custom: unknown, brand: string): string {
  return typeof custom === 'string' && custom ? [...custom].slice(0, 5).join('') : brand;
}
