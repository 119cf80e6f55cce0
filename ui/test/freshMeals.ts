// Gives a test its own copy of the meal modules with a chosen catalogue.
//
// The catalogue is module state shared for the whole run, so each call drops the module registry and
// imports the meal modules afresh: nothing a previous test loaded is left over. The records then arrive
// the way they do after a restart, as the store's catalogue caches read by restoreCaches, so they pass
// through the same normalising loader as in the product. The cache keys are removed again afterwards,
// leaving the store as the test had it.
//
// Anything that reads the catalogue (engine, pool, page logic) must be imported after this call, by a
// dynamic import, to share the fresh copy.
import { vi } from 'vitest';
import { memoryStore } from './setup';

export type Meals = typeof import('../domain/meals');

const RECIPES_KEY = 'mp_cache_recipes';
const INGREDIENTS_KEY = 'mp_cache_ingredients';

/** The envelope of a JSON-text payload, written by hand so the product's encoder is not involved. */
function cacheText(value: unknown): string {
  return JSON.stringify({ data: JSON.stringify(value) });
}

/**
 * Fresh meal modules whose catalogue holds these records (after normalising). With no records the
 * catalogue is empty and not ready, as at a first start without the network.
 */
export async function freshMeals(recipes: readonly unknown[] = [], ingredients: readonly unknown[] = []): Promise<Meals> {
  vi.resetModules();
  const meals = await import('../domain/meals');
  const store = memoryStore();
  const kept = [RECIPES_KEY, INGREDIENTS_KEY].map((k) => [k, store.getItem(k)] as const);
  store.setItem(RECIPES_KEY, cacheText({ ts: 0, list: recipes }));
  store.setItem(INGREDIENTS_KEY, cacheText({ ts: 0, list: ingredients }));
  meals.restoreCaches();
  for (const [k, v] of kept) {
    if (v === null) store.removeItem(k);
    else store.setItem(k, v);
  }
  return meals;
}
