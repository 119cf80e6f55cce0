import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadMine } from '../core/mine';
import { getStorageSync, loadKind, saveKind } from '../core/store';
import { loadRecipe } from './meals/recipeState';
import { getWeek } from './meals/week';
import { bookProgress, getReadingLogs, getReadingPlans } from './plans';
import { getMilestones, getTaskCheck, globalStreak, taskStreakAndTotal } from './schedule';
import { daysLeft } from './dates';

function offline() {
  vi.stubGlobal('fetch', async () => {
    throw new TypeError('offline');
  });
}

function recipeService() {
  const list = [
    ...Array.from({ length: 6 }, (_, i) => ({ id: `b${i}`, name: `早${i}`, meal: 'breakfast', tags: ['粥'] })),
    ...Array.from({ length: 6 }, (_, i) => ({ id: `d${i}`, name: `晚${i}`, meal: 'dinner', stage: ['6-12'], tags: [] })),
  ];
  vi.stubGlobal('fetch', async () => new Response(JSON.stringify({ ok: true, list }), { status: 200 }));
}

// The recipe catalogue and the event bus live for the whole run, so each test loads its own copies.
let sample: typeof import('./sample');
let bus: typeof import('../core/bus');

beforeEach(async () => {
  vi.resetModules();
  sample = await import('./sample');
  bus = await import('../core/bus');
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(2026, 6, 15, 9, 0)); // a Wednesday
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('loadSampleData', () => {
  it('writes ninety days of check-ins: a 90-day streak, read 28 in a row and 87 in all', async () => {
    offline();
    await sample.loadSampleData();
    const map = getTaskCheck();
    expect(Object.keys(map)).toHaveLength(90);
    expect(map['2026-07-15']).toBeUndefined();
    expect(globalStreak(map)).toBe(90);
    expect(taskStreakAndTotal(map, 'read')).toEqual({ streak: 28, total: 87 });
    expect(taskStreakAndTotal(map, 'hw').total).toBe(90);
    expect(taskStreakAndTotal(map, 'screen').total).toBe(0);
    let mondaysAndWednesdays = 0;
    for (let n = 1; n <= 90; n++) if ([1, 3].includes(new Date(2026, 6, 15 - n).getDay())) mondaysAndWednesdays++;
    expect(mondaysAndWednesdays).toBe(25);
    expect(taskStreakAndTotal(map, 'sport').total).toBe(90 - mondaysAndWednesdays);
    expect(Object.keys(map['2026-07-14'])).toEqual(['hw', 'math', 'read', 'write', 'sport']);
  });

  it('dates goals, plans and records relative to today', async () => {
    offline();
    await sample.loadSampleData();
    const goals = getMilestones();
    expect(goals[0]).toEqual({ date: '2026-07-22', name: '阶段目标完成过半', pinned: true });
    expect(daysLeft(goals[0].date)).toBe(7);
    const books = getReadingPlans();
    expect(books).toHaveLength(7);
    expect(books[0]).toEqual({ id: 'book1', name: '父与子', mode: 'pages', daily: 15, total: 200, startDate: '2026-07-05' });
    expect(bookProgress(books[0], books, getReadingLogs())).toMatchObject({ read: 50, pct: 25, done: false });
    expect(bookProgress(books[2], books, getReadingLogs())).toMatchObject({ done: true, days: 71 });
    expect(loadKind('plans')).toContainEqual({ id: 'pln2', name: '每天口算一页', unit: '页', total: 60, startDate: '2025-06-10', finishDate: '2025-08-04' });
    expect(loadKind('profile')).toEqual({ name: '朵朵', birthday: '2018-01-07', stage: '2026暑假二升三', startDate: '2025-06-10' });
    const history = loadKind('companionHistory') as { date: number; start: number; end: number; score: number }[];
    expect(history).toHaveLength(8);
    expect(history[7].date).toBe(new Date(2026, 6, 14).getTime());
    expect(history[7].end - history[7].start).toBe(20 * 60_000);
    expect(new Date(history[7].start).getHours()).toBe(19);
    expect(loadKind('companion')).toBeNull();
  });

  it('without the service the meal plan holds the growth records only', async () => {
    offline();
    await sample.loadSampleData();
    const s = loadRecipe();
    expect(s.health).toHaveLength(6);
    expect(s.health[5]).toEqual({ date: '2026-07-14', height: '123.8', weight: '24.1' });
    expect(s.weeks).toEqual({});
    expect(s.mealRatings).toEqual({});
  });

  it('with the catalogue it holds this week\'s menu and five ratings', async () => {
    recipeService();
    await sample.loadSampleData();
    const s = loadRecipe();
    const week = getWeek(s);
    expect(week['0'].breakfast).toHaveLength(2);
    expect(week['0'].dinner).toHaveLength(2);
    const rated = s.mealRatings['2026-07-15'];
    const firstFive = [...week['0'].breakfast, ...week['0'].dinner, week['1'].breakfast[0]];
    expect(Object.keys(rated)).toEqual(firstFive);
    expect(Object.values(rated)).toEqual([5, 4, 5, 3, 4]);
  });
});

describe('a family that starts using the program while the menu waits for the catalogue', () => {
  it('keeps what it wrote meanwhile; the kinds it did not touch still get their samples', async () => {
    let answer: (r: Response) => void = () => {};
    vi.stubGlobal('fetch', () => new Promise<Response>((res) => (answer = res)));
    const loading = sample.loadSampleData();
    await vi.waitFor(() => expect(loadKind('tasks')).not.toEqual([]));
    const own = { weeks: {}, health: [{ date: '2026-07-15', height: '125', weight: '25' }] };
    saveKind('recipe', own);
    saveKind('companion', { running: true });
    answer(new Response(JSON.stringify({ ok: false }), { status: 200 }));
    await loading;
    expect(loadKind('recipe')).toEqual(own);
    expect(loadKind('companion')).toEqual({ running: true });
    expect((loadKind('companionHistory') as unknown[]).length).toBeGreaterThan(0);
  });
});

describe('a store that refuses a write', () => {
  it('puts every kind back, also when the refusal comes after the catalogue answered', async () => {
    offline();
    saveKind('tasks', [{ id: 'mine', name: '我的任务', target: '' }]);
    saveKind('recipe', { weeks: {}, health: [{ date: '2026-07-01', height: '120', weight: '22' }] });
    const keys = ['schedule', 'tasks', 'taskCheck', 'profile', 'recipe', 'companionHistory'].map((k) => `mp_kind_${k}`);
    const before = keys.map((k) => localStorage.getItem(k));
    const store = localStorage;
    const set = store.setItem.bind(store);
    store.setItem = (k: string, v: string) => {
      if (k === 'mp_kind_companionHistory') throw new Error('QuotaExceededError');
      set(k, v);
    };
    await expect(sample.loadSampleData()).rejects.toThrow('QuotaExceededError');
    expect(keys.map((k) => localStorage.getItem(k))).toEqual(before);
  });
});

describe('ensureSampleOnce', () => {
  it('on a fresh store marks the first start, gives an identifier and loads the samples', async () => {
    offline();
    const changed = vi.fn();
    bus.subscribe('ui:changed', changed);
    await expect(sample.ensureSampleOnce()).resolves.toBe(true);
    bus.unsubscribe('ui:changed', changed);
    expect(getStorageSync('mp_first_boot_v1')).toBe('1');
    expect(loadMine().anonId).toMatch(/^[A-HJ-NP-Z2-9]{8}$/);
    expect(Object.keys(getTaskCheck())).toHaveLength(90);
    expect(changed).toHaveBeenCalledOnce();
  });

  it('does nothing on a second start, even after everything was emptied', async () => {
    offline();
    await sample.ensureSampleOnce();
    saveKind('taskCheck', {});
    await expect(sample.ensureSampleOnce()).resolves.toBe(false);
    expect(getTaskCheck()).toEqual({});
  });

  it('an unreadable store is left alone', async () => {
    offline();
    const store = globalThis.localStorage;
    const broken = Object.create(store) as Storage;
    broken.getItem = () => {
      throw new Error('SecurityError');
    };
    broken.setItem = store.setItem.bind(store);
    (globalThis as { localStorage?: Storage }).localStorage = broken;
    await expect(sample.ensureSampleOnce()).resolves.toBe(false);
    (globalThis as { localStorage?: Storage }).localStorage = store;
    expect(getStorageSync('mp_first_boot_v1')).toBe('');
    expect(loadKind('taskCheck')).toBeNull();
  });

  it('a store that already holds a profile gets the marker but no samples', async () => {
    offline();
    saveKind('profile', { name: '小明' });
    await expect(sample.ensureSampleOnce()).resolves.toBe(false);
    expect(getStorageSync('mp_first_boot_v1')).toBe('1');
    expect(loadKind('taskCheck')).toBeNull();
  });
});
