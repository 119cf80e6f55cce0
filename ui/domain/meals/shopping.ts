// The shopping list of chosen days of a week menu: every ingredient line of every dish (side dishes too),
// one line per food (its catalogue names and aliases merged), amounts added where the units agree, grouped
// the way a market is walked. The catalogue writes amounts for a family of three; the list scales them to
// the number of people cooked for.
import { KEY_SHOPPING_TICKS } from '../../core/keys';
import { isPlainObject, readJsonText, writeJsonText } from '../../core/store';
import { dateStr, mondayOf, parseDate } from '../dates';
import { formatQty, parseAmount, splitIngLine } from './amounts';
import { resolveFood } from './foodNames';
import { recipeById, sidesOf } from './searchIndex';
import type { Recipe } from './types';
import type { WeekMenu } from './state';
import { mealSlots, weekdayNames } from './vocab';

/** Market sections in walking order; the first six are the catalogue's main-ingredient groups. */
export const SHOPPING_GROUPS = ['蔬果', '肉食', '水产', '禽蛋', '菌豆', '谷物', '奶制品', '干货', '调味', '其他'] as const;
export type ShoppingGroup = (typeof SHOPPING_GROUPS)[number];

/** How many people the catalogue's amounts feed. */
export const FAMILY_SIZE = 3;
export const MAX_PEOPLE = 20;

const MAIN_GROUPS = new Set<string>(['蔬果', '肉食', '水产', '禽蛋', '菌豆', '谷物']);
// Foods the catalogue leaves without a group that are not seasonings: where a shopper finds them.
const DAIRY = new Set(['牛奶', '酸奶', '奶酪', '黄油', '淡奶油', '奶粉']);
const DRY_GOODS = new Set([
  '红枣', '枸杞', '桂圆肉', '莲子', '陈皮', '茯苓', '芡实', '荷叶', '甘草', '红茶', '桂花', '西米', '粉丝', '粉条',
  '核桃', '花生', '杏仁', '腰果', '松子', '板栗', '南瓜子', '葵花子', '开心果', '榛子', '芝麻',
]);
const FRESH_HERBS = new Set(['葱', '大葱', '姜', '蒜', '香菜', '欧芹', '柠檬']);
/** Tap water is not bought. */
const NOT_BOUGHT = new Set(['饮用水']);

export function shoppingGroupOf(ing: { name?: unknown; group?: unknown } | null): ShoppingGroup {
  if (!ing) return '其他';
  const group = typeof ing.group === 'string' ? ing.group : '';
  if (MAIN_GROUPS.has(group)) return group as ShoppingGroup;
  const name = typeof ing.name === 'string' ? ing.name : '';
  if (DAIRY.has(name)) return '奶制品';
  if (DRY_GOODS.has(name)) return '干货';
  if (FRESH_HERBS.has(name)) return '蔬果';
  return '调味';
}

export interface ShoppingLine {
  /** "ing:" + the catalogue id for a food named exactly as in the catalogue, else "name:" + the written name. */
  key: string;
  name: string;
  group: ShoppingGroup;
  /** Other names the dishes wrote for the same food ("酱油" on the line "生抽"). */
  alsoWritten: string[];
  /** Summed quantities per unit, for the catalogue's family of three, in first-seen order. */
  measures: { unit: string; qty: number }[];
  /** Amounts left to the cook ("少许", "适量"), each word once. */
  vague: string[];
  /** Amounts that could not be read, as written. */
  verbatim: string[];
  /** The dishes that use the food, each once. */
  dishes: string[];
}

export interface ShoppingList {
  days: number[];
  /** How many dishes are cooked on the chosen days (a dish twice in the week counts twice). */
  dishCount: number;
  groups: { group: ShoppingGroup; lines: ShoppingLine[] }[];
  lineCount: number;
}

/** The chosen weekday indexes, in order, each once; anything else is dropped. */
export function normaliseDays(days: readonly unknown[]): number[] {
  const set = new Set<number>();
  for (const d of days) if (typeof d === 'number' && Number.isInteger(d) && d >= 0 && d <= 6) set.add(d);
  return [...set].sort((a, b) => a - b);
}

/** The days a shopping list starts with: the rest of this week, today included; every day of another week. */
export function defaultShoppingDays(weekOffset: number, today: number): number[] {
  if (weekOffset !== 0) return [0, 1, 2, 3, 4, 5, 6];
  const from = Number.isInteger(today) && today >= 0 && today <= 6 ? today : 0;
  return [0, 1, 2, 3, 4, 5, 6].filter((d) => d >= from);
}

function dishesOf(week: WeekMenu, days: readonly number[]): Recipe[] {
  const out: Recipe[] = [];
  for (const d of days) {
    const day = week[String(d)];
    if (!day) continue;
    for (const meal of mealSlots) {
      const ids = Array.isArray(day[meal]) ? day[meal] : [];
      for (const id of ids) {
        const r = recipeById(id);
        if (r) out.push(r);
      }
    }
  }
  return out;
}

function pushOnce(list: string[], value: string): void {
  if (value !== '' && !list.includes(value)) list.push(value);
}

/** The merged list of the chosen days, in the catalogue's amounts. */
export function buildShoppingList(week: WeekMenu, days: readonly unknown[]): ShoppingList {
  const chosen = normaliseDays(days);
  const dishes = dishesOf(week, chosen);
  const lines = new Map<string, ShoppingLine>();
  for (const dish of dishes) {
    for (const part of [dish, ...sidesOf(dish)]) {
      for (const raw of Array.isArray(part.ingredients) ? part.ingredients : []) {
        const { food, amountText } = splitIngLine(raw);
        if (food === '') continue;
        const match = resolveFood(food);
        if (match.ing && NOT_BOUGHT.has(match.ing.name)) continue;
        const key = match.exact && match.ing ? `ing:${match.ing.id}` : `name:${food}`;
        let line = lines.get(key);
        if (!line) {
          line = {
            key,
            name: match.exact && match.ing ? match.ing.name : food,
            group: shoppingGroupOf(match.ing),
            alsoWritten: [],
            measures: [],
            vague: [],
            verbatim: [],
            dishes: [],
          };
          lines.set(key, line);
        }
        if (food !== line.name) pushOnce(line.alsoWritten, food);
        pushOnce(line.dishes, dish.name);
        const amount = parseAmount(amountText);
        if (amount.kind === 'measure') {
          const m = line.measures.find((x) => x.unit === amount.unit);
          if (m) m.qty += amount.qty;
          else line.measures.push({ unit: amount.unit, qty: amount.qty });
        } else if (amount.kind === 'vague') {
          pushOnce(line.vague, amount.word);
        } else {
          pushOnce(line.verbatim, amount.text);
        }
      }
    }
  }
  const groups = SHOPPING_GROUPS.map((group) => ({ group, lines: [...lines.values()].filter((l) => l.group === group) })).filter(
    (g) => g.lines.length > 0,
  );
  return { days: chosen, dishCount: dishes.length, groups, lineCount: lines.size };
}

export type PeopleInput = { ok: true; people: number } | { ok: false; message: string };

export const PEOPLE_MESSAGE = `人数需为 1-${MAX_PEOPLE} 的整数`;

/** The number of people typed by the parent: a whole number from 1 to 20. */
export function parsePeople(text: unknown): PeopleInput {
  const t = typeof text === 'number' ? String(text) : typeof text === 'string' ? text.trim() : '';
  if (!/^\d{1,2}$/.test(t)) return { ok: false, message: PEOPLE_MESSAGE };
  const n = Number(t);
  return n >= 1 && n <= MAX_PEOPLE ? { ok: true, people: n } : { ok: false, message: PEOPLE_MESSAGE };
}

const WEIGHED = new Set(['克', '毫升']);

/**
 * A summed quantity for a number of people: weights and volumes rounded up to whole grams and millilitres,
 * pieces up to the next half (nobody buys 2.67 eggs); less than half a piece stays as it is.
 */
export function scaledQty(qty: number, unit: string, people: number): number {
  const q = (qty * people) / FAMILY_SIZE;
  // A hair of float error must not round 4.0000000001 eggs up to 4.5.
  if (WEIGHED.has(unit)) return Math.ceil(q - 1e-9);
  if (q < 0.5) return q;
  return Math.ceil(q * 2 - 1e-9) / 2;
}

/** "5个", "1克 + 适量", "300克 + 2个": the line's amount for a number of people. */
export function amountText(line: ShoppingLine, people: number): string {
  const parts = [
    ...line.measures.map((m) => formatQty(scaledQty(m.qty, m.unit, people)) + m.unit),
    ...line.verbatim,
    ...line.vague,
  ];
  return parts.join(' + ');
}

/** "周三至周日", "周一、周三至周四": the chosen days as runs. */
export function daysLabel(days: readonly number[]): string {
  const d = normaliseDays(days);
  const runs: string[] = [];
  for (let i = 0; i < d.length; ) {
    let j = i;
    while (j + 1 < d.length && d[j + 1] === d[j] + 1) j++;
    runs.push(j === i ? weekdayNames[d[i]] : `${weekdayNames[d[i]]}至${weekdayNames[d[j]]}`);
    i = j + 1;
  }
  return runs.join('、');
}

/** The title line shared by the copied text, the print sheet and the file. */
export function shoppingTitle(days: readonly number[], people: number): string {
  return `购物清单 · ${daysLabel(days) || '未选日子'} · ${people} 人`;
}

/** The list as plain text for the clipboard; bought lines are marked. */
export function shoppingText(list: ShoppingList, people: number, ticked: ReadonlySet<string>): string {
  const out = [shoppingTitle(list.days, people)];
  for (const g of list.groups) {
    out.push(`【${g.group}】`);
    for (const l of g.lines) {
      const amount = amountText(l, people);
      out.push(`${ticked.has(l.key) ? '✓' : '·'} ${l.name}${amount ? ' ' + amount : ''}${ticked.has(l.key) ? '（已买）' : ''}`);
    }
  }
  return out.join('\n');
}

/**
 * One CSV cell, always quoted. A cell that a spreadsheet would run as a formula (starting with = + - @, or
 * a tab or carriage return) gets a leading apostrophe, so a food name can never become a formula.
 */
export function csvCell(value: string): string {
  const safe = /^[=+\-@\t\r]/.test(value) ? "'" + value : value;
  return '"' + safe.replace(/"/g, '""') + '"';
}

export const SHOPPING_CSV_HEADER: readonly string[] = ['分类', '食材', '数量', '已买', '用于'];

/** The list as a spreadsheet file: a byte-order mark, quoted cells, rows joined by line feeds. */
export function shoppingCsv(list: ShoppingList, people: number, ticked: ReadonlySet<string>): string {
  const rows: string[][] = [[...SHOPPING_CSV_HEADER]];
  for (const g of list.groups) {
    for (const l of g.lines) rows.push([g.group, l.name, amountText(l, people), ticked.has(l.key) ? '是' : '', l.dishes.join('、')]);
  }
  return '\uFEFF' + rows.map((r) => r.map(csvCell).join(',')).join('\n');
}

export function shoppingFileName(now: Date): string {
  return `购物清单_${dateStr(now).replace(/-/g, '')}.csv`;
}

// Ticks: {"<Monday of the week, YYYY-MM-DD>": [line keys]}, with the number of people cooked for beside them:
// "people": {"<Monday>": n} and "lastPeople": the number last chosen, which a week without its own starts
// from. Readers that know only the ticks skip the two members (they are not dates). A week's ticks and number
// are dropped once the week is over.

interface TickRecord {
  ticks: Record<string, string[]>;
  people: Record<string, number>;
  lastPeople: number | null;
}

const isPeople = (v: unknown): v is number => typeof v === 'number' && Number.isInteger(v) && v >= 1 && v <= MAX_PEOPLE;

function readRecord(): TickRecord {
  const v = readJsonText(KEY_SHOPPING_TICKS);
  const out: TickRecord = { ticks: {}, people: {}, lastPeople: null };
  if (!isPlainObject(v)) return out;
  for (const [week, keys] of Object.entries(v)) {
    if (!parseDate(week) || !Array.isArray(keys)) continue;
    out.ticks[week] = keys.filter((k): k is string => typeof k === 'string');
  }
  if (isPlainObject(v.people)) {
    for (const [week, n] of Object.entries(v.people)) if (parseDate(week) && isPeople(n)) out.people[week] = n;
  }
  if (isPeople(v.lastPeople)) out.lastPeople = v.lastPeople;
  return out;
}

/** Writes the record without the weeks already over; throws when the store refuses. */
function writeRecord(record: TickRecord, now: Date): void {
  const thisMonday = dateStr(mondayOf(now));
  const out: Record<string, unknown> = {};
  for (const [week, keys] of Object.entries(record.ticks)) if (week >= thisMonday && keys.length > 0) out[week] = keys;
  const people: Record<string, number> = {};
  for (const [week, n] of Object.entries(record.people)) if (week >= thisMonday) people[week] = n;
  if (Object.keys(people).length > 0) out.people = people;
  if (record.lastPeople !== null) out.lastPeople = record.lastPeople;
  writeJsonText(KEY_SHOPPING_TICKS, out);
}

/** The bought lines of the week that starts on this Monday. */
export function loadTicks(monday: string): Set<string> {
  return new Set(readRecord().ticks[monday] ?? []);
}

/**
 * Stores the bought lines of a week and drops the ticks of weeks already over. Throws when the store refuses
 * the write, so the caller can keep the list as it was.
 */
export function saveTicks(monday: string, keys: Iterable<string>, now: Date = new Date()): void {
  if (!parseDate(monday)) return;
  const record = readRecord();
  record.ticks[monday] = [...new Set(keys)];
  writeRecord(record, now);
}

/** How many people the week's list is for: its own number, else the number last chosen, else three. */
export function loadPeople(monday: string): number {
  const record = readRecord();
  return record.people[monday] ?? record.lastPeople ?? FAMILY_SIZE;
}

/** Stores the week's number of people (1–20; anything else is ignored). Throws when the store refuses. */
export function savePeople(monday: string, people: number, now: Date = new Date()): void {
  if (!parseDate(monday) || !isPeople(people)) return;
  const record = readRecord();
  record.people[monday] = people;
  record.lastPeople = people;
  writeRecord(record, now);
}
