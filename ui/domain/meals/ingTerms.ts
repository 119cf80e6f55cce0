// Splits an ingredient line into plain text and links to catalogue foods; the longest name wins at
// each position. The term table is built once per ingredient catalogue.
import { catalogueVersion, getIngredients } from './catalogue';

export interface IngSegment {
  text: string;
  /** The id of the linked food; absent for plain text. */
  ingId?: string;
}

interface Term {
  term: string;
  id: string;
}

let table: { version: number; buckets: Map<string, Term[]> } | null = null;

function buckets(): Map<string, Term[]> {
  const v = catalogueVersion();
  if (table && table.version === v) return table.buckets;
  const terms: (Term & { order: number })[] = [];
  for (const ing of getIngredients()) {
    const names = [ing.name, ...(Array.isArray(ing.alias) ? ing.alias : [])];
    for (const term of names) if (typeof term === 'string' && term !== '') terms.push({ term, id: ing.id, order: terms.length });
  }
  // Longest first; equal lengths keep catalogue order (a name before its aliases).
  terms.sort((a, b) => b.term.length - a.term.length || a.order - b.order);
  const map = new Map<string, Term[]>();
  for (const t of terms) {
    const list = map.get(t.term[0]) ?? [];
    // Only the first food with a given text is ever linked.
    if (!list.some((x) => x.term === t.term)) list.push({ term: t.term, id: t.id });
    map.set(t.term[0], list);
  }
  table = { version: v, buckets: map };
  return map;
}

export function ingLineSegments(line: unknown): IngSegment[] {
  const text = typeof line === 'string' ? line : line === undefined || line === null ? '' : String(line);
  const map = buckets();
  if (map.size === 0 || text === '') return text === '' ? [] : [{ text }];
  const out: IngSegment[] = [];
  let plainFrom = 0;
  let p = 0;
  while (p < text.length) {
    const hit = map.get(text[p])?.find((t) => text.startsWith(t.term, p));
    if (!hit) {
      p++;
      continue;
    }
    if (p > plainFrom) out.push({ text: text.slice(plainFrom, p) });
    out.push({ text: hit.term, ingId: hit.id });
    p += hit.term.length;
    plainFrom = p;
  }
  if (plainFrom < text.length) out.push({ text: text.slice(plainFrom) });
  return out;
}
