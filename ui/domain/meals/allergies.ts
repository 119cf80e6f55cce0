// The child's allergies (kept on the child profile) matched against dishes like on-demand avoidance words:
// through every name of a food, in the dish's and its side dishes' allergens, ingredient lines and name.
import { normaliseAllergies } from '../allergyList';
import { expandKeywords, keywordTextOf } from './searchIndex';
import type { Recipe } from './types';

/** Which of the child's allergy words a dish carries; built once per list and reused for every dish. */
export interface AllergyCheck {
  readonly words: readonly string[];
  /** The child's words the dish (with its side dishes) carries, in the list's order. */
  hitsOf(r: Recipe): string[];
}

const NONE: readonly string[] = [];

export function allergyCheck(words: unknown): AllergyCheck {
  const list = normaliseAllergies(words);
  if (list.length === 0) return { words: list, hitsOf: () => NONE as string[] };
  // Each word with the other names of the foods it names: "花生" also finds "花生米".
  const terms = list.map((w) => expandKeywords([w.toLowerCase()]));
  const seen = new WeakMap<Recipe, string[]>();
  return {
    words: list,
    hitsOf(r: Recipe): string[] {
      let hits = seen.get(r);
      if (hits === undefined) {
        const text = keywordTextOf(r);
        hits = list.filter((_, i) => terms[i].some((t) => text.includes(t)));
        seen.set(r, hits);
      }
      return hits;
    },
  };
}

/** The dishes of a list the child can eat, and how many were left out. */
export function withoutAllergens(list: readonly Recipe[], check: AllergyCheck | null | undefined): { safe: Recipe[]; keptOut: number } {
  if (!check || check.words.length === 0) return { safe: [...list], keptOut: 0 };
  const safe = list.filter((r) => check.hitsOf(r).length === 0);
  return { safe, keptOut: list.length - safe.length };
}

/** "含过敏原：花生、虾", or "" for a dish the child can eat. */
export function allergyMark(r: Recipe, check: AllergyCheck | null | undefined): string {
  const hits = check ? check.hitsOf(r) : NONE;
  return hits.length > 0 ? `含过敏原：${hits.join('、')}` : '';
}
