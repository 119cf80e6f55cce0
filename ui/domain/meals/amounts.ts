// Amounts of ingredient lines ("鸡蛋 3个", "盐 少许", "胡萝卜 半根"): one reader for the shopping list and
// the nutrition estimate, so both see the same quantity in a line. What cannot be read as a number and a
// unit is kept as written rather than guessed.

/** A quantity with its unit; weights are brought to 克 and volumes to 毫升. */
export interface Measure {
  kind: 'measure';
  qty: number;
  unit: string;
}

/** An amount left to the cook ("少许", "适量"): nothing to add up, nothing to count. */
export interface VagueAmount {
  kind: 'vague';
  word: string;
}

/** Anything else, kept exactly as written ("" when the line names no amount). */
export interface VerbatimAmount {
  kind: 'verbatim';
  text: string;
}

export type Amount = Measure | VagueAmount | VerbatimAmount;

export const VAGUE_WORDS: readonly string[] = ['少许', '适量', '少量', '若干', '一点', '一些', '酌量', '随意', '按口味', '依口味'];

// Units that stand for a weight or a volume, with their factor to 克 or 毫升.
const WEIGHT_UNITS: Readonly<Record<string, number>> = { 克: 1, g: 1, 千克: 1000, 公斤: 1000, kg: 1000, 斤: 500 };
const VOLUME_UNITS: Readonly<Record<string, number>> = { 毫升: 1, ml: 1, 升: 1000, l: 1000 };

const CN_DIGITS: Readonly<Record<string, number>> = { 零: 0, 一: 1, 二: 2, 两: 2, 三: 3, 四: 4, 五: 5, 六: 6, 七: 7, 八: 8, 九: 9 };

/** "三" → 3, "十二" → 12, "二十" → 20, "两" → 2; null for anything else (up to 99). */
function chineseInt(s: string): number | null {
  if (s === '') return null;
  if (s.length === 1 && s in CN_DIGITS) return CN_DIGITS[s];
  const m = /^([一二两三四五六七八九]?)十([一二三四五六七八九]?)$/.exec(s);
  if (!m) return null;
  return (m[1] === '' ? 1 : CN_DIGITS[m[1]]) * 10 + (m[2] === '' ? 0 : CN_DIGITS[m[2]]);
}

const FULL_WIDTH = /[０-９．／Ａ-Ｚａ-ｚ]/g;

/** Full-width digits and letters as plain ones, so "１００ｇ" reads like "100g". */
function halfWidth(s: string): string {
  return s.replace(FULL_WIDTH, (c) => String.fromCharCode(c.charCodeAt(0) - 0xfee0));
}

/**
 * The number at the start of a text and what follows it: "3", "1.5", "1/2", "半", "三", "十二", "四分之一",
 * "1个半" style halves are handled by the caller. Null when the text does not start with a number.
 */
function leadingNumber(s: string): { value: number; rest: string } | null {
  let m = /^(\d+)\s*\/\s*(\d+)/.exec(s);
  if (m) {
    const den = Number(m[2]);
    return den > 0 ? { value: Number(m[1]) / den, rest: s.slice(m[0].length) } : null;
  }
  m = /^\d+(?:\.\d+)?/.exec(s);
  if (m) return { value: Number(m[0]), rest: s.slice(m[0].length) };
  m = /^([一二两三四五六七八九十]{1,3})分之([一二两三四五六七八九十]{1,3})/.exec(s);
  if (m) {
    const den = chineseInt(m[1]);
    const num = chineseInt(m[2]);
    if (den && num !== null) return { value: num / den, rest: s.slice(m[0].length) };
    return null;
  }
  if (s.startsWith('半')) return { value: 0.5, rest: s.slice(1) };
  m = /^[零一二两三四五六七八九十]{1,3}/.exec(s);
  if (m) {
    // The longest run that reads as a whole number ("十二个" → 12, not 1).
    for (let len = m[0].length; len > 0; len--) {
      const v = chineseInt(m[0].slice(0, len));
      if (v !== null) return { value: v, rest: s.slice(len) };
    }
  }
  return null;
}

// Counting units of a kitchen, optionally sized ("小块", "大勺", "小把").
const COUNT_UNITS = [
  '个', '根', '片', '瓣', '颗', '朵', '棵', '块', '盒', '张', '条', '碗', '把', '节', '只', '头', '粒', '勺', '匙', '汤匙', '茶匙',
  '汤勺', '杯', '袋', '包', '罐', '瓶', '段', '串', '枚', '尾', '撮', '捆', '扎', '束', '听', '盘', '碟', '份', '滴', '株', '枝',
];
const UNIT = new RegExp(`^[小大中]?(?:${COUNT_UNITS.join('|')})$`);

/** The amount of an ingredient line, as written after the food name. */
export function parseAmount(raw: unknown): Amount {
  const written = typeof raw === 'string' ? raw.trim() : typeof raw === 'number' && Number.isFinite(raw) ? String(raw) : '';
  if (written === '') return { kind: 'verbatim', text: '' };
  if (VAGUE_WORDS.includes(written)) return { kind: 'vague', word: written };
  // "约 100克", "100克左右": the approximation words add nothing to a shopping list.
  let s = halfWidth(written).replace(/^(?:约|大约|大概)\s*/, '').replace(/\s*(?:左右|上下)$/, '');
  s = s.replace(/\s+/g, '');
  const num = leadingNumber(s);
  if (!num || !Number.isFinite(num.value) || num.value <= 0) return { kind: 'verbatim', text: written };
  let qty = num.value;
  let unit = num.rest;
  // "1个半", "两个半": a half after the unit.
  if (unit.length >= 2 && unit.endsWith('半') && Number.isInteger(qty)) {
    unit = unit.slice(0, -1);
    qty += 0.5;
  }
  // "2两" is a weight (50 克 each); "两个" was read as the number two above.
  if (unit === '两' && /^\d/.test(s)) return { kind: 'measure', qty: qty * 50, unit: '克' };
  const lower = unit.toLowerCase();
  if (lower in WEIGHT_UNITS) return { kind: 'measure', qty: qty * WEIGHT_UNITS[lower], unit: '克' };
  if (lower in VOLUME_UNITS) return { kind: 'measure', qty: qty * VOLUME_UNITS[lower], unit: '毫升' };
  if (!UNIT.test(unit)) return { kind: 'verbatim', text: written };
  return { kind: 'measure', qty, unit };
}

export interface IngLineParts {
  /** The food as written, before the amount. */
  food: string;
  /** The amount text as written ("" when none). */
  amountText: string;
}

// A line written without a blank before its amount: "鸡蛋2个", "盐少许", "葱两根".
const GLUED_AMOUNT = new RegExp(
  `^(.+?)((?:\\d+(?:\\.\\d+)?|半|[一二两三四五六七八九十]{1,3})(?:[小大]?(?:${COUNT_UNITS.join('|')})|克|毫升|g|ml)|${VAGUE_WORDS.join('|')})$`,
  'i',
);

/** Splits an ingredient line at its first blank into the food name and the amount text. */
export function splitIngLine(line: unknown): IngLineParts {
  const text = (typeof line === 'string' ? line : '').trim();
  const m = /^(\S+)\s+(.*)$/u.exec(text);
  if (m) return { food: m[1], amountText: m[2].trim() };
  const glued = GLUED_AMOUNT.exec(text);
  if (glued) return { food: glued[1], amountText: glued[2] };
  return { food: text, amountText: '' };
}

/** Common fractions below a half, as a shopper reads them. */
const SMALL_FRACTIONS: readonly [number, string][] = [
  [1 / 8, '1/8'],
  [1 / 4, '1/4'],
  [1 / 3, '1/3'],
];

/** A quantity as shown: "3", "1.5", "半" for one half, "1/4" for a quarter; at most two decimals. */
export function formatQty(q: number): string {
  if (!Number.isFinite(q) || q <= 0) return '0';
  if (Math.abs(q - 0.5) < 1e-9) return '半';
  for (const [v, t] of SMALL_FRACTIONS) if (Math.abs(q - v) < 1e-9) return t;
  return String(Math.round(q * 100) / 100);
}
