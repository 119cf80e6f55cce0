// The week on show: access with in-place repair, slot edits and the week's dates.
import { isPlainObject } from '../../core/store';
import { dateStr, mondayOf } from '../dates';
import type { DayMenu, MealSlot, RecipeState, WeekMenu } from './state';
import { normaliseWeekOffset } from './recipeState';
import { isMealSlot } from './vocab';
import { mondayKey } from './weekKeys';

export function emptyWeek(): WeekMenu {
  const w: WeekMenu = {};
  for (let d = 0; d < 7; d++) w[String(d)] = { breakfast: [], dinner: [] };
  return w;
}

/** Key of the week on show in `weeks`: the date of its Monday, YYYY-MM-DD. */
export function weekKey(state: RecipeState, now: Date = new Date()): string {
  return mondayKey(normaliseWeekOffset(state?.weekOffset), now);
}

function slotList(v: unknown): string[] {
  let items: string[];
  if (Array.isArray(v)) {
    items = [];
    for (const x of v) {
      if (typeof x === 'string') items.push(x);
      else if (typeof x === 'number' && Number.isFinite(x)) items.push(String(x));
    }
  } else if (typeof v === 'string') {
    items = v === '' ? [] : [v];
  } else if (typeof v === 'number' && Number.isFinite(v)) {
    items = [String(v)];
  } else {
    items = [];
  }
  return [...new Set(items)];
}

function normaliseDay(v: unknown): DayMenu {
  const day = isPlainObject(v) ? v : {};
  return { breakfast: slotList(day.breakfast), dinner: slotList(day.dinner) };
}

/** The week on show, repaired in place: seven days, two slots each, text ids without repeats. */
export function getWeek(state: RecipeState): WeekMenu {
  if (!isPlainObject(state.weeks)) state.weeks = {};
  const key = weekKey(state);
  const stored = state.weeks[key];
  const src: Record<string, unknown> = isPlainObject(stored) ? stored : {};
  const week: WeekMenu = {};
  for (let d = 0; d < 7; d++) week[String(d)] = normaliseDay(src[String(d)]);
  state.weeks[key] = week;
  return week;
}

function validDay(day: unknown): day is number {
  return typeof day === 'number' && Number.isInteger(day) && day >= 0 && day <= 6;
}

function slotOf(state: RecipeState, day: number, meal: MealSlot): string[] {
  return getWeek(state)[String(day)][meal];
}

export function addDish(state: RecipeState, day: number, meal: MealSlot, id: string): void {
  if (!validDay(day) || !isMealSlot(meal) || typeof id !== 'string' || id === '') return;
  const list = slotOf(state, day, meal);
  if (!list.includes(id)) list.push(id);
}

export function removeDish(state: RecipeState, day: number, meal: MealSlot, id: string): void {
  if (!validDay(day) || !isMealSlot(meal)) return;
  const week = getWeek(state);
  week[String(day)][meal] = week[String(day)][meal].filter((x) => x !== id);
}

export function clearMeal(state: RecipeState, day: number, meal: MealSlot): void {
  if (!validDay(day) || !isMealSlot(meal)) return;
  getWeek(state)[String(day)][meal] = [];
}

export function clearWeek(state: RecipeState): void {
  if (!isPlainObject(state.weeks)) state.weeks = {};
  state.weeks[weekKey(state)] = emptyWeek();
}

/** Every id of the week, in day and slot order, each once. */
export function weekIds(week: WeekMenu): string[] {
  const ids = new Set<string>();
  for (let d = 0; d < 7; d++) {
    const day = week[String(d)];
    if (!day) continue;
    for (const id of day.breakfast) ids.add(id);
    for (const id of day.dinner) ids.add(id);
  }
  return [...ids];
}

/** Today's weekday index, Monday 0 … Sunday 6. */
export function todayIdx(now: Date = new Date()): number {
  return (now.getDay() + 6) % 7;
}

/** Midnight of the Monday of the week on show. */
export function weekMonday(state: RecipeState, now: Date = new Date()): Date {
  const monday = mondayOf(now);
  const off = normaliseWeekOffset(state?.weekOffset);
  return new Date(monday.getFullYear(), monday.getMonth(), monday.getDate() + 7 * off);
}

/** "3月9日": month and day without leading zeros. */
export function fmtMD(d: Date): string {
  if (!(d instanceof Date) || Number.isNaN(d.getTime())) return '';
  return `${d.getMonth() + 1}月${d.getDate()}日`;
}

/** The date string of a weekday of the week on show. */
export function weekDayDate(state: RecipeState, day: number, now: Date = new Date()): string {
  const m = weekMonday(state, now);
  return dateStr(new Date(m.getFullYear(), m.getMonth(), m.getDate() + day));
}
