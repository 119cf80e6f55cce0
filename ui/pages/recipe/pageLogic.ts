// Pure helpers of the Meals page: input checks, labels, the growth curve and derived lists.
import type { WeekRecipeData } from '../../cards/weekRecipeCard';
import {
  allergyMark,
  gradeRecord,
  fmtMD,
  getRecipes,
  getWeek,
  ratingStats,
  recipeById,
  stageGuideOf,
  weekdayNames,
  type AllergyCheck,
  type BmiGrade,
  type GradedRecord,
  type HealthRecord,
  type MealSlot,
  type NutrientEntry,
  type NutrientMap,
  type Recipe,
  type RecipeState,
} from '../../domain/meals';
import type { ChildProfile } from '../../domain/profile';
import { HEIGHT_UNITS, WEIGHT_UNITS, readNumber } from '../../domain/numbers';

/** Rounded to one decimal and written as the shortest decimal text: 135 → "135", 123.84 → "123.8". */
export function oneDecimal(n: number): string {
  return String(Math.round(n * 10) / 10);
}

export type HealthInput = { ok: false; message: string } | { ok: true; height: string; weight: string };

export function checkHealthInput(heightText: string, weightText: string): HealthInput {
  const ht = heightText.trim();
  const wt = weightText.trim();
  if (ht === '' && wt === '') return { ok: false, message: '至少填身高或体重' };
  // Read as parents type them: "１２４", "124cm", "64斤" (converted to kilograms).
  const h = ht === '' ? null : readNumber(ht, HEIGHT_UNITS) ?? NaN;
  const w = wt === '' ? null : readNumber(wt, WEIGHT_UNITS) ?? NaN;
  if (h !== null && (!Number.isFinite(h) || h < 20 || h > 250)) return { ok: false, message: '身高需在 20-250 cm 之间' };
  if (w !== null && (!Number.isFinite(w) || w < 0.5 || w > 200)) return { ok: false, message: '体重需在 0.5-200 kg 之间' };
  return { ok: true, height: h === null ? '' : oneDecimal(h), weight: w === null ? '' : oneDecimal(w) };
}

export interface GradeLabel {
  text: string;
  tone: 'thin' | 'normal' | 'over' | 'none';
}

const GRADE_TEXT: Record<BmiGrade, [string, GradeLabel['tone']]> = {
  偏瘦: ['偏瘦（推荐偏高热量菜）', 'thin'],
  正常: ['正常（均衡推荐）', 'normal'],
  超重: ['超重（推荐清淡低卡菜）', 'over'],
};

/** Which reference graded the record; without a birthday or gender, how to get the child grade. */
function basisText(g: GradedRecord, profile: ChildProfile | null | undefined): string {
  if (g.basis === 'wst') return '按儿童标准 WS/T 586-2018、WS/T 456-2014';
  if (g.basis === 'who') return '按儿童标准 WHO 年龄别 BMI';
  const known = profile && typeof profile.birthday === 'string' && profile.birthday !== '' && (profile.gender === '男' || profile.gender === '女');
  return known ? '按成人标准' : '按成人标准，在个人档案填写生日和性别后按儿童标准评估';
}

export function gradeLabel(latest: HealthRecord | null, profile: ChildProfile | null | undefined): GradeLabel {
  const g = latest ? gradeRecord(latest, profile) : null;
  if (!latest || !g) return { text: '记录后计算 BMI 档', tone: 'none' };
  const [tail, tone] = GRADE_TEXT[g.grade];
  // The finer word of a child table (肥胖, 轻度消瘦 …) replaces the grade before its advice.
  const text = g.detail === g.grade ? tail : tail.replace(g.grade, g.detail);
  return { text: `最新 ${latest.date} · BMI ${g.bmi} · ${text} · ${basisText(g, profile)}`, tone };
}

/** Records newest first (the history list). */
export function historyRows(health: readonly HealthRecord[]): HealthRecord[] {
  return [...health].filter((r) => r && typeof r.date === 'string').sort((a, b) => (a.date < b.date ? 1 : a.date > b.date ? -1 : 0));
}

function round1(n: number): number {
  return Math.round(n * 10) / 10;
}

/** Polyline points "x,y x,y …" of one series, or null when it has fewer than two points. */
export function seriesPoints(values: readonly number[]): string | null {
  const n = values.length;
  if (n < 2) return null;
  const min = Math.min(...values);
  const max = Math.max(...values);
  const range = max - min || 1;
  return values
    .map((v, i) => `${round1(29 + (i / (n - 1)) * 278)},${round1(115 - ((v - min) / range) * 86)}`)
    .join(' ');
}

function positive(text: unknown): number | null {
  const n = typeof text === 'string' ? parseFloat(text) : NaN;
  return Number.isFinite(n) && n > 0 ? n : null;
}

/** The weight and height lines of the growth curve, oldest record first. */
export function growthCurve(health: readonly HealthRecord[]): { weight: string | null; height: string | null } {
  const sorted = [...health].filter((r) => r && typeof r.date === 'string').sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  const weights = sorted.map((r) => positive(r.weight)).filter((v): v is number => v !== null);
  const heights = sorted.map((r) => positive(r.height)).filter((v): v is number => v !== null);
  return { weight: seriesPoints(weights), height: seriesPoints(heights) };
}

/** "本周 ", "第+2周 " or "第-1周 ", then the Monday and Sunday of the week on show. */
export function weekRangeText(offset: number, monday: Date): string {
  const prefix = offset === 0 ? '本周 ' : offset > 0 ? `第+${offset}周 ` : `第${offset}周 `;
  const sunday = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 6);
  return `${prefix}${fmtMD(monday)} ~ ${fmtMD(sunday)}`;
}

export interface NutrientRow {
  name: string;
  kcal: string;
  p: string;
  f: string;
  c: string;
  src: string;
}

function valueText(v: unknown): string {
  if (typeof v === 'number' && Number.isFinite(v)) return String(v);
  if (typeof v === 'string' && v.trim() !== '') return v.trim();
  return '-';
}

/** The first `limit` foods whose name contains the trimmed query, in the map's order. */
export function nutrientLookup(map: NutrientMap, query: string, limit = 20): NutrientRow[] {
  const q = query.trim();
  if (q === '') return [];
  const rows: NutrientRow[] = [];
  for (const name of Object.keys(map)) {
    if (!name.includes(q)) continue;
    const e: NutrientEntry = map[name] && typeof map[name] === 'object' ? map[name] : {};
    rows.push({
      name,
      kcal: valueText(e.kcal),
      p: valueText(e.p),
      f: valueText(e.f),
      c: valueText(e.c),
      src: typeof e.src === 'string' ? e.src : '',
    });
    if (rows.length >= limit) break;
  }
  return rows;
}

/** The known dishes of a slot, in slot order. */
export function knownDishes(ids: readonly string[]): Recipe[] {
  const out: Recipe[] = [];
  for (const id of ids) {
    const r = recipeById(id);
    if (r) out.push(r);
  }
  return out;
}

/**
 * Names of a slot's known dishes for the menu picture, soups marked with a pot, and a dish the child is
 * allergic to followed by "（含过敏原：…）".
 */
export function slotText(ids: readonly string[], allergies?: AllergyCheck | null): string {
  return knownDishes(ids)
    .map((r) => {
      const name = r.type === 'soup' ? '🍲' + r.name : r.name;
      const mark = allergyMark(r, allergies);
      return mark ? `${name}（${mark}）` : name;
    })
    .join('、');
}

/** What the weekly menu picture shows for the week on show. */
export function weekCardData(state: RecipeState, allergies?: AllergyCheck | null): WeekRecipeData {
  const guide = stageGuideOf(state.stage);
  const week = getWeek(state);
  const slot = (d: number, meal: MealSlot): string[] => week[String(d)]?.[meal] ?? [];
  return {
    age: guide.age,
    kcal: guide.kcal,
    protein: guide.protein,
    days: [...weekdayNames],
    breakfast: weekdayNames.map((_, d) => slotText(slot(d, 'breakfast'), allergies)),
    dinner: weekdayNames.map((_, d) => slotText(slot(d, 'dinner'), allergies)),
  };
}

export interface FavouriteRow {
  recipe: Recipe;
  avg: number;
  count: number;
}

/**
 * Rated catalogue dishes, best average first, then most rated days; at most ten. Dishes that tie on
 * both keep the catalogue order.
 */
export function favourites(state: RecipeState, limit = 10): FavouriteRow[] {
  const stats = ratingStats(state);
  const out: FavouriteRow[] = [];
  for (const recipe of getRecipes()) {
    const s = stats.get(recipe.id);
    if (!s || s.count === 0) continue;
    out.push({ recipe, avg: s.sum / s.count, count: s.count });
  }
  out.sort((a, b) => b.avg - a.avg || b.count - a.count);
  return out.slice(0, Math.max(0, limit));
}

/** Number of pages of a list (at least one) and the page clamped into range. */
export function pageOf(total: number, page: number, size: number): { page: number; pages: number } {
  const pages = Math.max(1, Math.ceil(total / size));
  const p = Number.isFinite(page) ? Math.min(Math.max(0, Math.trunc(page)), pages - 1) : 0;
  return { page: p, pages };
}

/** A picture address counts only when it is not blank. */
export function hasImage(r: { image?: unknown }): boolean {
  return typeof r.image === 'string' && r.image.trim() !== '';
}
