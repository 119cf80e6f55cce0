// Star ratings of dishes, per day.
import { isPlainObject } from '../../core/store';
import type { RecipeState } from './state';

export function setRating(state: RecipeState, date: string, id: string, stars: number): void {
  if (typeof date !== 'string' || date === '' || typeof id !== 'string' || id === '') return;
  const n = Math.round(Number(stars));
  if (!Number.isFinite(n)) return;
  if (!isPlainObject(state.mealRatings)) state.mealRatings = {};
  const day = isPlainObject(state.mealRatings[date]) ? state.mealRatings[date] : {};
  day[id] = Math.max(1, Math.min(5, n));
  state.mealRatings[date] = day;
}

function ratingValue(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' ? Number(v) : 0;
  return Number.isFinite(n) && n > 0 ? n : 0;
}

export interface RatingStat {
  sum: number;
  count: number;
}

/** Sum and count of the non-zero ratings of every dish, in one pass over all dates. */
export function ratingStats(state: RecipeState): Map<string, RatingStat> {
  const out = new Map<string, RatingStat>();
  const all = isPlainObject(state?.mealRatings) ? state.mealRatings : {};
  for (const date of Object.keys(all)) {
    const day = all[date];
    if (!isPlainObject(day)) continue;
    for (const id of Object.keys(day)) {
      const v = ratingValue(day[id]);
      if (v === 0) continue;
      const s = out.get(id);
      if (s) {
        s.sum += v;
        s.count++;
      } else out.set(id, { sum: v, count: 1 });
    }
  }
  return out;
}

export function avgOf(stat: RatingStat | undefined): number {
  return stat && stat.count > 0 ? stat.sum / stat.count : 0;
}

export function recipeAvg(state: RecipeState, id: string): number {
  return avgOf(ratingStats(state).get(id));
}

export function recipeCount(state: RecipeState, id: string): number {
  return ratingStats(state).get(id)?.count ?? 0;
}

/** Five characters: "★" up to the value rounded half up, "☆" for the rest. */
export function starStr(value: unknown): string {
  const n = typeof value === 'number' && Number.isFinite(value) ? Math.max(0, Math.min(5, Math.round(value))) : 0;
  return '★'.repeat(n) + '☆'.repeat(5 - n);
}

/** The best-liked dishes: average first, then the number of rated days; at most `limit`. */
export function topRated(state: RecipeState, limit = 10): { id: string; avg: number; count: number }[] {
  const rows = [...ratingStats(state)].map(([id, s]) => ({ id, avg: avgOf(s), count: s.count }));
  rows.sort((a, b) => b.avg - a.avg || b.count - a.count);
  return rows.slice(0, Math.max(0, limit));
}
