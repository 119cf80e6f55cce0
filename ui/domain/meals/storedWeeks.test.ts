// Meal plans and backup files written by version 1.4.0 (fixtures in ../fixtures) open unchanged: each week
// shows the same dishes on the day they are read.
import { readFileSync } from 'node:fs';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadKind } from '../../core/store';
import { applyBackup, backupText, buildBackup, parseBackupText } from '../backup';
import { pullAllFromCloud } from '../cloud';
import { getProfile } from '../profile';
import { memoryStore } from '../../test/setup';
import { loadRecipe } from './recipeState';
import { getWeek, weekMonday } from './week';
import { rekeyRecipeValue } from './weekKeys';
import { dateStr } from '../dates';

const fixture = (name: string): string => readFileSync(new URL(`../fixtures/${name}`, import.meta.url), 'utf8');

// A Sunday: "this week" runs from 7 to 13 September 2026.
const SUNDAY = new Date(2026, 8, 13, 21, 0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(SUNDAY);
});
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

/** The dishes of the week at this offset from the current one, as the page shows them. */
function shown(offset: number): { monday: string; dishes: string[] } {
  const s = loadRecipe();
  s.weekOffset = offset;
  const week = getWeek(s);
  const dishes: string[] = [];
  for (let d = 0; d < 7; d++) for (const meal of ['breakfast', 'dinner'] as const) for (const id of week[String(d)][meal]) dishes.push(`${d}${meal[0]}:${id}`);
  return { monday: dateStr(weekMonday(s)), dishes };
}

function expectWeeksOf140(): void {
  expect(shown(0)).toEqual({ monday: '2026-09-07', dishes: ['0b:b020', '0d:d001', '6d:d031'] });
  expect(shown(1)).toEqual({ monday: '2026-09-14', dishes: ['0b:b021', '2d:d020'] });
  expect(shown(-1)).toEqual({ monday: '2026-08-31', dishes: ['4d:d011'] });
  expect(shown(2).dishes).toEqual([]);
}

describe('meal plans written by 1.4.0', () => {
  it('a stored meal-plan state shows every week where it was', () => {
    memoryStore().setItem('mp_kind_recipe', fixture('recipe-store-1.4.0.txt'));
    const s = loadRecipe();
    expect(s.weekOffset).toBe(1);
    expect(s.health).toEqual([{ date: '2026-09-01', height: '122', weight: '23' }]);
    expect(s.mealRatings).toEqual({ '2026-09-08': { b020: 5 } });
    expectWeeksOf140();
  });

  it('a backup file imports with its weeks where they were', () => {
    const parsed = parseBackupText(fixture('backup-1.4.0.json'));
    expect(parsed.ok).toBe(true);
    if (!parsed.ok) return;
    expect(applyBackup(parsed.data)).toBe(14);
    expect(getProfile()).toEqual({ name: '朵朵', gender: '女', birthday: '2019-07-01' });
    expectWeeksOf140();
  });

  it('is re-keyed by its Mondays once, so the next week still finds each menu in its calendar week', () => {
    memoryStore().setItem('mp_kind_recipe', fixture('recipe-store-1.4.0.txt'));
    loadRecipe();
    // Written back under the Mondays at the first read, Sunday 13 September.
    expect(Object.keys((loadKind('recipe') as { weeks: object }).weeks).sort()).toEqual(['2026-08-31', '2026-09-07', '2026-09-14', '2026-09-21']);
    // Monday: the week planned as "next week" on Sunday is this week now; last Sunday's menu is last week's.
    vi.setSystemTime(new Date(2026, 8, 14, 7, 0));
    expect(shown(0)).toEqual({ monday: '2026-09-14', dishes: ['0b:b021', '2d:d020'] });
    expect(shown(-1)).toEqual({ monday: '2026-09-07', dishes: ['0b:b020', '0d:d001', '6d:d031'] });
  });

  it('an import or a cloud copy is re-keyed on the day it arrives, not on the day the page is next shown', async () => {
    const parsed = parseBackupText(fixture('backup-1.4.0.json'));
    if (!parsed.ok) throw new Error('fixture unreadable');
    const old = parsed.data.recipe;
    applyBackup(parsed.data);
    vi.setSystemTime(new Date(2026, 8, 14, 7, 0));
    expect(shown(0).dishes).toEqual(['0b:b021', '2d:d020']);

    // The same plan uploaded by 1.4.0, pulled on Sunday, looked at on Monday.
    memoryStore().clear();
    vi.setSystemTime(SUNDAY);
    vi.stubGlobal('fetch', async (url: string) =>
      new Response(JSON.stringify(new URL(url).searchParams.get('kind') === 'recipe' ? { data: old } : {}), { status: 200 }),
    );
    await expect(pullAllFromCloud('ANON2345')).resolves.toBe(1);
    vi.setSystemTime(new Date(2026, 8, 14, 7, 0));
    expect(shown(0).dishes).toEqual(['0b:b021', '2d:d020']);
  });
});

describe('backup files written by this version', () => {
  it('read back exactly, also in another week', () => {
    memoryStore().setItem('mp_kind_recipe', fixture('recipe-store-1.4.0.txt'));
    loadRecipe();
    const text = backupText(buildBackup());
    memoryStore().clear();
    vi.setSystemTime(new Date(2026, 9, 5, 12, 0));
    const parsed = parseBackupText(text);
    if (!parsed.ok) throw new Error('own backup unreadable');
    applyBackup(parsed.data);
    expect(backupText(buildBackup())).toBe(text);
    // Four weeks on, the week planned for 14 September is four weeks back.
    expect(shown(-3)).toEqual({ monday: '2026-09-14', dishes: ['0b:b021', '2d:d020'] });
  });
});

describe('re-keying the weeks of a stored plan', () => {
  const week = (id: string) => ({ 0: { breakfast: [id], dinner: [] } });

  it.each([
    ['offsets become Mondays, counted from the week read in', { '0': week('a'), '-1': week('b'), '2': week('c') }, { '2026-09-07': week('a'), '2026-08-31': week('b'), '2026-09-21': week('c') }],
    ['a week already under its Monday wins over an offset copy of it', { '0': week('old'), '2026-09-07': week('new') }, { '2026-09-07': week('new') }],
    ['other keys are left as they are', { 'x': week('x'), '2026-09-14': week('d'), '1.5': week('e') }, { 'x': week('x'), '2026-09-14': week('d'), '1.5': week('e') }],
  ])('%s', (_what, weeks, expected) => {
    const stored = { stage: '3-6', weeks };
    expect(rekeyRecipeValue(stored)).toEqual({ stage: '3-6', weeks: expected });
  });

  it('hands back the very value when there is nothing to re-key', () => {
    for (const v of [null, 'x', [1], { weeks: [] }, { weeks: { '2026-09-14': {} } }]) expect(rekeyRecipeValue(v)).toBe(v);
  });
});
