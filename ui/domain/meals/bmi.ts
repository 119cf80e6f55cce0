// Height and weight records, the BMI with its grade, and the boost a grade gives to matching dishes.
import { isPlainObject } from '../../core/store';
import { getProfile, type ChildProfile } from '../profile';
import { adultGrade, childGrade, exactBmi, sexOf, type BmiGrade, type GradeBasis } from './growth';
import type { HealthRecord, RecipeState } from './state';

export type { BmiGrade, GradeBasis } from './growth';

export interface BmiResult {
  bmi: number;
  grade: BmiGrade;
}

function decimal(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string') return parseFloat(v.trim());
  return NaN;
}

function bmiOf(height: unknown, weight: unknown): { exact: NonNullable<ReturnType<typeof exactBmi>>; raw: number } | null {
  const h = decimal(height);
  const w = decimal(weight);
  if (!Number.isFinite(h) || !Number.isFinite(w) || h === 0 || w <= 0) return null;
  if (h < 50 || h > 250) return null;
  const exact = exactBmi(h, w);
  return exact ? { exact, raw: w / ((h / 100) * (h / 100)) } : null;
}

/** The BMI (one decimal, half up on the exact value) with the adult grade. */
export function computeBMI(height: unknown, weight: unknown): BmiResult | null {
  const b = bmiOf(height, weight);
  return b ? { bmi: b.exact.bmi, grade: adultGrade(b.exact) } : null;
}

export interface GradedRecord extends BmiResult {
  /** The finer grade shown to the parent (肥胖, 轻度消瘦 …); the adult grade's own word otherwise. */
  detail: string;
  basis: GradeBasis;
}

/**
 * The BMI of a record graded for this child: by age (at the record's date) and sex when the profile has
 * a birthday and a gender and a child table covers that age; by the adult thresholds otherwise.
 */
export function gradeRecord(record: HealthRecord | null | undefined, profile: ChildProfile | null | undefined): GradedRecord | null {
  if (!record) return null;
  const b = bmiOf(record.height, record.weight);
  if (!b) return null;
  const sex = sexOf(profile?.gender);
  const child = sex ? childGrade(b.exact, b.raw, sex, profile?.birthday, record.date) : null;
  if (child) return { bmi: b.exact.bmi, ...child };
  const grade = adultGrade(b.exact);
  return { bmi: b.exact.bmi, grade, detail: grade, basis: 'adult' };
}

function healthList(state: RecipeState): HealthRecord[] {
  return Array.isArray(state?.health) ? state.health.filter((r) => isPlainObject(r) && typeof r.date === 'string') : [];
}

/** The record with the greatest date (the first of equals), or null. */
export function latestHealth(state: RecipeState): HealthRecord | null {
  let best: HealthRecord | null = null;
  for (const r of healthList(state)) if (!best || r.date > best.date) best = r;
  return best;
}

/** The grade of the latest record for this child, or null when it has no BMI. */
export function latestGrade(state: RecipeState, profile: ChildProfile = getProfile()): BmiGrade | null {
  return gradeRecord(latestHealth(state), profile)?.grade ?? null;
}

const THIN_TAGS = ['骨骼发育', '滋补养身', '补脑益智'];
const OVER_PLUS = ['清热解暑', '增强免疫'];

/** The boost of a tag list under a grade. */
export function boostFor(grade: BmiGrade | null, tags: readonly string[] | undefined): number {
  if (!grade || grade === '正常' || !Array.isArray(tags)) return 0;
  if (grade === '偏瘦') return THIN_TAGS.some((t) => tags.includes(t)) ? 2 : 0;
  let b = OVER_PLUS.some((t) => tags.includes(t)) ? 2 : 0;
  if (tags.includes('滋补养身')) b -= 1;
  return b;
}

export function bmiBoost(state: RecipeState, tags: readonly string[] | undefined): number {
  return boostFor(latestGrade(state), tags);
}

/** Replaces the record of the same date or appends the new one. */
export function addHealth(state: RecipeState, record: HealthRecord): void {
  if (!isPlainObject(record) || typeof record.date !== 'string' || record.date === '') return;
  if (!Array.isArray(state.health)) state.health = [];
  const i = state.health.findIndex((r) => isPlainObject(r) && r.date === record.date);
  // Measurements are stored as text; a number from a numeric field is kept, not dropped.
  const asText = (v: unknown): string => (typeof v === 'string' ? v : typeof v === 'number' && Number.isFinite(v) ? String(v) : '');
  const rec: HealthRecord = { date: record.date, height: asText(record.height), weight: asText(record.weight) };
  if (i >= 0) state.health[i] = rec;
  else state.health.push(rec);
}

export function delHealth(state: RecipeState, date: string): void {
  if (!Array.isArray(state.health)) {
    state.health = [];
    return;
  }
  state.health = state.health.filter((r) => !(isPlainObject(r) && r.date === date));
}

/** Shortest decimal text of a measurement rounded to one decimal ("135", "123.8"), or "" for none. */
export function measureText(v: unknown): string {
  const n = decimal(v);
  if (!Number.isFinite(n) || (typeof v === 'string' && v.trim() === '')) return '';
  return String(Math.round(n * 10) / 10);
}
