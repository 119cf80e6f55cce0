// The child's allergy list as kept on the child profile (`allergies`): the catalogue's allergen words and
// words of the family's own. Plain list handling, so the settings page needs nothing of the meal planner.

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
