// Derived lookups over the catalogues, built once per catalogue load and reused: the id map, the
// lower-cased search text of every recipe (with the synonyms of its ingredients) and the text that
// on-demand keywords are matched against.
import { catalogueVersion, getIngredients, getRecipes } from './catalogue';
import { boostFor } from './bmi';
import type { Ingredient, Recipe } from './types';
import { EFFECT_FACET_VALUES, MAIN_FACET_VALUES } from './vocab';

/** The main-ingredient and effect tags of a dish (repeats kept), and its boost under each grade. */
export interface FacetInfo {
  main: string[];
  effect: string[];
  boostThin: number;
  boostOver: number;
  /** A drink (form 饮品): never a breakfast on its own. */
  drink: boolean;
  /** A dish that makes a breakfast a meal: a staple, or one that carries protein, and not a drink. */
  mealAnchor: boolean;
}

const STAPLE_TAGS: ReadonlySet<string> = new Set(['谷物', '主食面点', '粥', '点心小吃']);
const PROTEIN_TAGS: ReadonlySet<string> = new Set(['禽蛋', '肉食', '水产']);

/** Staple or protein, and not a drink; 菌豆 counts as protein only for beans and tofu, not mushrooms. */
function isMealAnchor(r: Recipe, tags: readonly string[]): boolean {
  if (tags.includes('饮品')) return false;
  if (tags.some((t) => STAPLE_TAGS.has(t) || PROTEIN_TAGS.has(t))) return true;
  return tags.includes('菌豆') && typeof r.name === 'string' && r.name.includes('豆');
}

interface Index {
  version: number;
  facets: WeakMap<Recipe, FacetInfo>;
  byId: Map<string, Recipe>;
  /** Filled lazily: most page shows never search. */
  search: WeakMap<Recipe, string> | null;
  keywordText: WeakMap<Recipe, string>;
  /** Side dishes by the id of the main dish they are served with. */
  sides: Map<string, Recipe[]>;
  allergens: WeakMap<Recipe, string[]>;
  /** Every food's lower-cased names (name first, then aliases); built lazily. */
  foodNames: string[][] | null;
}

let index: Index | null = null;

function current(): Index {
  const v = catalogueVersion();
  if (index && index.version === v) return index;
  const byId = new Map<string, Recipe>();
  const sides = new Map<string, Recipe[]>();
  for (const r of getRecipes()) {
    if (!byId.has(r.id)) byId.set(r.id, r);
    if (r.isSide && typeof r.partner === 'string' && r.partner !== '') {
      const list = sides.get(r.partner) ?? [];
      list.push(r);
      sides.set(r.partner, list);
    }
  }
  index = { version: v, byId, search: null, keywordText: new WeakMap(), facets: new WeakMap(), sides, allergens: new WeakMap(), foodNames: null };
  return index;
}

export function recipeById(id: unknown): Recipe | null {
  if (typeof id !== 'string') return null;
  return current().byId.get(id) ?? null;
}

/** Every name of one food: its name first, then its non-empty aliases. */
function namesOf(ing: Ingredient): string[] {
  const names: string[] = [];
  if (typeof ing.name === 'string' && ing.name !== '') names.push(ing.name);
  if (Array.isArray(ing.alias)) for (const a of ing.alias) if (typeof a === 'string' && a !== '') names.push(a);
  return names;
}

/**
 * Finds, for a text, the catalogue foods any of whose names occur in it. Terms are bucketed by their
 * first two characters (one-character terms by their only one), so each position of the text only
 * tries the few terms that can start there.
 */
class SynonymMatcher {
  private single = new Map<string, number[]>();
  private pairs = new Map<string, { term: string; ing: number }[]>();
  private contributions: string[];

  constructor(ingredients: readonly Ingredient[]) {
    this.contributions = ingredients.map((ing) => namesOf(ing).join(' '));
    ingredients.forEach((ing, i) => {
      for (const term of namesOf(ing)) {
        if (term.length === 1) {
          const list = this.single.get(term) ?? [];
          list.push(i);
          this.single.set(term, list);
        } else {
          const key = term.slice(0, 2);
          const list = this.pairs.get(key) ?? [];
          list.push({ term, ing: i });
          this.pairs.set(key, list);
        }
      }
    });
  }

  /** The contributions of the matching foods, in catalogue order, joined with spaces. */
  synonymsOf(text: string): string {
    if (text === '' || (this.single.size === 0 && this.pairs.size === 0)) return '';
    const hits = new Set<number>();
    for (let p = 0; p < text.length; p++) {
      const one = this.single.get(text[p]);
      if (one) for (const i of one) hits.add(i);
      const bucket = this.pairs.get(text.slice(p, p + 2));
      if (!bucket) continue;
      for (const { term, ing } of bucket) {
        if (!hits.has(ing) && text.startsWith(term, p)) hits.add(ing);
      }
    }
    if (hits.size === 0) return '';
    return [...hits].sort((a, b) => a - b).map((i) => this.contributions[i]).join(' ');
  }
}

function buildSearch(ix: Index): WeakMap<Recipe, string> {
  const matcher = new SynonymMatcher(getIngredients());
  const map = new WeakMap<Recipe, string>();
  for (const r of getRecipes()) {
    const ingText = (r.ingredients ?? []).join(' ');
    const parts = [r.name, ingText, r.tags.join(' '), typeof r.type === 'string' ? r.type : '', matcher.synonymsOf(ingText)];
    map.set(r, parts.join('|').toLowerCase());
  }
  ix.search = map;
  return map;
}

/** The lower-cased text a search query is looked up in. */
export function searchTextOf(r: Recipe): string {
  const ix = current();
  const map = ix.search ?? buildSearch(ix);
  const hit = map.get(r);
  if (hit !== undefined) return hit;
  // A record from outside the loaded catalogue: no synonyms known for it.
  return [r.name, (r.ingredients ?? []).join(' '), (r.tags ?? []).join(' '), r.type ?? ''].join('|').toLowerCase();
}

/** The side dishes served with a main dish, in catalogue order. */
export function sidesOf(r: Recipe): Recipe[] {
  return r.isSide ? [] : (current().sides.get(r.id) ?? []);
}

/** A dish's allergy words together with those of its side dishes: what comes to the table with it. */
export function allergensOf(r: Recipe): string[] {
  const ix = current();
  let list = ix.allergens.get(r);
  if (list === undefined) {
    const all = [r, ...sidesOf(r)].flatMap((x) => (Array.isArray(x.allergy) ? x.allergy : []));
    list = [...new Set(all.filter((a) => typeof a === 'string' && a !== ''))];
    ix.allergens.set(r, list);
  }
  return list;
}

/**
 * Allergy words (the side dishes' too), ingredient lines and name, lower-cased: what on-demand keywords
 * exclude by.
 */
export function keywordTextOf(r: Recipe): string {
  const ix = current();
  let t = ix.keywordText.get(r);
  if (t === undefined) {
    const sideLines = sidesOf(r).flatMap((x) => x.ingredients ?? []);
    t = `${allergensOf(r).join(' ')} ${[...(r.ingredients ?? []), ...sideLines].join(' ')} ${r.name}`.toLowerCase();
    ix.keywordText.set(r, t);
  }
  return t;
}

function foodNames(ix: Index): string[][] {
  if (ix.foodNames) return ix.foodNames;
  ix.foodNames = getIngredients()
    .map((ing) => namesOf(ing).map((n) => n.toLowerCase()))
    .filter((names) => names.length > 0);
  return ix.foodNames;
}

/**
 * Avoidance words with the other names of the foods they name: "酱油" also avoids "生抽" (whose alias it
 * is) and "老抽" (alias "红烧酱油"), since ingredient lines use whichever name the cook wrote. A word found
 * in any name of a food brings all of that food's names. Words keep their order, repeats dropped.
 */
export function expandKeywords(words: readonly string[]): string[] {
  const foods = foodNames(current());
  const out = new Set<string>();
  for (const w of words) {
    out.add(w);
    const lw = w.toLowerCase();
    for (const names of foods) if (names.some((n) => n.includes(lw))) for (const n of names) out.add(n);
  }
  return [...out];
}

/** Builds the search text of every recipe now, e.g. while the page is idle after a load. */
export function warmSearchIndex(): void {
  const ix = current();
  if (!ix.search) buildSearch(ix);
}

export function facetInfoOf(r: Recipe): FacetInfo {
  const ix = current();
  let f = ix.facets.get(r);
  if (f === undefined) {
    const tags = Array.isArray(r.tags) ? r.tags : [];
    f = {
      main: tags.filter((t) => MAIN_FACET_VALUES.has(t)),
      effect: tags.filter((t) => EFFECT_FACET_VALUES.has(t)),
      boostThin: boostFor('偏瘦', tags),
      boostOver: boostFor('超重', tags),
      drink: tags.includes('饮品'),
      mealAnchor: isMealAnchor(r, tags),
    };
    ix.facets.set(r, f);
  }
  return f;
}
