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

/**
 * Looks for many terms in one pass over a text: terms are bucketed by their first two characters (one-
 * character terms by their only one), so each position only tries the few terms that can start there.
 */
class TermScanner {
  private single = new Map<number, number[]>();
  private pairs = new Map<number, { term: string; word: number }[]>();

  constructor(termsByWord: readonly (readonly string[])[]) {
    termsByWord.forEach((terms, word) => {
      for (const term of terms) {
        if (term.length === 0) continue;
        if (term.length === 1) {
          const list = this.single.get(term.charCodeAt(0)) ?? [];
          list.push(word);
          this.single.set(term.charCodeAt(0), list);
        } else {
          const key = term.charCodeAt(0) * 65536 + term.charCodeAt(1);
          const list = this.pairs.get(key) ?? [];
          list.push({ term, word });
          this.pairs.set(key, list);
        }
      }
    });
  }

  /** The indexes of the words any of whose terms occur in the text. */
  wordsIn(text: string, wordCount: number): Set<number> {
    const found = new Set<number>();
    for (let p = 0; p < text.length && found.size < wordCount; p++) {
      const c = text.charCodeAt(p);
      const one = this.single.get(c);
      if (one) for (const w of one) found.add(w);
      if (p + 1 >= text.length) break;
      const bucket = this.pairs.get(c * 65536 + text.charCodeAt(p + 1));
      if (!bucket) continue;
      for (const { term, word } of bucket) if (!found.has(word) && text.startsWith(term, p)) found.add(word);
    }
    return found;
  }
}

export function allergyCheck(words: unknown): AllergyCheck {
  const list = normaliseAllergies(words);
  if (list.length === 0) return { words: list, hitsOf: () => NONE as string[] };
  // Each word with the other names of the foods it names: "花生" also finds "花生米".
  const scanner = new TermScanner(list.map((w) => expandKeywords([w.toLowerCase()])));
  const seen = new WeakMap<Recipe, string[]>();
  return {
    words: list,
    hitsOf(r: Recipe): string[] {
      let hits = seen.get(r);
      if (hits === undefined) {
        const found = scanner.wordsIn(keywordTextOf(r), list.length);
        hits = found.size === 0 ? (NONE as string[]) : list.filter((_, i) => found.has(i));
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
