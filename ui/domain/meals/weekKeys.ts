// Week menus are stored under the date of their Monday (YYYY-MM-DD), so a menu stays in its calendar
// week. Plans, backup files and cloud copies from before kept them under their offset from the week they
// were shown in ("0", "1", "-2"); those are re-keyed once, relative to the week they are read in, so what
// the family sees that day does not change.
import { isPlainObject } from '../../core/store';
import { dateStr, mondayOf, parseDate } from '../dates';

const OFFSET_KEY = /^-?\d+$/;

/** The key of the week `offset` weeks from the one holding `now`: the date of its Monday. */
export function mondayKey(offset: number, now: Date = new Date()): string {
  const monday = mondayOf(now);
  return dateStr(new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 7 * offset));
}

/** Whether a key of `weeks` is a week offset as older versions wrote it. */
export function isOffsetKey(key: string): boolean {
  return OFFSET_KEY.test(key) && Number.isSafeInteger(Number(key));
}

/** Whether a key of `weeks` is the date of a Monday, as this version writes it. */
export function isMondayKey(key: string): boolean {
  const d = parseDate(key);
  return d !== null && d.getDay() === 1 && dateStr(d) === key;
}

/**
 * The weeks with every offset key replaced by the Monday of that week, counted from the week of `now`.
 * A week already stored under its Monday wins over an offset-keyed copy of the same week. Answers the
 * very same object when there is nothing to re-key.
 */
export function rekeyWeeks(weeks: Record<string, unknown>, now: Date = new Date()): Record<string, unknown> {
  const offsets = Object.keys(weeks).filter(isOffsetKey);
  if (offsets.length === 0) return weeks;
  const out: Record<string, unknown> = {};
  for (const [key, week] of Object.entries(weeks)) if (!isOffsetKey(key)) out[key] = week;
  for (const key of offsets) {
    const target = mondayKey(Number(key), now);
    if (!Object.prototype.hasOwnProperty.call(out, target)) out[target] = weeks[key];
  }
  return out;
}

/**
 * A stored meal-plan value (as the store, a backup file or a cloud copy holds it) with its weeks under
 * their Mondays. Anything else, and a value already in this form, comes back as the same object.
 */
export function rekeyRecipeValue(value: unknown, now: Date = new Date()): unknown {
  if (!isPlainObject(value) || !isPlainObject(value.weeks)) return value;
  const weeks = rekeyWeeks(value.weeks, now);
  return weeks === value.weeks ? value : { ...value, weeks };
}
