// Stored records may be damaged and catalogues may come from anywhere: nothing here may throw.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { KINDS } from '../core/keys';
import { saveKind } from '../core/store';
import { buildBackup } from './backup';
import { alarmTick } from './alarmEngine';
import { getCompanion, growthSummary } from './companion';
import { loadRecipe } from './meals/recipeState';
import { fmtMD, getWeek, weekMonday } from './meals/week';
import { bookProgress, getPlanLogs, getPlans, getReadingLogs, getReadingPlans, planProgressOf } from './plans';
import { buildTmEvents } from './timeline';
import { getSchedule, getTasks, getAlarms, getMilestones, getTaskCheck, getMilestoneDone, weekRateStats, taskStreakAndTotal } from './schedule';
import { getProfile } from './profile';
import { loadMine } from '../core/mine';
import { loadUi } from '../core/prefs';
import { memoryStore } from '../test/setup';
import { freshMeals } from '../test/freshMeals';

const anyKinds = fc.record(Object.fromEntries(KINDS.map((k) => [k, fc.jsonValue({ maxDepth: 4 })])) as Record<string, fc.Arbitrary<unknown>>);

const recipeLike = fc.oneof(
  fc.jsonValue({ maxDepth: 3 }),
  fc.record(
    {
      id: fc.oneof(fc.string(), fc.integer(), fc.constant(null)),
      name: fc.oneof(fc.string(), fc.constant(undefined)),
      meal: fc.constantFrom('breakfast', 'dinner', 'lunch', 5),
      stage: fc.oneof(fc.array(fc.constantFrom('3-6', '6-12', 7)), fc.string()),
      tags: fc.oneof(fc.array(fc.constantFrom('水产', '补脑益智', '滋补养身', '汤', 3)), fc.constant('x')),
      type: fc.constantFrom('soup', 'dish', 1, null),
      isSide: fc.oneof(fc.boolean(), fc.string()),
      ingredients: fc.oneof(fc.array(fc.string()), fc.integer()),
      allergy: fc.oneof(fc.array(fc.string()), fc.constant(null)),
    },
    { requiredKeys: [] },
  ),
);

const ingredientLike = fc.oneof(
  fc.jsonValue({ maxDepth: 2 }),
  fc.record({ id: fc.option(fc.string()), name: fc.oneof(fc.string(), fc.integer()), alias: fc.oneof(fc.array(fc.string()), fc.string()) }, { requiredKeys: [] }),
);

describe('damaged input', () => {
  it('every reader and derived view copes with any stored value', () => {
    fc.assert(
      fc.property(anyKinds, (values) => {
        for (const k of KINDS) saveKind(k, values[k]);
        const state = loadRecipe();
        getWeek(state);
        fmtMD(weekMonday(state));
        getCompanion();
        growthSummary();
        const books = getReadingPlans();
        for (const b of books) bookProgress(b, books, getReadingLogs());
        const plans = getPlans();
        for (const p of plans) planProgressOf(p, plans, getPlanLogs());
        for (const e of buildTmEvents()) expect(typeof e.date).toBe('string');
        alarmTick(new Date(2026, 0, 5, 7, 30));
        expect(Object.keys(buildBackup())).toHaveLength(16);
      }),
      { numRuns: 150 },
    );
  });

  it('the engine copes with any catalogue and any meal-plan state', async () => {
    await fc.assert(
      // Each run loads its catalogue into fresh modules, through the cache loader the product uses.
      fc.asyncProperty(fc.array(recipeLike, { maxLength: 30 }), fc.array(ingredientLike, { maxLength: 10 }), fc.jsonValue({ maxDepth: 4 }), fc.string(), async (recipes, ings, stored, q) => {
        const m = await freshMeals(recipes, ings);
        saveKind('recipe', stored);
        const state = loadRecipe();
        m.autoGenerate(state, { 主材: ['水产'] }, q);
        const week = getWeek(state);
        const first = week['0'].dinner[0] ?? 'none';
        m.swapDish(state, 0, 'dinner', first);
        m.recommendRcp('breakfast', state, {}, q, 7);
        m.filterRcpPool('dinner', state, null, q);
        m.facetValueCounts(state, {}, q);
        for (const r of m.recommendOnDemand(state, { 功效: ['补脑益智'] }, ['水产'], q)) expect(r.pct).toBeLessThanOrEqual(99);
        m.ingLineSegments(q);
      }),
      { numRuns: 150 },
    );
    // 150 fresh module loads take about a second alone and several times that on a loaded machine: the limit
    // is for a hang, not a measure of speed.
  }, 30_000);
});

describe('getters never throw on damaged stored text', () => {
  const keys = ['mp_kind_schedule', 'mp_kind_tasks', 'mp_kind_alarms', 'mp_kind_taskCheck', 'mp_kind_shortTermMilestones',
    'mp_kind_milestoneDone', 'mp_kind_profile', 'mp_mine', 'ui_prefs'];
  const junk = fc.oneof(
    fc.string(),
    fc.json().map((j) => JSON.stringify({ data: JSON.parse(j) })),
    fc.json().map((j) => JSON.stringify({ data: j })),
    fc.constantFrom('{"data":"{\\"2026-12-15\\":null}"}', '{"data":"[null,1,\\"x\\"]"}', '{"data":{"__proto__":1}}'),
  );
  it('for any value under any key', () => {
    fc.assert(
      fc.property(fc.constantFrom(...keys), junk, (key, raw) => {
        memoryStore().clear();
        memoryStore().setItem(key, raw);
        const tasks = getTasks();
        const map = getTaskCheck();
        getSchedule(); getAlarms(); getMilestones(); getMilestoneDone(); getProfile(); loadMine(); loadUi();
        weekRateStats(map, tasks);
        for (const t of tasks) taskStreakAndTotal(map, String(t?.id));
      }),
      { numRuns: 400 },
    );
  });
});
