// Loading and saving the meal-plan state; damaged members fall back to their defaults.
import { KIND_PREFIX } from '../../core/keys';
import { loadKind, saveKind, isPlainObject, writeJsonText } from '../../core/store';
import { emptyRecipeState, type RecipeState } from './state';
import { rekeyRecipeValue } from './weekKeys';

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

/**
 * The stored plan. One stored with offset-keyed weeks (by an older version, or restored from its backup) is
 * re-keyed by the week it is read in and written back at once, so the next week reads it the same way. The
 * rewrite keeps the kind's change time: it is the same plan, not a newer one.
 */
export function loadRecipe(now: Date = new Date()): RecipeState {
  const stored = loadKind('recipe');
  const upgraded = rekeyRecipeValue(stored, now);
  if (upgraded !== stored) {
    try {
      writeJsonText(KIND_PREFIX + 'recipe', upgraded);
    } catch {
      /* a full store: the plan is re-keyed again on the next read */
    }
  }
  return normaliseRecipeState(upgraded);
}

/** Writes the whole state; a store that refuses the write throws, so the action stops. */
export function saveRecipe(state: RecipeState): void {
  saveKind('recipe', state);
}
