// The weekly menu engine: one-click week, swapping a dish and the manual picking order.
import { withoutAllergens, type AllergyCheck } from './allergies';
import { latestGrade, type BmiGrade } from './bmi';
import { filterRcpPool } from './pool';
import { batchSeed, mulberry32, platformRandom, shuffleInPlace } from './random';
import { avgOf, ratingStats } from './ratings';
import { facetInfoOf, recipeById, type FacetInfo } from './searchIndex';
import type { MealSlot, RecipeState, WeekMenu } from './state';
import type { Filters, RandomSource, Recipe, TagCounts } from './types';
import { EFFECT_FACET_VALUES, MAIN_FACET_VALUES, isMealSlot } from './vocab';
import { getWeek } from './week';

export interface WeekTagCounts {
  main: TagCounts;
  effect: TagCounts;
}

function bump(counts: TagCounts, tag: string): void {
  counts.set(tag, (counts.get(tag) ?? 0) + 1);
}

function countTags(r: Recipe, main: TagCounts, effect: TagCounts): void {
  for (const t of r.tags) {
    if (MAIN_FACET_VALUES.has(t)) bump(main, t);
    if (EFFECT_FACET_VALUES.has(t)) bump(effect, t);
  }
}

/** Main-ingredient and effect tag counts over every known dish of the week. */
export function weekTagCounts(week: WeekMenu): WeekTagCounts {
  const main: TagCounts = new Map();
  const effect: TagCounts = new Map();
  for (let d = 0; d < 7; d++) {
    const day = week[String(d)];
    if (!day) continue;
    for (const meal of ['breakfast', 'dinner'] as const) {
      for (const id of day[meal] ?? []) {
        const r = recipeById(id);
        if (r) countTags(r, main, effect);
      }
    }
  }
  return { main, effect };
}

function weekIdSet(week: WeekMenu, except?: string): Set<string> {
  const used = new Set<string>();
  for (let d = 0; d < 7; d++) {
    const day = week[String(d)];
    if (!day) continue;
    for (const id of [...(day.breakfast ?? []), ...(day.dinner ?? [])]) if (id !== except) used.add(id);
  }
  return used;
}

/** The boost of a dish under a grade, from its cached facet information. */
export function gradeBoost(f: FacetInfo, grade: BmiGrade | null): number {
  return grade === '偏瘦' ? f.boostThin : grade === '超重' ? f.boostOver : 0;
}

/**
 * Picks one dish: fresh dishes first (all of the pool once it is used up), scored by how new their
 * main ingredients and effects are to the week, the BMI boost and a little noise; then one of the
 * best three at random (a stable sort's top three: earlier candidates first among equals).
 * Updates the used set and the counts; null for an empty pool.
 */
export function smartPick(
  pool: readonly Recipe[],
  state: RecipeState,
  used: Set<string>,
  mainCounts: TagCounts,
  effectCounts: TagCounts,
  rand: RandomSource = platformRandom,
  grade: BmiGrade | null = latestGrade(state),
): string | null {
  if (pool.length === 0) return null;
  let anyFresh = false;
  for (const r of pool) {
    if (!used.has(r.id)) {
      anyFresh = true;
      break;
    }
  }
  const top: Recipe[] = [];
  const topScore: number[] = [];
  for (const r of pool) {
    if (anyFresh && used.has(r.id)) continue;
    const f = facetInfoOf(r);
    let score = 0;
    for (const t of f.main) score += 1 - (mainCounts.get(t) ?? 0);
    for (const t of f.effect) score += 1 - (effectCounts.get(t) ?? 0);
    const bb = gradeBoost(f, grade);
    score += 1.5 * bb + 0.6 * rand();
    let i = top.length;
    while (i > 0 && topScore[i - 1] < score) i--;
    if (i < 3) {
      top.splice(i, 0, r);
      topScore.splice(i, 0, score);
      if (top.length > 3) {
        top.pop();
        topScore.pop();
      }
    }
  }
  const chosen = top[Math.min(top.length - 1, Math.floor(rand() * top.length))];
  used.add(chosen.id);
  const f = facetInfoOf(chosen);
  for (const t of f.main) bump(mainCounts, t);
  for (const t of f.effect) bump(effectCounts, t);
  return chosen.id;
}

const isSoup = (r: Recipe): boolean => r.type === 'soup';
const isMealAnchor = (r: Recipe): boolean => facetInfoOf(r).mealAnchor;

export interface GenerateResult {
  /** How many dishes of the pools were kept out because the child is allergic to them. */
  keptOut: number;
}

/**
 * Fills breakfast and dinner of the whole week on show under the manual filters and search text, leaving
 * out every dish that carries one of the child's allergens. A breakfast starts with a dish that makes it a
 * meal (a staple, or protein); its second dish may be anything else, a drink too. With no such dish in the
 * pool the breakfast stays empty rather than being two drinks.
 */
export function autoGenerate(
  state: RecipeState,
  filters?: Filters | null,
  query?: string | null,
  rand: RandomSource = platformRandom,
  allergies?: AllergyCheck | null,
): GenerateResult {
  const week = getWeek(state);
  const { main, effect } = weekTagCounts(week);
  const used = weekIdSet(week);
  const grade = latestGrade(state);
  let keptOut = 0;
  for (const meal of ['breakfast', 'dinner'] as const) {
    const { safe: pool, keptOut: out } = withoutAllergens(filterRcpPool(meal, state, filters, query), allergies);
    keptOut += out;
    const soups = pool.filter(isSoup);
    const dishes = pool.filter((r) => !isSoup(r));
    const anchors = meal === 'breakfast' ? dishes.filter(isMealAnchor) : dishes;
    for (let d = 0; d < 7; d++) {
      const list: string[] = [];
      if (meal === 'dinner') {
        const soup = smartPick(soups, state, used, main, effect, rand, grade);
        if (soup !== null) list.push(soup);
      }
      const first = smartPick(anchors, state, used, main, effect, rand, grade);
      if (first !== null) {
        list.push(first);
        const second = smartPick(dishes, state, used, main, effect, rand, grade);
        if (second !== null) list.push(second);
      }
      week[String(d)][meal] = list;
    }
  }
  return { keptOut };
}

/**
 * Replaces one dish by a fresh one of the same kind (soup for soup, dish for dish), ignoring the
 * manual filters but never offering one the child is allergic to. The replaced dish is left out of the
 * candidates whenever any other exists, so the swap never hands back the same dish. A breakfast keeps a
 * dish that makes it a meal: when the rest of the slot has none, the replacement is one.
 */
export function swapDish(
  state: RecipeState,
  day: number,
  meal: MealSlot,
  id: string,
  rand: RandomSource = platformRandom,
  allergies?: AllergyCheck | null,
): string | null {
  if (!Number.isInteger(day) || day < 0 || day > 6 || !isMealSlot(meal)) return null;
  const week = getWeek(state);
  const { main, effect } = weekTagCounts(week);
  const used = weekIdSet(week, id);
  const pool = withoutAllergens(filterRcpPool(meal, state, null, ''), allergies).safe;
  const old = recipeById(id);
  let sameKind = old && isSoup(old) ? pool.filter(isSoup) : pool.filter((r) => !isSoup(r));
  if (meal === 'breakfast') {
    const rest = week[String(day)][meal].filter((x) => x !== id).map(recipeById);
    if (!rest.some((r) => r !== null && isMealAnchor(r))) sameKind = sameKind.filter(isMealAnchor);
  }
  const others = sameKind.filter((r) => r.id !== id);
  const picked = smartPick(others.length > 0 ? others : sameKind, state, used, main, effect, rand);
  if (picked === null) return null;
  const slot = [...week[String(day)][meal]];
  const at = slot.indexOf(id);
  if (at >= 0) slot[at] = picked;
  else slot.push(picked);
  week[String(day)][meal] = slot;
  return picked;
}

/** The manual picking list: seeded reshuffle for a non-zero batch, then by boost and average rating. */
export function recommendRcp(
  meal: string,
  state: RecipeState,
  filters?: Filters | null,
  query?: string | null,
  batch = 0,
  allergies?: AllergyCheck | null,
): Recipe[] {
  const list = withoutAllergens(filterRcpPool(meal, state, filters, query), allergies).safe;
  const b = typeof batch === 'number' && Number.isFinite(batch) ? Math.trunc(batch) : 0;
  if (b !== 0) shuffleInPlace(list, mulberry32(batchSeed(b)));
  const grade = latestGrade(state);
  const stats = ratingStats(state);
  const keyed = list.map((r, at) => ({ r, bb: gradeBoost(facetInfoOf(r), grade), avg: avgOf(stats.get(r.id)), at }));
  keyed.sort((x, y) => y.bb - x.bb || y.avg - x.avg || x.at - y.at);
  return keyed.map((k) => k.r);
}
