// On-demand recommendation: wanted effects, main ingredients and forms, excluded main ingredients and
// avoidance words; every dish of the stage gets a score, a match percentage and a reason.
import { isPlainObject } from '../../core/store';
import type { AllergyCheck } from './allergies';
import { latestGrade } from './bmi';
import { gradeBoost } from './engine';
import { getRecipes } from './catalogue';
import { suitsStage } from './pool';
import { avgOf, ratingStats } from './ratings';
import { expandKeywords, facetInfoOf, keywordTextOf } from './searchIndex';
import type { RecipeState } from './state';
import type { OnDemandResult, Wants } from './types';

const WANT_WEIGHTS: readonly [string, number][] = [
  ['功效', 3],
  ['主材', 2],
  ['形式', 1.5],
];

/** Splits avoidance words at commas (Chinese, ASCII, enumeration) and white space. */
export function splitKeywords(keywords: unknown): string[] {
  if (typeof keywords !== 'string') return [];
  const k = keywords.trim().toLowerCase();
  if (k === '') return [];
  return k.split(/[，,、\s]+/u).filter((w) => w !== '');
}

function wantedValues(wants: Wants | null | undefined, facet: string): string[] {
  if (!isPlainObject(wants)) return [];
  const v = wants[facet];
  if (!Array.isArray(v)) return [];
  return [...new Set(v.filter((x): x is string => typeof x === 'string' && x !== ''))];
}

/** The match percentage: share of wants met (at most 99), else the boost-based default. */
export function pct(matchedCount: number, wantCount: number, bb: number): number {
  if (wantCount > 0) return Math.min(99, Math.round((100 * matchedCount) / wantCount));
  return bb > 0 ? 70 + 5 * bb : 60;
}

export function reasonOf(matched: readonly string[], wantCount: number, bb: number, grade: string | null): string {
  if (wantCount > 0 && matched.length === 0) return '未命中所选需求，按体质/评分推荐';
  const pieces: string[] = [];
  if (matched.length > 0) pieces.push(`匹配「${matched.join('·')}」`);
  if (bb > 0 && grade) pieces.push(`适合${grade}体质`);
  return pieces.length > 0 ? pieces.join(' · ') : '综合体质与评分推荐';
}

export function recommendOnDemand(
  state: RecipeState,
  wants?: Wants | null,
  excludes?: readonly string[] | null,
  keywords?: string | null,
  allergies?: AllergyCheck | null,
): OnDemandResult[] {
  const stage = typeof state?.stage === 'string' ? state.stage : '';
  const ex = Array.isArray(excludes) ? excludes.filter((x): x is string => typeof x === 'string') : [];
  const words = expandKeywords(splitKeywords(keywords));
  const wanted = WANT_WEIGHTS.map(([facet, weight]) => ({ values: wantedValues(wants, facet), weight }));
  const wantCount = wanted.reduce((n, w) => n + w.values.length, 0);
  const grade = latestGrade(state);
  const stats = ratingStats(state);

  const results: OnDemandResult[] = [];
  for (const r of getRecipes()) {
    if (r.isSide || !suitsStage(r, stage)) continue;
    if (ex.length > 0 && r.tags.some((t) => ex.includes(t))) continue;
    if (allergies && allergies.hitsOf(r).length > 0) continue;
    if (words.length > 0) {
      const text = keywordTextOf(r);
      if (words.some((w) => text.includes(w))) continue;
    }
    const matched: string[] = [];
    let sum = 0;
    for (const { values, weight } of wanted) {
      for (const v of values) {
        if (r.tags.includes(v)) {
          sum += weight;
          matched.push(v);
        }
      }
    }
    const bb = gradeBoost(facetInfoOf(r), grade);
    const avg = avgOf(stats.get(r.id));
    results.push({
      r,
      total: sum + 1.5 * bb + 0.2 * avg,
      matched,
      pct: pct(matched.length, wantCount, bb),
      bb,
      avg,
      reason: reasonOf(matched, wantCount, bb, grade),
    });
  }
  // Highest total first; equal totals keep the catalogue order.
  const order = results.map((_r, i) => i);
  order.sort((a, b) => results[b].total - results[a].total || a - b);
  return order.map((i) => results[i]);
}

/** Batch b (wrapping, never negative) of a list cut into batches of `size`, with the batch count. */
export function batchOf<T>(list: readonly T[], index: number, size = 12): { items: T[]; shown: number; count: number } {
  const count = Math.max(1, Math.ceil(list.length / size));
  const i = Number.isFinite(index) ? Math.trunc(index) : 0;
  const shown = ((i % count) + count) % count;
  return { items: list.slice(shown * size, shown * size + size), shown, count };
}
