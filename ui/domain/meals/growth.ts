// BMI as an exact decimal, and its grade by the child's age and sex: WS/T 586-2018 (overweight, obesity) with
// WS/T 456-2014 (thinness) from 6 to 18 years, the WHO BMI-for-age references otherwise up to 19 years, and
// the adult thresholds when the profile lacks a birthday or a gender (or the child is grown up).
import reference from './growthReference.json';
import { parseDate } from '../dates';

export type BmiGrade = '偏瘦' | '正常' | '超重';
export type Sex = 'boy' | 'girl';
/** Which table graded a record: the Chinese school-age standards, WHO, or the adult thresholds. */
export type GradeBasis = 'wst' | 'who' | 'adult';

export interface ExactBmi {
  /** The BMI rounded to one decimal, half up, computed exactly from the decimal inputs. */
  bmi: number;
  /** The same, in tenths, for comparisons without floating-point drift. */
  tenths: number;
  /** weight ÷ height² as a fraction of integers (kg·10000 / cm²). */
  num: bigint;
  den: bigint;
}

interface Decimal {
  digits: bigint;
  scale: number;
}

// "123.8" → 1238 / 10¹. A number is read through its shortest decimal text, which is what the user typed.
function toDecimal(v: number): Decimal | null {
  if (!Number.isFinite(v) || v <= 0) return null;
  const m = /^(\d+)(?:\.(\d+))?$/.exec(String(v));
  if (!m) return null;
  const frac = m[2] ?? '';
  return { digits: BigInt(m[1] + frac), scale: frac.length };
}

const pow10 = (n: number): bigint => 10n ** BigInt(n);

/** BMI = weight (kg) × 10000 ÷ height (cm)², rounded half up on the exact value (160 cm, 48 kg → 18.8). */
export function exactBmi(heightCm: number, weightKg: number): ExactBmi | null {
  const h = toDecimal(heightCm);
  const w = toDecimal(weightKg);
  if (!h || !w) return null;
  const num = w.digits * 10000n * pow10(2 * h.scale);
  const den = h.digits * h.digits * pow10(w.scale);
  // Half up: floor((20·num + den) ÷ 2·den) is the BMI in tenths.
  const tenths = Number((20n * num + den) / (2n * den));
  return { bmi: tenths / 10, tenths, num, den };
}

/** The adult thresholds: below 18.5 thin, up to 24 normal, above overweight — on the exact value. */
export function adultGrade(b: ExactBmi): BmiGrade {
  if (b.num * 10n < 185n * b.den) return '偏瘦';
  if (b.num <= 24n * b.den) return '正常';
  return '超重';
}

export function sexOf(gender: unknown): Sex | null {
  if (gender === '男') return 'boy';
  if (gender === '女') return 'girl';
  return null;
}

/** Whole calendar months from the birthday to the day of measurement; −1 before the birthday. */
export function completedMonths(birth: Date, at: Date): number {
  let m = (at.getFullYear() - birth.getFullYear()) * 12 + (at.getMonth() - birth.getMonth());
  if (at.getDate() < birth.getDate()) m--;
  return m;
}

const DAY_MS = 86_400_000;

function daysBetween(birth: Date, at: Date): number {
  // Calendar days, counted at noon so a change of daylight saving time cannot shift the count.
  const a = Date.UTC(birth.getFullYear(), birth.getMonth(), birth.getDate());
  const b = Date.UTC(at.getFullYear(), at.getMonth(), at.getDate());
  return Math.round((b - a) / DAY_MS);
}

export interface ChildGrade {
  grade: BmiGrade;
  /** The finer grade of the table: 肥胖, 超重, 正常, 轻度消瘦, 中重度消瘦 or 消瘦. */
  detail: string;
  basis: GradeBasis;
}

const WST_FIRST_MONTH = 72; // the 6.0 band
const WST_LAST_MONTH = 221; // the end of the 18.0 band
const WHO_LAST_MONTH = 228;

function wstGrade(tenths: number, sex: Sex, months: number): ChildGrade {
  const band = Math.floor(months / 6) - 12;
  const [overweight, obesity] = (sex === 'boy' ? reference.overweightBoys : reference.overweightGirls)[band];
  const thinRows = sex === 'boy' ? reference.thinBoys : reference.thinGirls;
  // The thinness table stops at 17.5; an 18-year-old is graded with that row.
  const [severe, mild] = thinRows[Math.min(band, thinRows.length - 1)];
  // The cut-offs have one decimal and are compared with the BMI as shown.
  if (tenths >= obesity) return { grade: '超重', detail: '肥胖', basis: 'wst' };
  if (tenths >= overweight) return { grade: '超重', detail: '超重', basis: 'wst' };
  if (tenths <= severe) return { grade: '偏瘦', detail: '中重度消瘦', basis: 'wst' };
  if (tenths <= mild) return { grade: '偏瘦', detail: '轻度消瘦', basis: 'wst' };
  return { grade: '正常', detail: '正常', basis: 'wst' };
}

/** The WHO z-score, restricted beyond ±3 as WHO's own software does. */
export function whoZ(bmi: number, sex: Sex, month: number): number {
  const [L, M, S] = (sex === 'boy' ? reference.whoBoys : reference.whoGirls)[month];
  const sd = (k: number) => M * Math.pow(1 + L * S * k, 1 / L);
  const z = (Math.pow(bmi / M, L) - 1) / (L * S);
  if (z > 3) return 3 + (bmi - sd(3)) / (sd(3) - sd(2));
  if (z < -3) return -3 + (bmi - sd(-3)) / (sd(-2) - sd(-3));
  return z;
}

function whoGrade(bmi: number, sex: Sex, month: number): ChildGrade {
  const z = whoZ(bmi, sex, month);
  const young = month <= 60;
  if (z < -2) return { grade: '偏瘦', detail: '消瘦', basis: 'who' };
  if (z > (young ? 3 : 2)) return { grade: '超重', detail: '肥胖', basis: 'who' };
  if (z > (young ? 2 : 1)) return { grade: '超重', detail: '超重', basis: 'who' };
  return { grade: '正常', detail: '正常', basis: 'who' };
}

/** The child grade of a BMI measured on `date`, or null when no child table applies. */
export function childGrade(b: ExactBmi, raw: number, sex: Sex, birthday: unknown, date: unknown): ChildGrade | null {
  const birth = parseDate(birthday);
  const at = parseDate(date);
  if (!birth || !at) return null;
  const months = completedMonths(birth, at);
  if (months < 0) return null;
  if (months >= WST_FIRST_MONTH && months <= WST_LAST_MONTH) return wstGrade(b.tenths, sex, months);
  const month = Math.floor(daysBetween(birth, at) / 30.4375);
  if (month > WHO_LAST_MONTH) return null;
  return whoGrade(raw, sex, month);
}
