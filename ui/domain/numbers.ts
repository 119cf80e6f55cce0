// Numbers as parents type them: full-width digits and signs (the default of many Chinese input methods), a
// decimal comma, and a trailing unit the field names ("124cm", "30 公斤", "64斤"). Every numeric field reads
// through `readNumber`, so they all accept the same spellings and refuse the same junk.

/** The units a field accepts, each with the factor that turns it into the field's own unit. */
export type UnitTable = Readonly<Record<string, number>>;

export const HEIGHT_UNITS: UnitTable = { cm: 1, 厘米: 1, 公分: 1 };
/** One 斤 is half a kilogram. */
export const WEIGHT_UNITS: UnitTable = { kg: 1, 公斤: 1, 千克: 1, 斤: 0.5 };
export const COUNT_UNITS: UnitTable = { 个: 1 };

/** A field whose unit is a word of its own ("页", "分钟", a plan's "公里"): that word, and nothing else. */
export function unitsOf(...words: readonly string[]): UnitTable {
  const table: Record<string, number> = {};
  for (const w of words) {
    const t = typeof w === 'string' ? w.trim() : '';
    if (t) table[t] = 1;
  }
  return table;
}

const NUMBER_THEN_UNIT = /^([+-]?)(\d+(?:\.\d*)?|\.\d+)\s*(.*)$/;

/** Full-width and look-alike characters folded to their plain forms, blanks at both ends removed. */
function fold(text: string): string {
  return text
    .normalize('NFKC')
    .replace(/[\u2212\u2012\u2013\u2014]/g, '-')
    .replace(/。/g, '.')
    .trim();
}

/**
 * The number the text spells in the field's unit, or null when it spells none. Refused: an empty text, more
 * than one number, a unit the field does not name, and a comma followed by exactly three digits ("1,500"),
 * which may be a thousands mark as well as a decimal comma.
 */
export function readNumber(text: unknown, units: UnitTable = {}): number | null {
  if (typeof text === 'number') return Number.isFinite(text) ? text : null;
  if (typeof text !== 'string') return null;
  let t = fold(text);
  const comma = /^([+-]?\d+),(\d+)/.exec(t);
  if (comma) {
    if (comma[2].length === 3) return null;
    t = `${comma[1]}.${comma[2]}${t.slice(comma[0].length)}`;
  }
  const m = NUMBER_THEN_UNIT.exec(t);
  if (!m) return null;
  const unit = m[3].trim();
  let factor = 1;
  if (unit !== '') {
    const key = Object.keys(units).find((u) => u.toLowerCase() === unit.toLowerCase());
    if (key === undefined) return null;
    factor = units[key];
  }
  const n = Number(m[2]) * factor * (m[1] === '-' ? -1 : 1);
  return Number.isFinite(n) ? n : null;
}
