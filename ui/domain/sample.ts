// Sample content for a new user: a plausible family's data, dated relative to today so that streaks,
// rates, countdowns and the time machine show something at once.
import { publish } from '../core/bus';
import { KEY_FIRST_BOOT, KIND_PREFIX } from '../core/keys';
import { ensureAnonId, loadMine } from '../core/mine';
import { getStorageSync, loadKind, saveKind, setStorageQuietly, storageReadable, isPlainObject } from '../core/store';
import type { HistoryEntry } from './companion';
import { daysAgo, parseDate, todayStr } from './dates';
import { loadRecipes } from './meals/catalogue';
import { autoGenerate } from './meals/engine';
import { setRating } from './meals/ratings';
import { emptyRecipeState, type HealthRecord, type RecipeState } from './meals/state';
import { getWeek } from './meals/week';
import { allOrNothing } from './reset';
import type { PlanLog, ReadingLog, ReadingPlan, UniversalPlan } from './plans';
import { defaultAlarms, defaultSchedule, defaultTasks, type CheckMap, type Milestone } from './schedule';

/** today − n for positive n, today + |n| for negative n. */
const rel = (n: number): string => daysAgo(n);

export function sampleMilestones(): Milestone[] {
  return [
    { date: rel(-7), name: '阶段目标完成过半', pinned: true },
    { date: rel(-17), name: '阶段目标全部完成' },
    { date: rel(-24), name: '阶段收尾（作息调整+整理书包）' },
  ];
}

export function sampleReadingPlans(): ReadingPlan[] {
  const rows: [string, string, string, number, number, number, number | null][] = [
    ['book1', '父与子', 'pages', 15, 200, 10, null],
    ['book2', '西游记少儿版', 'chapters', 2, 40, 10, null],
    ['book3', '米小圈上学记', 'pages', 10, 180, 400, 330],
    ['book4', '十万个为什么', 'chapters', 1, 30, 325, 255],
    ['book5', '小猪唏哩呼噜', 'pages', 12, 160, 250, 180],
    ['book6', '窗边的小豆豆', 'pages', 10, 220, 175, 100],
    ['book7', '了不起的狐狸爸爸', 'chapters', 2, 24, 95, 30],
  ];
  return rows.map(([id, name, mode, daily, total, start, finish]) => {
    const p: ReadingPlan = { id, name, mode, daily, total, startDate: rel(start) };
    if (finish !== null) p.finishDate = rel(finish);
    return p;
  });
}

export function sampleReadingLogs(): ReadingLog[] {
  const out: ReadingLog[] = [];
  for (const [bookId, amount] of [['book1', 10], ['book2', 2]] as const) {
    for (let n = 10; n >= 6; n--) out.push({ bookId, date: rel(n), amount });
  }
  return out;
}

export function samplePlans(): UniversalPlan[] {
  const rows: [string, string, string, number | null, number, number, number | null][] = [
    ['pln1', '每日跳绳', '个', 100, 2000, 10, null],
    ['pln2', '每天口算一页', '页', null, 60, 400, 345],
    ['pln3', '练字打卡', '页', null, 90, 360, 280],
    ['pln4', '英语单词背诵', '个', null, 300, 275, 185],
    ['pln5', '睡前阅读', '天', null, 100, 180, 80],
    ['pln6', '周末户外运动', '次', null, 40, 150, 20],
  ];
  return rows.map(([id, name, unit, daily, total, start, finish]) => ({
    id,
    name,
    unit,
    ...(daily !== null ? { daily } : {}),
    total,
    startDate: rel(start),
    ...(finish !== null ? { finishDate: rel(finish) } : {}),
  }));
}

export function samplePlanLogs(): PlanLog[] {
  const out: PlanLog[] = [];
  for (let n = 10; n >= 6; n--) out.push({ planId: 'pln1', date: rel(n), amount: 100 });
  return out;
}

const READ_MISSED = new Set([83, 57, 29]);

export function sampleTaskCheck(): CheckMap {
  const map: CheckMap = {};
  for (let n = 90; n >= 1; n--) {
    const ds = rel(n);
    const wd = (parseDate(ds) as Date).getDay();
    const entry: Record<string, boolean> = { hw: true, math: true, read: true, write: true };
    if (wd !== 1 && wd !== 3) entry.sport = true;
    if (READ_MISSED.has(n)) entry.read = false;
    map[ds] = entry;
  }
  return map;
}

export function sampleProfile(): Record<string, string> {
  return { name: '朵朵', birthday: '2018-01-07', stage: '2026暑假二升三', startDate: rel(400) };
}

export function sampleHealth(): HealthRecord[] {
  const rows: [number, string, string][] = [
    [380, '116.5', '20.1'],
    [300, '118.2', '21.0'],
    [220, '119.8', '21.8'],
    [140, '121.0', '22.6'],
    [70, '122.4', '23.3'],
    [1, '123.8', '24.1'],
  ];
  return rows.map(([n, height, weight]) => ({ date: rel(n), height, weight }));
}

export function sampleCompanionHistory(): HistoryEntry[] {
  const rows: [number, string, number, number, number][] = [
    [380, '妈妈', 3, 1, 88],
    [300, '爸爸', 2, 0, 92],
    [220, '爷爷', 4, 2, 80],
    [140, '奶奶', 3, 1, 90],
    [70, '自己', 2, 0, 95],
    [40, '妈妈', 4, 1, 91],
    [18, '爸爸', 3, 2, 85],
    [1, '奶奶', 5, 0, 93],
  ];
  return rows.map(([n, name, total, distract, score]) => {
    const day = parseDate(rel(n)) as Date;
    const at = (h: number, m: number) => new Date(day.getFullYear(), day.getMonth(), day.getDate(), h, m).getTime();
    return { date: day.getTime(), start: at(19, 30), end: at(19, 50), total, distract, score, name, note: '' };
  });
}

const SAMPLE_STARS = [5, 4, 5, 3, 4];

/** This week's generated menu and five ratings, when the recipe catalogue can be loaded. */
async function addSampleMenu(state: RecipeState, anonId: string): Promise<void> {
  try {
    if (!(await loadRecipes(anonId))) return;
    const trial: RecipeState = JSON.parse(JSON.stringify(state)) as RecipeState;
    autoGenerate(trial, {}, '');
    const week = getWeek(trial);
    const picked: string[] = [];
    for (let d = 0; d < 7 && picked.length < 5; d++) {
      for (const id of [...week[String(d)].breakfast, ...week[String(d)].dinner]) {
        if (picked.length < 5 && !picked.includes(id)) picked.push(id);
      }
    }
    const today = todayStr();
    picked.forEach((id, i) => setRating(trial, today, id, SAMPLE_STARS[i]));
    state.weeks = trial.weeks;
    state.mealRatings = trial.mealRatings;
  } catch {
    /* without a catalogue the sample has growth records only */
  }
}

/**
 * Overwrites all fourteen kinds with the sample content; the meal plan waits for the catalogue. When the
 * store refuses a write, every kind goes back to what it held before and the promise rejects.
 */
export function loadSampleData(): Promise<void> {
  return allOrNothing(writeSamples);
}

async function writeSamples(): Promise<void> {
  saveKind('schedule', defaultSchedule());
  saveKind('tasks', defaultTasks());
  saveKind('alarms', defaultAlarms());
  saveKind('shortTermMilestones', sampleMilestones());
  saveKind('milestoneDone', {});
  saveKind('readingPlans', sampleReadingPlans());
  saveKind('reading', sampleReadingLogs());
  saveKind('plans', samplePlans());
  saveKind('planLogs', samplePlanLogs());
  saveKind('taskCheck', sampleTaskCheck());
  saveKind('profile', sampleProfile());

  const state: RecipeState = { ...emptyRecipeState(), health: sampleHealth() };
  let anonId = '';
  try {
    anonId = loadMine().anonId || '';
  } catch {
    anonId = '';
  }
  // The menu waits for the catalogue, up to a request's time limit. Whatever writes one of the kinds still to
  // come meanwhile (the family's first edit, "清空示例", a sign-in's download) keeps what it wrote.
  const late = ['recipe', 'companion', 'companionHistory'] as const;
  const storedBefore = late.map(storedKindText);
  await addSampleMenu(state, anonId);
  const untouched = (kind: (typeof late)[number]): boolean => storedKindText(kind) === storedBefore[late.indexOf(kind)];

  if (untouched('recipe')) saveKind('recipe', state);
  if (untouched('companion')) saveKind('companion', null);
  if (untouched('companionHistory')) saveKind('companionHistory', sampleCompanionHistory());
}

function storedKindText(kind: string): unknown {
  return getStorageSync(KIND_PREFIX + kind);
}

const CONTENT_KINDS = ['taskCheck', 'milestoneDone', 'readingPlans', 'plans', 'reading', 'planLogs', 'recipe', 'profile', 'companion', 'companionHistory'];

function isEmptyValue(v: unknown): boolean {
  if (v === null || v === undefined) return true;
  if (Array.isArray(v)) return v.length === 0;
  return isPlainObject(v) && Object.keys(v).length === 0;
}

export function storeHasContent(): boolean {
  return CONTENT_KINDS.some((k) => !isEmptyValue(loadKind(k)));
}

/**
 * The first-start check: marks the first start and, on a store without content, gives the user an
 * identifier and generates the samples. Resolves true when samples were written; rejects when writing them
 * failed (start-up reports it and goes on).
 */
export async function ensureSampleOnce(): Promise<boolean> {
  // An unreadable marker counts as set: never overwrite a store we cannot read.
  if (!storageReadable() || getStorageSync(KEY_FIRST_BOOT)) return false;
  setStorageQuietly(KEY_FIRST_BOOT, '1');
  if (storeHasContent()) return false;
  try {
    ensureAnonId(loadMine());
  } catch {
    /* samples still load without an identifier */
  }
  await loadSampleData();
  publish('ui:changed');
  return true;
}
