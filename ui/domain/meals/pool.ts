// The candidate pool of a meal: stage, slot and side-dish rules, then the search text, then the facets.
import { isPlainObject } from '../../core/store';
import { withoutAllergens, type AllergyCheck } from './allergies';
import { getRecipes } from './catalogue';
import { searchTextOf } from './searchIndex';
import type { RecipeState } from './state';
import type { Filters, Recipe } from './types';
import { facetOrder } from './vocab';

/** Whether a dish suits the stage: breakfasts suit every stage, other dishes need the stage listed. */
/**
 * Whether a dish may be offered at a stage. A dish lists its stages; a breakfast without a list suits every
 * stage, but one with a list is kept to it (whole nuts and sticky rice cakes stay away from small children).
 */
export function suitsStage(r: Recipe, stage: string): boolean {
  const listed = Array.isArray(r.stage) ? r.stage : null;
  if (r.meal === 'breakfast' && (!listed || listed.length === 0)) return true;
  return listed !== null && listed.includes(stage);
}

/** The selected values of each facet, in facet order, skipping empty and damaged selections. */
export function selectedFacets(filters: Filters | null | undefined): string[][] {
  if (!isPlainObject(filters)) return [];
  const out: string[][] = [];
  for (const facet of facetOrder) {
    const v = filters[facet];
    if (!Array.isArray(v)) continue;
    const values = v.filter((x): x is string => typeof x === 'string');
    if (values.length > 0) out.push(values);
  }
  return out;
}

export function filterRcpPool(meal: string, state: RecipeState, filters?: Filters | null, query?: string | null): Recipe[] {
  const stage = typeof state?.stage === 'string' ? state.stage : '';
  const q = typeof query === 'string' ? query.trim().toLowerCase() : '';
  const facets = selectedFacets(filters);
  const out: Recipe[] = [];
  for (const r of getRecipes()) {
    if (r.meal !== meal || r.isSide || !suitsStage(r, stage)) continue;
    if (q !== '' && !searchTextOf(r).includes(q)) continue;
    if (facets.length > 0 && !facets.every((values) => values.some((v) => r.tags.includes(v)))) continue;
    out.push(r);
  }
  return out;
}

/**
 * How many dishes carry each value, over the breakfast and dinner pools under the current filters and
 * search text (the numbers beside the facet values), without the dishes the child is allergic to.
 */
export function facetValueCounts(
  state: RecipeState,
  filters?: Filters | null,
  query?: string | null,
  allergies?: AllergyCheck | null,
): Map<string, number> {
  const counts = new Map<string, number>();
  for (const meal of ['breakfast', 'dinner']) {
    for (const r of withoutAllergens(filterRcpPool(meal, state, filters, query), allergies).safe) {
      for (const t of new Set(r.tags)) counts.set(t, (counts.get(t) ?? 0) + 1);
    }
  }
  return counts;
}
