// Pure helpers of the shopping list and nutrition cards: labels, figures as shown, bar geometry.
import {
  daysLabel,
  fmtMD,
  normaliseDays,
  type BarKey,
  type NutrientBar,
  type NutrientKey,
  type Uncounted,
  type UncountedReason,
} from '../../domain/meals';

/** "周三至周日（8月5日 ~ 8月9日）" for days of the week that starts on `monday`. */
export function daysText(days: readonly number[], monday: Date): string {
  const d = normaliseDays(days);
  if (d.length === 0) return '未选日子';
  const at = (i: number) => fmtMD(new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + i));
  const first = at(d[0]);
  const last = at(d[d.length - 1]);
  return `${daysLabel(d)}（${first === last ? first : `${first} ~ ${last}`}）`;
}

/** "8/5": a day chip's date. */
export function chipDate(monday: Date, day: number): string {
  const d = new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + day);
  return `${d.getMonth() + 1}/${d.getDate()}`;
}

export const NUTRIENT_LABELS: Readonly<Record<NutrientKey, { name: string; unit: string }>> = {
  kcal: { name: '能量', unit: 'kcal' },
  p: { name: '蛋白质', unit: 'g' },
  f: { name: '脂肪', unit: 'g' },
  c: { name: '碳水', unit: 'g' },
  ca: { name: '钙', unit: 'mg' },
  fe: { name: '铁', unit: 'mg' },
};

/** A figure as shown: energy and calcium whole, the others to one decimal. */
export function fmtNutrient(key: NutrientKey, v: number): string {
  const n = Number.isFinite(v) && v > 0 ? v : 0;
  if (key === 'kcal' || key === 'ca') return String(Math.round(n));
  return String(Math.round(n * 10) / 10);
}

/** "1/4", "1/3": the child's share of a dish as a fraction. */
export function shareText(share: number): string {
  const den = Math.round(1 / share);
  return Math.abs(share * den - 1) < 1e-9 ? `1/${den}` : `${Math.round(share * 100)}%`;
}

/** The track of a bar shows 0 to 150 % of the two meals' share; the target sits at two thirds. */
export const BAR_SPAN = 1.5;

export interface BarView {
  key: BarKey;
  name: string;
  valueText: string;
  targetText: string;
  percent: number;
  /** Widths of the breakfast and main-meal parts, in per cent of the track. */
  breakfastWidth: number;
  dinnerWidth: number;
  breakfastText: string;
  dinnerText: string;
  onTarget: boolean;
}

function width(part: number, target: number): number {
  if (!(target > 0) || !(part > 0)) return 0;
  return Math.round((Math.min(part / target, BAR_SPAN) / BAR_SPAN) * 1000) / 10;
}

export function barView(b: NutrientBar): BarView {
  const { name, unit } = NUTRIENT_LABELS[b.key];
  const bw = width(b.breakfast, b.target);
  // The whole bar is capped at the end of the track; the main meal takes what is left of it.
  const total = width(b.value, b.target);
  return {
    key: b.key,
    name,
    valueText: `${fmtNutrient(b.key, b.value)} / ${fmtNutrient(b.key, b.target)} ${unit}`,
    targetText: `${fmtNutrient(b.key, b.target)} ${unit}`,
    percent: Math.round(b.ratio * 100),
    breakfastWidth: Math.min(bw, total),
    dinnerWidth: Math.max(0, Math.round((total - Math.min(bw, total)) * 10) / 10),
    breakfastText: `早餐 ${fmtNutrient(b.key, b.breakfast)}`,
    dinnerText: `正餐 ${fmtNutrient(b.key, b.dinner)}`,
    onTarget: b.onTarget,
  };
}

const REASON_TEXT: Readonly<Record<UncountedReason, string>> = {
  vague: '用量未定',
  unreadable: '用量看不懂',
  'no-weight': '换算不了克数',
  'no-data': '没有营养数据',
};
const REASON_ORDER: readonly UncountedReason[] = ['vague', 'unreadable', 'no-weight', 'no-data'];

/** The left-out lines by reason: "用量未定：盐（少许）、白胡椒粉（少许）". */
export function uncountedRows(list: readonly Uncounted[]): { reason: UncountedReason; label: string; items: string }[] {
  return REASON_ORDER.map((reason) => {
    const items = list.filter((u) => u.reason === reason).map((u) => (u.amount ? `${u.food}（${u.amount}）` : u.food));
    return { reason, label: REASON_TEXT[reason], items: items.join('、') };
  }).filter((r) => r.items !== '');
}
