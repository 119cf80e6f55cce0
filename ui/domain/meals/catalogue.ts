// The recipe, nutrient and ingredient catalogues: fetched once, cached in the store for offline use,
// shared by every page for the whole run.
import { KEY_CACHE_INGREDIENTS, KEY_CACHE_NUTRIENTS, KEY_CACHE_RECIPES } from '../../core/keys';
import { readJsonText, writeJsonTextQuietly, isPlainObject } from '../../core/store';
import { request } from '../../services/request';
import type { CatalogueStats, Ingredient, NutrientMap, Recipe } from './types';

interface CatalogueState {
  recipes: Recipe[];
  recipesReady: boolean;
  stats: CatalogueStats | null;
  nutrients: NutrientMap;
  nutrientsReady: boolean;
  ingredients: Ingredient[];
  ingredientsReady: boolean;
  /** Raised whenever the recipe or ingredient list is replaced; derived indexes key on it. */
  version: number;
}

const cat: CatalogueState = {
  recipes: [],
  recipesReady: false,
  stats: null,
  nutrients: {},
  nutrientsReady: false,
  ingredients: [],
  ingredientsReady: false,
  version: 0,
};

function textOf(v: unknown): string {
  if (typeof v === 'string') return v;
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  return '';
}

function textList(v: unknown): string[] {
  if (!Array.isArray(v)) return [];
  const out: string[] = [];
  for (const item of v) {
    if (typeof item === 'string') out.push(item);
    else if (typeof item === 'number' && Number.isFinite(item)) out.push(String(item));
  }
  return out;
}

/**
 * Brings a recipe from the network or a cache into the shape the engine reads: text id and name,
 * tag and allergy lists always present. Other members travel unchanged. Non-objects give null.
 */
export function normaliseRecipe(raw: unknown): Recipe | null {
  if (!isPlainObject(raw)) return null;
  const r: Recipe = { ...raw, id: textOf(raw.id), name: textOf(raw.name), meal: textOf(raw.meal), tags: textList(raw.tags), allergy: textList(raw.allergy) };
  if (raw.stage !== undefined) {
    if (Array.isArray(raw.stage)) r.stage = textList(raw.stage);
    else delete r.stage;
  }
  for (const key of ['ingredients', 'steps'] as const) {
    if (raw[key] === undefined) continue;
    if (Array.isArray(raw[key])) r[key] = textList(raw[key]);
    else delete r[key];
  }
  for (const key of ['partner', 'type', 'tips', 'timeTag', 'image'] as const) {
    if (raw[key] !== undefined && typeof raw[key] !== 'string') {
      const t = textOf(raw[key]);
      if (t === '') delete r[key];
      else r[key] = t;
    }
  }
  r.isSide = raw.isSide === true;
  return r;
}

export function normaliseIngredient(raw: unknown): Ingredient | null {
  if (!isPlainObject(raw)) return null;
  const name = textOf(raw.name);
  const id = textOf(raw.id);
  const ing: Ingredient = { ...raw, id: id !== '' ? id : name, name };
  if (raw.alias !== undefined) ing.alias = textList(raw.alias);
  for (const key of ['suitable', 'unsuitable', 'nutrition', 'select', 'store'] as const) {
    if (raw[key] !== undefined && typeof raw[key] !== 'string') ing[key] = textOf(raw[key]);
  }
  return ing;
}

/** Keeps the first record of each key (id, or name when the id is empty); order is unchanged. */
export function dedupeById<T extends { id?: unknown; name?: unknown }>(list: readonly T[]): T[] {
  const seen = new Set<string>();
  const out: T[] = [];
  for (const r of list) {
    if (!r || typeof r !== 'object') continue;
    const id = textOf(r.id);
    const key = id !== '' ? id : textOf(r.name);
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(r);
  }
  return out;
}

function recipesFrom(list: readonly unknown[]): Recipe[] {
  const out: Recipe[] = [];
  for (const raw of list) {
    const r = normaliseRecipe(raw);
    if (r) out.push(r);
  }
  return dedupeById(out);
}

function ingredientsFrom(list: readonly unknown[]): Ingredient[] {
  const out: Ingredient[] = [];
  for (const raw of list) {
    const i = normaliseIngredient(raw);
    if (i) out.push(i);
  }
  return out;
}

function statsFrom(v: unknown): CatalogueStats | null {
  return isPlainObject(v) && isPlainObject(v.total) ? (v as CatalogueStats) : null;
}

/** A cached value: text is parsed, an object is used directly, anything unreadable is absent. */
export function cacheGet(key: string): Record<string, unknown> | null {
  try {
    const v = readJsonText(key);
    return isPlainObject(v) ? v : null;
  } catch {
    return null;
  }
}

/** Writes a cache; a full store only means the catalogue is not kept for the next start. */
export function cachePut(key: string, value: unknown): void {
  writeJsonTextQuietly(key, value);
}

function setRecipes(list: Recipe[], stats: CatalogueStats | null): void {
  cat.recipes = list;
  cat.stats = stats;
  cat.recipesReady = true;
  cat.version++;
}

function setIngredients(list: Ingredient[]): void {
  cat.ingredients = list;
  cat.ingredientsReady = true;
  cat.version++;
}

/**
 * Fills the catalogue from the store's caches. Each part is read once per run: a part already held (from an
 * earlier read or from the service) is kept, since re-parsing a 5,000-recipe cache on every showing of the
 * Meals page costs tens of milliseconds and can only bring the same or older data.
 */
export function restoreCaches(): void {
  if (!cat.recipesReady) {
    const rc = cacheGet(KEY_CACHE_RECIPES);
    if (rc && Array.isArray(rc.list) && rc.list.length > 0) {
      const list = recipesFrom(rc.list);
      if (list.length > 0) setRecipes(list, statsFrom(rc.stats));
    }
  }
  if (!cat.nutrientsReady) {
    const nc = cacheGet(KEY_CACHE_NUTRIENTS);
    if (nc && isPlainObject(nc.data)) {
      cat.nutrients = nc.data as NutrientMap;
      cat.nutrientsReady = true;
    }
  }
  if (!cat.ingredientsReady) {
    const ic = cacheGet(KEY_CACHE_INGREDIENTS);
    if (ic && Array.isArray(ic.list) && ic.list.length > 0) {
      const list = ingredientsFrom(ic.list);
      if (list.length > 0) setIngredients(list);
    }
  }
}

export async function loadRecipes(anonId?: string): Promise<boolean> {
  if (cat.recipesReady) return true;
  let reply: unknown;
  try {
    reply = await request('recipes?product=lumora', { anonId: typeof anonId === 'string' ? anonId : '' });
  } catch {
    return false;
  }
  if (!isPlainObject(reply) || reply.ok !== true || !Array.isArray(reply.list)) return false;
  const list = recipesFrom(reply.list);
  const stats = statsFrom(reply.stats);
  setRecipes(list, stats);
  cachePut(KEY_CACHE_RECIPES, { ts: Date.now(), list, stats });
  return true;
}

export async function loadNutrients(): Promise<boolean> {
  if (cat.nutrientsReady) return true;
  let reply: unknown;
  try {
    reply = await request('nutrients?product=lumora');
  } catch {
    return false;
  }
  if (!isPlainObject(reply) || reply.ok !== true || !isPlainObject(reply.data)) return false;
  cat.nutrients = reply.data as NutrientMap;
  cat.nutrientsReady = true;
  cachePut(KEY_CACHE_NUTRIENTS, { ts: Date.now(), data: cat.nutrients });
  return true;
}

export async function loadIngredients(): Promise<boolean> {
  if (cat.ingredientsReady) return true;
  let reply: unknown;
  try {
    reply = await request('ingredients?product=lumora');
  } catch {
    return false;
  }
  if (!isPlainObject(reply) || reply.ok !== true || !Array.isArray(reply.list)) return false;
  const list = ingredientsFrom(reply.list);
  setIngredients(list);
  cachePut(KEY_CACHE_INGREDIENTS, { ts: Date.now(), list });
  return true;
}

export const getRecipes = (): readonly Recipe[] => cat.recipes;
export const getRcpStats = (): CatalogueStats | null => cat.stats;
export const getNutrients = (): NutrientMap => cat.nutrients;
export const getIngredients = (): readonly Ingredient[] => cat.ingredients;
export const recipesReady = (): boolean => cat.recipesReady;
export const nutrientsReady = (): boolean => cat.nutrientsReady;
export const ingredientsReady = (): boolean => cat.ingredientsReady;

/** Changes whenever the recipe or ingredient list is replaced. */
export const catalogueVersion = (): number => cat.version;
