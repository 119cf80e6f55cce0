import { beforeEach, describe, expect, it } from 'vitest';
import { freshMeals, type Meals } from '../../test/freshMeals';
import type { NutrientMap } from './types';
import type { Totals } from './nutrition';
import type { WeekMenu } from './state';

const INGREDIENTS = [
  { id: 'i-tomato', name: '番茄', alias: ['西红柿'] },
  { id: 'i-egg', name: '鸡蛋', alias: ['蛋清', '蛋'] },
  { id: 'i-salt', name: '盐', alias: [] },
  { id: 'i-water', name: '饮用水', alias: ['清水'] },
  { id: 'i-oil', name: '食用油', alias: ['色拉油'] },
  { id: 'i-rice', name: '大米', alias: [] },
  { id: 'i-milk', name: '牛奶', alias: ['纯牛奶'] },
];

// Per 100 g edible part.
const NUTRIENTS: NutrientMap = {
  番茄: { kcal: 15, p: 0.9, f: 0.2, c: 3.3, ca: 4, fe: 0.2 },
  鸡蛋: { kcal: 139, p: 13.1, f: 8.6, c: 2.4, ca: 56, fe: 1.6 },
  蛋清: { kcal: 60, p: 11.6, f: 0.1, c: 3.1, ca: 9, fe: 1.6 },
  食用油: { kcal: 898, f: 99.8, ca: 18, fe: 1.7 },
  大米: { kcal: 346, p: 7.9, f: 0.9, c: 77.2, ca: 8, fe: 1.1 },
  牛奶: { kcal: 65, p: 3.3, f: 3.6, c: 4.9, ca: 107, fe: 0.3 },
};

const RECIPES = [
  { id: 'b1', name: '牛奶米粥', meal: 'breakfast', tags: [], ingredients: ['大米 60克', '纯牛奶 200毫升', '红糖 10克', '蛋清 1个', '鸡蛋 2-3个'] },
  { id: 'd1', name: '番茄炒蛋', meal: 'dinner', stage: ['6-12'], tags: [], ingredients: ['番茄 2个', '鸡蛋 3个', '盐 少许', '食用油 10毫升', '清水 50毫升'] },
  { id: 's1', name: '番茄片', meal: 'dinner', stage: ['6-12'], tags: [], isSide: true, partner: 'd1', ingredients: ['番茄 1个'] },
  { id: 'd2', name: '一盒蛋', meal: 'dinner', stage: ['6-12'], tags: [], ingredients: ['鸡蛋 1盒'] },
];

// Whole dishes, in the catalogue's amounts (番茄 150 g a piece, 鸡蛋 50 g, 蛋清 30 g; oil 0.92 g/ml):
//  b1: 大米 60 g → 207.6 kcal, 4.74 p, 0.54 f, 46.32 c, 4.8 ca, 0.66 fe
//      牛奶 200 g → 130 kcal, 6.6 p, 7.2 f, 9.8 c, 214 ca, 0.6 fe
//      蛋清 30 g → 18 kcal, 3.48 p, 0.03 f, 0.93 c, 2.7 ca, 0.48 fe
//      sum: 355.6 kcal, 14.82 p, 7.77 f, 57.05 c, 221.5 ca, 1.74 fe
//  d1: 番茄 300 g → 45, 2.7, 0.6, 9.9, 12, 0.6; 鸡蛋 150 g → 208.5, 19.65, 12.9, 3.6, 84, 2.4;
//      食用油 9.2 g → 82.616, 0, 9.1816, 0, 1.656, 0.1564
//      with its side dish s1 (番茄 150 g → 22.5, 1.35, 0.3, 4.95, 6, 0.3):
//      sum: 358.616 kcal, 23.7 p, 22.9816 f, 18.45 c, 103.656 ca, 3.4564 fe
const B1: Totals = { kcal: 355.6, p: 14.82, f: 7.77, c: 57.05, ca: 221.5, fe: 1.74 };
const D1: Totals = { kcal: 358.616, p: 23.7, f: 22.9816, c: 18.45, ca: 103.656, fe: 3.4564 };

function expectTotals(got: Totals, want: Totals): void {
  for (const key of Object.keys(want) as (keyof Totals)[]) expect(got[key], key).toBeCloseTo(want[key], 6);
}

const scaled = (t: Totals, k: number): Totals =>
  Object.fromEntries(Object.entries(t).map(([key, v]) => [key, v * k])) as Totals;

let m: Meals;
beforeEach(async () => {
  m = await freshMeals(RECIPES, INGREDIENTS);
});

describe('a dish in the catalogue amounts', () => {
  it('adds up the weighed lines, side dishes included, and lists what it leaves out', () => {
    const b1 = m.dishNutrition(m.recipeById('b1')!, NUTRIENTS);
    expectTotals(b1.totals, B1);
    expect(b1.uncounted).toEqual([
      { food: '红糖', amount: '10克', reason: 'no-data' },
      { food: '鸡蛋', amount: '2-3个', reason: 'unreadable' },
    ]);
    const d1 = m.dishNutrition(m.recipeById('d1')!, NUTRIENTS);
    expectTotals(d1.totals, D1);
    // Water is neither counted nor listed.
    expect(d1.uncounted).toEqual([{ food: '盐', amount: '少许', reason: 'vague' }]);
    expect(m.dishNutrition(m.recipeById('d2')!, NUTRIENTS).uncounted).toEqual([{ food: '鸡蛋', amount: '1盒', reason: 'no-weight' }]);
  });

  it.each([
    // The written name's own figures win over those of the food it is an alias of: 蛋清 30 g → 18 kcal.
    ['蛋清 1个', 18],
    // An alias without figures of its own takes the food's: 西红柿 = 番茄, 150 g → 22.5 kcal.
    ['西红柿 1个', 22.5],
    // 1 勺 = 15 ml of oil at 0.92 g/ml = 13.8 g → 123.924 kcal.
    ['食用油 1勺', 123.924],
    ['鸡蛋 100g', 139],
    ['鸡蛋 半个', 34.75],
  ])('%s brings %s kcal', (line, kcal) => {
    const n = m.lineNutrition(line, NUTRIENTS);
    expect(n.uncounted).toBeNull();
    expect(n.totals.kcal).toBeCloseTo(kcal, 6);
  });

  it.each([
    [{ 番茄: 'x' } as unknown as NutrientMap, 'no-data'],
    [{ 番茄: null } as unknown as NutrientMap, 'no-data'],
    [{}, 'no-data'],
  ])('a food without a usable entry is left out (%j)', (map, reason) => {
    expect(m.lineNutrition('番茄 1个', map).uncounted).toEqual({ food: '番茄', amount: '1个', reason });
  });

  it('counts a missing or unreadable figure as nothing and keeps the others', () => {
    const map = { 番茄: { kcal: 15, p: -3, f: Number.NaN, c: '3.3', fe: 0.2 } } as unknown as NutrientMap;
    const n = m.lineNutrition('番茄 1个', map);
    expectTotals(n.totals, { kcal: 22.5, p: 0, f: 0, c: 0, ca: 0, fe: 0.3 });
  });

  it('follows a new nutrient map', () => {
    const r = m.recipeById('d2')!;
    const richer = { ...NUTRIENTS, 鸡蛋: { kcal: 200 } };
    const d1 = m.recipeById('d1')!;
    expect(m.dishNutrition(d1, NUTRIENTS).totals.kcal).toBeCloseTo(358.616, 6);
    // 300 g tomato 45 + 150 g egg at 200 kcal 300 + oil 82.616 + side dish 22.5.
    expect(m.dishNutrition(d1, richer).totals.kcal).toBeCloseTo(450.116, 6);
    expect(m.dishNutrition(r, richer).uncounted).toHaveLength(1);
  });
});

describe('the week for one child', () => {
  const WEEK: WeekMenu = {
    0: { breakfast: ['b1'], dinner: ['d1'] },
    1: { breakfast: [], dinner: [] },
    2: { breakfast: ['gone'], dinner: ['d1'] },
    3: { breakfast: [], dinner: [] },
    4: { breakfast: [], dinner: [] },
    5: { breakfast: [], dinner: [] },
    6: { breakfast: [], dinner: [] },
  };

  it.each([
    ['3-6', 1 / 5],
    ['6-12', 1 / 4],
    ['12-15', 1 / 3],
    ['15-18', 1 / 3],
    ['nonsense', 1 / 4],
  ])('stage %s eats %f of each family dish', (stage, share) => {
    const w = m.weekNutrition(WEEK, stage, NUTRIENTS);
    expect(w.share).toBeCloseTo(share, 12);
    expectTotals(w.days[0].breakfast, scaled(B1, share));
    expectTotals(w.days[0].dinner, scaled(D1, share));
  });

  it('gives each day its two meals and averages the planned days', () => {
    const w = m.weekNutrition(WEEK, '6-12', NUTRIENTS);
    // Monday: 355.6 / 4 = 88.9 + 358.616 / 4 = 89.654 → 178.554 kcal. Wednesday: the dinner only (its
    // breakfast id is unknown). Average of the two: (178.554 + 89.654) / 2 = 134.104.
    expect(w.days[0].total.kcal).toBeCloseTo(178.554, 6);
    expect(w.days[2].total.kcal).toBeCloseTo(89.654, 6);
    expect(w.days.map((d) => d.planned)).toEqual([true, false, true, false, false, false, false]);
    expect(w.plannedDays).toBe(2);
    expect(w.average.total.kcal).toBeCloseTo(134.104, 6);
    expect(w.average.breakfast.kcal).toBeCloseTo(44.45, 6);
    // Calcium: (221.5 + 103.656) / 4 = 81.289 on Monday, 25.914 on Wednesday → 53.6015.
    expect(w.average.total.ca).toBeCloseTo(53.6015, 6);
    expect(w.uncounted.map((u) => u.food)).toEqual(['红糖', '鸡蛋', '盐']);
    expect(w.days[2].uncounted).toEqual([{ food: '盐', amount: '少许', reason: 'vague' }]);
  });

  it('is all zero for an empty or damaged week', () => {
    const w = m.weekNutrition({} as WeekMenu, '6-12', NUTRIENTS);
    expect(w.plannedDays).toBe(0);
    expectTotals(w.average.total, { kcal: 0, p: 0, f: 0, c: 0, ca: 0, fe: 0 });
    const damaged = { 0: { breakfast: 'b1', dinner: 7 } } as unknown as WeekMenu;
    expect(m.weekNutrition(damaged, '6-12', NUTRIENTS).plannedDays).toBe(0);
  });
});

describe("the child's needs", () => {
  const TODAY = new Date(2026, 7, 5, 10);
  // Reference intakes 2023: EER at PAL II, protein, calcium and iron RNI.
  it.each([
    ['女', '2019-07-01', 7, 1550, 40, 800, 12],
    ['男', '2019-07-01', 7, 1700, 40, 800, 12],
    ['男', '2023-01-01', 3, 1250, 30, 500, 10],
    ['女', '2021-05-05', 5, 1300, 30, 600, 10],
    ['男', '2017-08-05', 9, 1950, 45, 1000, 16],
    ['女', '2017-08-06', 8, 1700, 40, 800, 12],
    ['女', '2014-03-01', 12, 2200, 60, 1000, 18],
    ['男', '2014-03-01', 12, 2600, 70, 1000, 16],
    ['男', '2011-01-01', 15, 2950, 75, 1000, 16],
    ['女', '2008-01-01', 18, 2100, 55, 800, 18],
  ])('%s, born %s (%i): %i kcal, %i g protein, %i mg calcium, %i mg iron', (gender, birthday, age, kcal, p, ca, fe) => {
    expect(m.childNeeds({ gender, birthday }, TODAY)).toEqual({ ok: true, needs: { age, sex: gender === '男' ? 'boy' : 'girl', kcal, p, ca, fe } });
  });

  it.each([
    [{}, '在个人档案中填写孩子的生日和性别后，才能对照每日需要量'],
    [{ gender: '女' }, '在个人档案中填写孩子的生日后，才能对照每日需要量'],
    [{ birthday: '2019-07-01', gender: '保密' }, '在个人档案中填写孩子的性别后，才能对照每日需要量'],
    [{ birthday: '2019-02-30', gender: '女' }, '个人档案里的生日不对，请检查后再对照每日需要量'],
    [{ birthday: '2027-01-01', gender: '女' }, '个人档案里的生日不对，请检查后再对照每日需要量'],
    [{ birthday: '2026-01-01', gender: '男' }, '1 岁以内以奶为主，这里不对照家常菜的营养'],
  ])('%j: %s', (profile, message) => {
    expect(m.childNeeds(profile, TODAY)).toEqual({ ok: false, message });
  });
});

describe('bars against the two meals’ share', () => {
  // A 7-year-old girl: 1550 kcal, 40 g protein, 800 mg calcium, 12 mg iron; the two meals' share is 60 %:
  // 930 kcal, 24 g, 480 mg, 7.2 mg.
  const needs = { age: 7, sex: 'girl' as const, kcal: 1550, p: 40, ca: 800, fe: 12 };
  const fig = (kcal: number, p: number, ca: number, fe: number) => {
    const breakfast = { kcal: kcal / 2, p: p / 4, f: 0, c: 0, ca: 0, fe: fe };
    const dinner = { kcal: kcal / 2, p: (3 * p) / 4, f: 0, c: 0, ca, fe: 0 };
    return { breakfast, dinner, total: { kcal, p, f: 0, c: 0, ca, fe } };
  };

  it('marks a figure within ±10 % of the share as on target', () => {
    // 837 = 0.9 × 930 (on), 21.36 = 0.89 × 24 (off), 528 = 1.1 × 480 (on), 7.992 = 1.11 × 7.2 (off).
    const bars = m.nutrientBars(fig(837, 21.36, 528, 7.992), needs);
    expect(bars.map((b) => [b.key, b.target, b.onTarget])).toEqual([
      ['kcal', 930, true],
      ['p', 24, false],
      ['ca', 480, true],
      ['fe', 7.2, false],
    ]);
    expect(bars[0].ratio).toBeCloseTo(0.9, 12);
    // The meals' parts of the figure: protein 1/4 at breakfast, 3/4 at the main meal.
    expect([bars[1].breakfast, bars[1].dinner]).toEqual([5.34, 16.02]);
  });

  it('is off target with nothing planned', () => {
    expect(m.nutrientBars(fig(0, 0, 0, 0), needs).every((b) => !b.onTarget && b.ratio === 0)).toBe(true);
  });

  it('tells the energy shares of fat and carbohydrate', () => {
    // d1: fat 22.9816 g × 9 = 206.8344 kcal of 358.616 → 57.676 %; carbohydrate 18.45 × 4 = 73.8 → 20.579 %.
    const s = m.energyShares(D1);
    expect(s?.fat).toBeCloseTo(57.676, 3);
    expect(s?.carb).toBeCloseTo(20.579, 3);
    expect(m.energyShares({ kcal: 0, p: 0, f: 0, c: 0, ca: 0, fe: 0 })).toBeNull();
  });
});
