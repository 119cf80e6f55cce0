// Which catalogue food an ingredient line's food name stands for. The name is cut into catalogue names and
// aliases exactly as the dish detail links them (longest term first at each position), so "酱油" is the food
// "生抽" wherever the catalogue lists it as an alias. Answers are kept per catalogue load.
import { catalogueVersion, getIngredients } from './catalogue';
import { ingLineSegments } from './ingTerms';
import type { Ingredient } from './types';

export interface FoodMatch {
  /** The catalogue food, or null when no catalogue name covers at least half of the written name. */
  ing: Ingredient | null;
  /** The whole written name is one of the food's names: lines of such names may be merged. */
  exact: boolean;
  /** The catalogue term that decided the food ("" when none did). */
  term: string;
}

const NO_MATCH: FoodMatch = Object.freeze({ ing: null, exact: false, term: '' });

let cache: { version: number; byId: Map<string, Ingredient>; answers: Map<string, FoodMatch> } | null = null;

function current(): NonNullable<typeof cache> {
  const v = catalogueVersion();
  if (cache && cache.version === v) return cache;
  const byId = new Map<string, Ingredient>();
  for (const ing of getIngredients()) if (!byId.has(ing.id)) byId.set(ing.id, ing);
  cache = { version: v, byId, answers: new Map() };
  return cache;
}

function match(name: string, byId: Map<string, Ingredient>): FoodMatch {
  if (name === '') return NO_MATCH;
  let best: { text: string; id: string } | null = null;
  let linked = 0;
  for (const seg of ingLineSegments(name)) {
    if (seg.ingId === undefined) continue;
    linked += seg.text.length;
    // The longest term names the food ("五花肉末" is pork belly, "干山药片" yam); ties keep the first.
    if (!best || seg.text.length > best.text.length) best = { text: seg.text, id: seg.ingId };
  }
  if (!best || linked * 2 < name.length) return NO_MATCH;
  const ing = byId.get(best.id) ?? null;
  if (!ing) return NO_MATCH;
  return { ing, exact: best.text === name, term: best.text };
}

/** The catalogue food a written food name stands for. */
export function resolveFood(name: unknown): FoodMatch {
  const text = typeof name === 'string' ? name.trim() : '';
  const c = current();
  let hit = c.answers.get(text);
  if (hit === undefined) {
    hit = match(text, c.byId);
    c.answers.set(text, hit);
  }
  return hit;
}

/** Every name of a food, its main name first. */
export function namesOfFood(ing: Ingredient): string[] {
  const names: string[] = [];
  if (typeof ing.name === 'string' && ing.name !== '') names.push(ing.name);
  if (Array.isArray(ing.alias)) for (const a of ing.alias) if (typeof a === 'string' && a !== '' && !names.includes(a)) names.push(a);
  return names;
}
