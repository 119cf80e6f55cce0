// Loading and saving the meal-plan state; damaged members fall back to their defaults.
import { loadKind, saveKind, isPlainObject } from '../../core/store';
import { emptyRecipeState, type RecipeState } from './state';

/** Weeks further away than this are not reachable from the page; it keeps dates finite. */
export const MAX_WEEK_OFFSET = 5200;

export function normaliseWeekOffset(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : 0;
  if (!Number.isFinite(n)) return 0;
  return Math.max(-MAX_WEEK_OFFSET, Math.min(MAX_WEEK_OFFSET, Math.trunc(n)));
}

/** Lays a stored state over the empty one and repairs the members the engine relies on. */
export function normaliseRecipeState(stored: unknown): RecipeState {
  const base = emptyRecipeState();
  if (!isPlainObject(stored)) return base;
  const s = { ...base, ...stored } as RecipeState & Record<string, unknown>;
  if (!Array.isArray(s.health)) s.health = [];
  if (!isPlainObject(s.weeks)) s.weeks = {};
  if (!isPlainObject(s.mealRatings)) s.mealRatings = {};
  const stage: unknown = s.stage;
  if (typeof stage !== 'string' || stage === '') s.stage = base.stage;
  s.weekOffset = normaliseWeekOffset(s.weekOffset);
  return s;
}

export function loadRecipe(): RecipeState {
  return normaliseRecipeState(loadKind('recipe'));
}

/** Writes the whole state; a store that refuses the write throws, so the action stops. */
export function saveRecipe(state: RecipeState): void {
  saveKind('recipe', state);
}
