// The child's allergies, kept on the child profile: the catalogue's allergen words plus words of the
// family's own, matched like on-demand avoidance words (through every name of a food, in the dish's and its
// side dishes' allergens, ingredient lines and name).
import { expandKeywords, keywordTextOf } from './searchIndex';
import type { Recipe } from './types';

/** The allergen words the catalogue uses, offered as toggles. */
export const ALLERGEN_WORDS: readonly string[] = ['小麦', '虾', '蟹', '鱼', '贝类', '鸡蛋', '花生', '大豆', '牛奶', '坚果', '芝麻', '芒果'];

export const MAX_ALLERGIES = 30;
export const MAX_ALLERGY_LENGTH = 12;

/** A stored or typed list as kept: trimmed words, none empty or too long, each once, in order. */
export function normaliseAllergies(value: unknown): string[] {
  if (!Array.isArray(value)) return [];
  const out: string[] = [];
  for (const v of value) {
    if (typeof v !== 'string') continue;
    const w = v.trim();
    if (w === '' || w.length > MAX_ALLERGY_LENGTH || out.includes(w)) continue;
    out.push(w);
    if (out.length === MAX_ALLERGIES) break;
  }
  return out;
}

/** The list with the word added at the end, or removed when it is there. */
export function toggleAllergy(list: readonly string[], word: string): string[] {
  const current = normaliseAllergies(list);
  return current.includes(word) ? current.filter((w) => w !== word) : normaliseAllergies([...current, word]);
}

export type AllergyInput = { ok: true; list: string[] } | { ok: false; message: string };

/** Words typed by the parent (commas, enumeration commas or spaces between them) added to the list. */
export function addAllergyWords(list: readonly string[], text: string): AllergyInput {
  const words = text.split(/[，,、\s]+/u).filter((w) => w !== '');
  if (words.length === 0) return { ok: false, message: '请输入过敏的食物' };
  if (words.some((w) => w.length > MAX_ALLERGY_LENGTH)) return { ok: false, message: `每个词最多 ${MAX_ALLERGY_LENGTH} 个字` };
  const current = normaliseAllergies(list);
  const fresh = [...new Set(words)].filter((w) => !current.includes(w));
  if (current.length + fresh.length > MAX_ALLERGIES) return { ok: false, message: `最多记 ${MAX_ALLERGIES} 个过敏原` };
  return { ok: true, list: [...current, ...fresh] };
}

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
