// Height and weight records, the BMI with its grade, and the boost a grade gives to matching dishes.
import { isPlainObject } from '../../core/store';
import type { HealthRecord, RecipeState } from './state';

export type BmiGrade = '偏瘦' | '正常' | '超重';

export interface BmiResult {
  bmi: number;
  grade: BmiGrade;
}

function decimal(v: unknown): number {
  if (typeof v === 'number') return v;
  if (typeof v === 'string') return parseFloat(v.trim());
  return NaN;
}

export function computeBMI(height: unknown, weight: unknown): BmiResult | null {
  const h = decimal(height);
  const w = decimal(weight);
  if (!Number.isFinite(h) || !Number.isFinite(w) || h === 0 || w <= 0) return null;
  if (h < 50 || h > 250) return null;
  const raw = w / ((h / 100) * (h / 100));
  const grade: BmiGrade = raw < 18.5 ? '偏瘦' : raw <= 24 ? '正常' : '超重';
  return { bmi: Math.round(raw * 10) / 10, grade };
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

/** The grade of the latest record, or null when it has no BMI. */
export function latestGrade(state: RecipeState): BmiGrade | null {
  const h = latestHealth(state);
  return h ? (computeBMI(h.height, h.weight)?.grade ?? null) : null;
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
