// The dish-picking card's own state. It lives while the page lives and is never stored.
import { facetOrder, todayIdx, wantFacets, type FacetName, type MealSlot } from '../../domain/meals';

export type PickMode = 'manual' | 'auto';

export interface PickState {
  mode: PickMode;
  targetDay: number;
  dayMenuOpen: boolean;
  search: string;
  filters: Record<FacetName, string[]>;
  facetTab: FacetName;
  shownMeal: MealSlot;
  batch: number;
  pages: Record<MealSlot, number>;
  wants: Partial<Record<FacetName, string[]>>;
  wantTab: FacetName;
  excludes: string[];
  keywords: string;
  odBatch: number;
}

export const MANUAL_PAGE_SIZE = 10;
export const ON_DEMAND_BATCH = 12;

export function newPickState(): PickState {
  const filters = {} as Record<FacetName, string[]>;
  for (const f of facetOrder) filters[f] = [];
  const wants: Partial<Record<FacetName, string[]>> = {};
  for (const f of wantFacets) wants[f] = [];
  return {
    mode: 'manual',
    targetDay: todayIdx(),
    dayMenuOpen: false,
    search: '',
    filters,
    facetTab: '主材',
    shownMeal: 'breakfast',
    batch: 0,
    pages: { breakfast: 0, dinner: 0 },
    wants,
    wantTab: '功效',
    excludes: [],
    keywords: '',
    odBatch: 0,
  };
}

/** The list with the value added at the end, or removed when it is there. */
export function toggled(list: readonly string[], value: string): string[] {
  return list.includes(value) ? list.filter((v) => v !== value) : [...list, value];
}

export function resetPages(s: PickState): void {
  s.pages.breakfast = 0;
  s.pages.dinner = 0;
}

export function selectedCount(filters: Record<string, readonly string[]>): number {
  return Object.values(filters).reduce((n, v) => n + (Array.isArray(v) ? v.length : 0), 0);
}

/** Swipes shorter than this are taps. */
export const SWIPE_MIN_PX = 24;
/** A tap this soon after a swipe is the tail of the swipe, not a tap. */
export const TAP_AFTER_SWIPE_MS = 400;

/** The meal a horizontal swipe selects, or null for a movement too short to count. */
export function mealForSwipe(dx: number): MealSlot | null {
  if (Math.abs(dx) < SWIPE_MIN_PX) return null;
  return dx < 0 ? 'dinner' : 'breakfast';
}
