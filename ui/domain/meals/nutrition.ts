// The week's nutrition against the child's needs: energy, protein, fat, carbohydrate, calcium and iron of
// the dishes on the menu, from the ingredient amounts and the nutrient catalogue (per 100 g edible part),
// portioned for one child by stage and set against the Chinese dietary reference intakes for the child's
// age and sex. The menu holds breakfast and the main meal only, so a day's figure covers those two meals
// and is compared with their share of the day's need.
import reference from './dietaryReference.json';
import unitWeights from './unitWeights.json';
import { parseAmount, splitIngLine, type Amount } from './amounts';
import { resolveFood, namesOfFood, type FoodMatch } from './foodNames';
import { catalogueVersion } from './catalogue';
import { recipeById, sidesOf } from './searchIndex';
import type { NutrientEntry, NutrientMap, Recipe } from './types';
import type { MealSlot, StageKey, WeekMenu } from './state';
import { isStageKey } from './vocab';
import { ageOf, type ChildProfile } from '../profile';
import { sexOf, type Sex } from './growth';

export const NUTRIENT_KEYS = ['kcal', 'p', 'f', 'c', 'ca', 'fe'] as const;
export type NutrientKey = (typeof NUTRIENT_KEYS)[number];
export type Totals = Record<NutrientKey, number>;

export function zeroTotals(): Totals {
  return { kcal: 0, p: 0, f: 0, c: 0, ca: 0, fe: 0 };
}

/** Why a line adds nothing: no amount given, an amount we cannot read, no weight for its unit, no figures. */
export type UncountedReason = 'vague' | 'unreadable' | 'no-weight' | 'no-data';

export interface Uncounted {
  food: string;
  amount: string;
  reason: UncountedReason;
}

/**
 * The child's share of a family dish. The catalogue's amounts feed a family of three (two adults and the
 * child); a preschooler eats about half an adult's portion (0.5 of 2.5 portions = 1/5), a primary-school
 * child about two thirds (0.67 of 2.67 ≈ 1/4), a teenager as much as an adult (1/3).
 */
export const CHILD_SHARE: Readonly<Record<StageKey, number>> = { '3-6': 1 / 5, '6-12': 1 / 4, '12-15': 1 / 3, '15-18': 1 / 3 };

export function childShareOf(stage: unknown): number {
  return isStageKey(stage) ? CHILD_SHARE[stage] : CHILD_SHARE['6-12'];
}

/**
 * The share of the day's need, in per cent, that breakfast and the main meal should bring (dietary
 * guidelines for school-age children: breakfast 25–30 %, dinner 30–35 %). The figure compared with is the
 * middle of both ranges together: 27.5 % + 32.5 % = 60 %.
 */
export const MEAL_SHARE_PCT: Readonly<Record<MealSlot, readonly [number, number]>> = { breakfast: [25, 30], dinner: [30, 35] };
export const TWO_MEAL_PCT = (MEAL_SHARE_PCT.breakfast[0] + MEAL_SHARE_PCT.breakfast[1] + MEAL_SHARE_PCT.dinner[0] + MEAL_SHARE_PCT.dinner[1]) / 2;

/** A figure counts as on target within ±10 % of the two meals' share. */
export const ON_TARGET = 0.1;

// Foods that bring nothing and are not worth listing as left out.
const NOTHING_IN_IT = new Set(['饮用水', '水', '清水', '温水', '凉开水', '温开水', '开水', '热水', '冷水']);

type Pieces = Record<string, Record<string, number>>;
const PIECES = unitWeights.pieces as Pieces;
const VOLUME_ML = unitWeights.volumeMl as Record<string, number>;
const DENSITY = unitWeights.densityGPerMl as Record<string, number>;

/** The names a food is looked up under: as written, then its catalogue names, then the matched term. */
function lookupNames(food: string, match: FoodMatch): string[] {
  const names = [food];
  if (match.ing) for (const n of namesOfFood(match.ing)) if (!names.includes(n)) names.push(n);
  if (match.term !== '' && !names.includes(match.term)) names.push(match.term);
  return names;
}

function firstOf<T>(names: readonly string[], table: Readonly<Record<string, T>>): T | undefined {
  for (const n of names) if (Object.prototype.hasOwnProperty.call(table, n)) return table[n];
  return undefined;
}

/** Edible grams of a line's amount; null when the amount cannot be weighed. */
export function gramsOf(amount: Amount, names: readonly string[]): { grams: number } | { reason: UncountedReason } {
  if (amount.kind === 'vague') return { reason: 'vague' };
  if (amount.kind === 'verbatim') return { reason: 'unreadable' };
  const { qty, unit } = amount;
  const density = firstOf(names, DENSITY) ?? 1;
  if (unit === '克') return { grams: qty };
  if (unit === '毫升') return { grams: qty * density };
  for (const n of names) {
    const perPiece = PIECES[n]?.[unit];
    if (typeof perPiece === 'number') return { grams: qty * perPiece };
  }
  const ml = VOLUME_ML[unit];
  if (typeof ml === 'number') return { grams: qty * ml * density };
  return { reason: 'no-weight' };
}

function figure(v: unknown): number {
  return typeof v === 'number' && Number.isFinite(v) && v > 0 ? v : 0;
}

function isEntry(v: unknown): v is NutrientEntry {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/** The nutrient entry of a food: the written name first, then its catalogue names. */
export function nutrientEntryOf(names: readonly string[], map: NutrientMap): NutrientEntry | null {
  for (const n of names) {
    if (!Object.prototype.hasOwnProperty.call(map, n)) continue;
    const e: unknown = map[n];
    if (isEntry(e)) return e;
  }
  return null;
}

export interface LineNutrition {
  totals: Totals;
  uncounted: Uncounted | null;
}

/** What one ingredient line brings, for the whole dish as the catalogue writes it. */
export function lineNutrition(line: unknown, map: NutrientMap): LineNutrition {
  const { food, amountText } = splitIngLine(line);
  const totals = zeroTotals();
  if (food === '') return { totals, uncounted: null };
  const match = resolveFood(food);
  if (NOTHING_IN_IT.has(food) || (match.exact && match.ing && NOTHING_IN_IT.has(match.ing.name))) return { totals, uncounted: null };
  const names = lookupNames(food, match);
  const weighed = gramsOf(parseAmount(amountText), names);
  if ('reason' in weighed) return { totals, uncounted: { food, amount: amountText, reason: weighed.reason } };
  const entry = nutrientEntryOf(names, map);
  if (!entry) return { totals, uncounted: { food, amount: amountText, reason: 'no-data' } };
  const k = weighed.grams / 100;
  for (const key of NUTRIENT_KEYS) totals[key] = figure(entry[key]) * k;
  return { totals, uncounted: null };
}

export interface DishNutrition {
  /** The whole dish, side dishes included, in the catalogue's amounts. */
  totals: Totals;
  uncounted: Uncounted[];
}

function addInto(to: Totals, from: Totals, factor = 1): void {
  for (const key of NUTRIENT_KEYS) to[key] += from[key] * factor;
}

let dishCache: { version: number; map: NutrientMap; dishes: WeakMap<Recipe, DishNutrition> } | null = null;

/** A dish with the side dishes cooked with it; kept per catalogue load and nutrient map. */
export function dishNutrition(r: Recipe, map: NutrientMap): DishNutrition {
  const v = catalogueVersion();
  if (!dishCache || dishCache.version !== v || dishCache.map !== map) dishCache = { version: v, map, dishes: new WeakMap() };
  let hit = dishCache.dishes.get(r);
  if (hit === undefined) {
    const totals = zeroTotals();
    const uncounted: Uncounted[] = [];
    for (const part of [r, ...sidesOf(r)]) {
      for (const line of Array.isArray(part.ingredients) ? part.ingredients : []) {
        const n = lineNutrition(line, map);
        addInto(totals, n.totals);
        if (n.uncounted) uncounted.push(n.uncounted);
      }
    }
    hit = { totals, uncounted };
    dishCache.dishes.set(r, hit);
  }
  return hit;
}

export interface MealFigures {
  breakfast: Totals;
  dinner: Totals;
  total: Totals;
}

export interface DayNutrition extends MealFigures {
  day: number;
  /** At least one known dish is on the day's menu. */
  planned: boolean;
  uncounted: Uncounted[];
}

export interface WeekNutrition {
  days: DayNutrition[];
  /** The average of the planned days; all zero when none is planned. */
  average: MealFigures;
  plannedDays: number;
  /** Every left-out line of the week, each food and reason once. */
  uncounted: Uncounted[];
  share: number;
}

function dedupeUncounted(list: readonly Uncounted[]): Uncounted[] {
  const seen = new Set<string>();
  const out: Uncounted[] = [];
  for (const u of list) {
    const key = `${u.reason}\u0000${u.food}`;
    if (seen.has(key)) continue;
    seen.add(key);
    out.push(u);
  }
  return out;
}

/** The child's portion of every day of a week menu, and the average of its planned days. */
export function weekNutrition(week: WeekMenu, stage: unknown, map: NutrientMap): WeekNutrition {
  const share = childShareOf(stage);
  const days: DayNutrition[] = [];
  const avg: MealFigures = { breakfast: zeroTotals(), dinner: zeroTotals(), total: zeroTotals() };
  const weekLeft: Uncounted[] = [];
  let planned = 0;
  for (let d = 0; d < 7; d++) {
    const day = week[String(d)];
    const fig: DayNutrition = { day: d, planned: false, breakfast: zeroTotals(), dinner: zeroTotals(), total: zeroTotals(), uncounted: [] };
    for (const meal of ['breakfast', 'dinner'] as const) {
      const ids = Array.isArray(day?.[meal]) ? day[meal] : [];
      for (const id of ids) {
        const r = recipeById(id);
        if (!r) continue;
        fig.planned = true;
        const dish = dishNutrition(r, map);
        addInto(fig[meal], dish.totals, share);
        fig.uncounted.push(...dish.uncounted);
      }
    }
    addInto(fig.total, fig.breakfast);
    addInto(fig.total, fig.dinner);
    fig.uncounted = dedupeUncounted(fig.uncounted);
    if (fig.planned) {
      planned++;
      addInto(avg.breakfast, fig.breakfast);
      addInto(avg.dinner, fig.dinner);
      addInto(avg.total, fig.total);
      weekLeft.push(...fig.uncounted);
    }
    days.push(fig);
  }
  if (planned > 0) for (const part of [avg.breakfast, avg.dinner, avg.total]) for (const key of NUTRIENT_KEYS) part[key] /= planned;
  return { days, average: avg, plannedDays: planned, uncounted: dedupeUncounted(weekLeft), share };
}

export interface ChildNeeds {
  age: number;
  sex: Sex;
  kcal: number;
  p: number;
  ca: number;
  fe: number;
}

export type NeedsAnswer = { ok: true; needs: ChildNeeds } | { ok: false; message: string };

type Row = readonly [number, number, number];

function rowFor(rows: readonly Row[], age: number, sex: Sex): number {
  let found = rows[0];
  for (const row of rows) if (row[0] <= age) found = row;
  return sex === 'boy' ? found[1] : found[2];
}

/** The dietary reference of the child's age and sex, or what the profile still lacks. */
export function childNeeds(profile: ChildProfile | null | undefined, today: Date = new Date()): NeedsAnswer {
  const p = profile ?? {};
  const hasBirthday = typeof p.birthday === 'string' && p.birthday.trim() !== '';
  const sex = sexOf(p.gender);
  if (!hasBirthday || !sex) {
    const lacking = [!hasBirthday ? '生日' : '', !sex ? '性别' : ''].filter((s) => s !== '').join('和');
    return { ok: false, message: `在个人档案中填写孩子的${lacking}后，才能对照每日需要量` };
  }
  const age = ageOf(p.birthday, today);
  if (age === null || age < 0 || age > 120) return { ok: false, message: '个人档案里的生日不对，请检查后再对照每日需要量' };
  if (age < 1) return { ok: false, message: '1 岁以内以奶为主，这里不对照家常菜的营养' };
  const r = reference as unknown as Record<'energyKcal' | 'proteinG' | 'calciumMg' | 'ironMg', Row[]>;
  return {
    ok: true,
    needs: {
      age,
      sex,
      kcal: rowFor(r.energyKcal, age, sex),
      p: rowFor(r.proteinG, age, sex),
      ca: rowFor(r.calciumMg, age, sex),
      fe: rowFor(r.ironMg, age, sex),
    },
  };
}

export const REFERENCE_SOURCE: string = reference.source;

export type BarKey = 'kcal' | 'p' | 'ca' | 'fe';

export interface NutrientBar {
  key: BarKey;
  value: number;
  breakfast: number;
  dinner: number;
  /** The two meals' share of the day's need. */
  target: number;
  need: number;
  /** value ÷ target. */
  ratio: number;
  onTarget: boolean;
}

export const BAR_KEYS: readonly BarKey[] = ['kcal', 'p', 'ca', 'fe'];

/** One bar per compared nutrient: the two meals' figure against their share of the day's need. */
export function nutrientBars(fig: MealFigures, needs: ChildNeeds): NutrientBar[] {
  return BAR_KEYS.map((key) => {
    const target = (needs[key] * TWO_MEAL_PCT) / 100;
    const value = fig.total[key];
    const ratio = target > 0 ? value / target : 0;
    return {
      key,
      value,
      breakfast: fig.breakfast[key],
      dinner: fig.dinner[key],
      target,
      need: needs[key],
      ratio,
      onTarget: Math.abs(ratio - 1) <= ON_TARGET + 1e-9,
    };
  });
}

/** Share of the day's energy from fat and from carbohydrate (9 and 4 kcal per gram), in per cent. */
export function energyShares(t: Totals): { fat: number; carb: number } | null {
  if (!(t.kcal > 0)) return null;
  return { fat: (t.f * 9 * 100) / t.kcal, carb: (t.c * 4 * 100) / t.kcal };
}
