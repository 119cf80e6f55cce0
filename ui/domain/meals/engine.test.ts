import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../../test/setup';
import { freshMeals, type Meals } from '../../test/freshMeals';
import { addHealth, bmiBoost, computeBMI, delHealth, latestHealth, measureText } from './bmi';
import { batchOf, splitKeywords } from './ondemand';
import { mulberry32, shuffleInPlace } from './random';
import { recipeAvg, recipeCount, setRating, starStr } from './ratings';
import { loadRecipe, saveRecipe } from './recipeState';
import { emptyRecipeState, type HealthRecord, type RecipeState } from './state';
import { addDish, clearWeek, fmtMD, getWeek, removeDish, todayIdx, weekKey, weekMonday } from './week';
import { mondayKey } from './weekKeys';

type Raw = Record<string, unknown>;
// A breakfast is a staple unless the test says otherwise (主食面点 is a form: it counts towards no tag spread).
const b = (id: string, tags: string[] = ['主食面点'], extra: Raw = {}): Raw => ({ id, name: id, meal: 'breakfast', tags, ...extra });
const d = (id: string, tags: string[] = [], extra: Raw = {}): Raw => ({ id, name: id, meal: 'dinner', stage: ['6-12'], tags, ...extra });
const soup = (id: string, tags: string[] = []): Raw => d(id, tags, { type: 'soup' });

function stateWith(height?: string, weight?: string): RecipeState {
  const s = emptyRecipeState();
  if (height !== undefined) s.health.push({ date: '2026-01-01', height, weight: weight ?? '' });
  return s;
}

const ids = (list: { id: string }[]) => list.map((r) => r.id);

// The catalogue of the test's own copy of the meal modules (see test/freshMeals).
let m: Meals;
afterEach(() => vi.useRealTimers());

describe('computeBMI', () => {
  it.each([
    ['170', '60', 20.8, '正常'],
    ['170', '70', 24.2, '超重'],
    ['150', '54', 24, '正常'],
    ['100', '18.5', 18.5, '正常'],
    ['100', '18.49', 18.5, '偏瘦'],
    ['250', '10', 1.6, '偏瘦'],
  ])('height %s, weight %s → %s %s', (h, w, bmi, grade) => {
    expect(computeBMI(h, w)).toEqual({ bmi, grade });
  });

  it.each([
    ['45', '20'],
    ['251', '60'],
    ['', '20'],
    ['170', ''],
    ['170', '0'],
    ['0', '20'],
    ['abc', '20'],
    [null, undefined],
    ['170', '-5'],
  ])('height %j, weight %j has no BMI', (h, w) => {
    expect(computeBMI(h, w)).toBeNull();
  });
});

describe('health records and the BMI boost', () => {
  it.each([
    [['170', '50'], ['补脑益智', '骨骼发育'], 2],
    [['170', '50'], ['增强免疫'], 0],
    [['170', '80'], ['增强免疫', '滋补养身'], 1],
    [['170', '80'], ['滋补养身'], -1],
    [['170', '80'], ['清热解暑'], 2],
    [['170', '60'], ['补脑益智'], 0],
  ])('latest %j with tags %j boosts %i', ([h, w], tags, boost) => {
    expect(bmiBoost(stateWith(h, w), tags)).toBe(boost);
  });

  it('the latest record decides even when it has only a weight', () => {
    const s = stateWith('170', '50');
    addHealth(s, { date: '2026-02-01', height: '', weight: '30' });
    expect(latestHealth(s)?.date).toBe('2026-02-01');
    expect(bmiBoost(s, ['补脑益智'])).toBe(0);
    addHealth(s, { date: '2026-02-01', height: '170', weight: '50' });
    expect(s.health).toHaveLength(2);
    expect(bmiBoost(s, ['补脑益智'])).toBe(2);
    delHealth(s, '2026-02-01');
    expect(s.health.map((r) => r.date)).toEqual(['2026-01-01']);
    addHealth(s, { date: '2026-03-01', height: 123.8, weight: 24 } as unknown as HealthRecord);
    expect(s.health[1]).toEqual({ date: '2026-03-01', height: '123.8', weight: '24' });
  });

  it.each([
    ['135', '135'],
    ['123.84', '123.8'],
    ['', ''],
    ['x', ''],
  ])('measureText(%j) = %j', (v, t) => expect(measureText(v)).toBe(t));
});

describe('filterRcpPool', () => {
  beforeEach(async () => {
    m = await freshMeals(
      [
        b('b1', ['谷物']),
        d('d1', ['水产', '补脑益智'], { ingredients: ['西红柿 2个', '鱼 1条'] }),
        d('d2', ['禽蛋'], { stage: ['3-6'] }),
        d('d3', ['禽蛋', '补脑益智']),
        d('side', ['蔬果'], { isSide: true, partner: 'd1' }),
        d('d4', ['肉食']),
        { id: 'nostage', name: 'x', meal: 'dinner', tags: [] },
      ],
      [{ id: 'tomato', name: '西红柿', alias: ['番茄', ''] }, { name: '草鱼', alias: ['鱼'] }],
    );
  });

  it('keeps the stage, slot and main-dish rules; breakfasts ignore the stage', () => {
    const s = emptyRecipeState();
    s.stage = '15-18';
    expect(ids(m.filterRcpPool('breakfast', s))).toEqual(['b1']);
    expect(ids(m.filterRcpPool('dinner', s))).toEqual([]);
    expect(ids(m.filterRcpPool('dinner', emptyRecipeState()))).toEqual(['d1', 'd3', 'd4']);
  });

  it('combines facets with AND and values with OR', () => {
    const pool = m.filterRcpPool('dinner', emptyRecipeState(), { 主材: ['水产', '禽蛋'], 功效: ['补脑益智'] });
    expect(ids(pool)).toEqual(['d1', 'd3']);
  });

  it.each([
    ['番茄', ['d1']],
    ['草鱼', ['d1']],
    ['  西红柿 ', ['d1']],
    ['SOUP', []],
    ['肉食', ['d4']],
    ['zzz', []],
  ])('search %j finds %j (names of a food find each other)', (q, expected) => {
    expect(ids(m.filterRcpPool('dinner', emptyRecipeState(), {}, q))).toEqual(expected);
  });

  it('ignores damaged filters', () => {
    const damaged = { 主材: 'x', 功效: [3, null] } as unknown as Record<string, string[]>;
    expect(ids(m.filterRcpPool('dinner', emptyRecipeState(), damaged))).toEqual(['d1', 'd3', 'd4']);
  });

  it('counts facet values over both meals', () => {
    const counts = m.facetValueCounts(emptyRecipeState(), {}, '');
    expect(counts.get('谷物')).toBe(1);
    expect(counts.get('禽蛋')).toBe(1);
    expect(counts.get('补脑益智')).toBe(2);
  });
});

describe('autoGenerate', () => {
  it('with three breakfasts: Monday takes two, Tuesday starts with the third, later days reuse', async () => {
    m = await freshMeals([b('a'), b('b'), b('c')]);
    const s = emptyRecipeState();
    m.autoGenerate(s, {}, '');
    const week = s.weeks[weekKey(s)];
    const mon = week['0'].breakfast;
    expect(mon).toHaveLength(2);
    expect(new Set(mon).size).toBe(2);
    const third = ['a', 'b', 'c'].find((x) => !mon.includes(x));
    expect(week['1'].breakfast[0]).toBe(third);
    for (let day = 1; day < 7; day++) expect(week[String(day)].breakfast).toHaveLength(2);
    expect(week['0'].dinner).toEqual([]);
  });

  it('a repeat inside a generated day disappears when the week is read again', () => {
    const s = emptyRecipeState();
    s.weeks[weekKey(s)] = { '2': { breakfast: ['a', 'a', 5, null], dinner: 'x' } } as never;
    const week = getWeek(s);
    expect(week['2']).toEqual({ breakfast: ['a', '5'], dinner: ['x'] });
    expect(Object.keys(week)).toEqual(['0', '1', '2', '3', '4', '5', '6']);
  });

  it('puts a soup first in each dinner and never in a breakfast', async () => {
    m = await freshMeals([b('b1'), b('b2'), b('bs', [], { type: 'soup' }), soup('s1'), soup('s2'), d('d1'), d('d2'), d('d3')]);
    const s = emptyRecipeState();
    m.autoGenerate(s, {}, '');
    for (let day = 0; day < 7; day++) {
      const w = s.weeks[weekKey(s)][String(day)];
      expect(w.breakfast).not.toContain('bs');
      expect(['s1', 's2']).toContain(w.dinner[0]);
      expect(w.dinner.slice(1).every((id) => id.startsWith('d'))).toBe(true);
    }
  });

  it('without soups a dinner holds two dishes; an empty pool leaves empty slots', async () => {
    m = await freshMeals([d('d1'), d('d2'), d('d3')]);
    const s = emptyRecipeState();
    m.autoGenerate(s, {}, '');
    expect(s.weeks[weekKey(s)]['3'].dinner).toHaveLength(2);
    expect(s.weeks[weekKey(s)]['3'].breakfast).toEqual([]);
  });

  it('a second press avoids the first week while others remain', async () => {
    m = await freshMeals(Array.from({ length: 28 }, (_, i) => b(`b${i}`)));
    const s = emptyRecipeState();
    m.autoGenerate(s, {}, '');
    const first = new Set(Object.values(s.weeks[weekKey(s)]).flatMap((x) => x.breakfast));
    expect(first.size).toBe(14);
    m.autoGenerate(s, {}, '');
    const second = Object.values(s.weeks[weekKey(s)]).flatMap((x) => x.breakfast);
    expect(second.filter((id) => first.has(id))).toEqual([]);
  });

  it('spreads main ingredients: with noise removed, an unused tag wins over a used one', async () => {
    m = await freshMeals([b('fish1', ['水产']), b('fish2', ['水产']), b('egg', ['禽蛋'])]);
    const s = emptyRecipeState();
    // rand 0: no noise, and always the first of the best three.
    m.autoGenerate(s, {}, '', () => 0);
    expect(s.weeks[weekKey(s)]['0'].breakfast).toEqual(['fish1', 'egg']);
  });

  it('the filters and search text restrict the generated week', async () => {
    m = await freshMeals([b('b1', ['谷物']), b('b2', ['禽蛋']), b('b3', ['禽蛋'])]);
    const s = emptyRecipeState();
    m.autoGenerate(s, { 主材: ['禽蛋'] }, '');
    const all = Object.values(s.weeks[weekKey(s)]).flatMap((x) => x.breakfast);
    expect(all).not.toContain('b1');
  });
});

describe('swapDish', () => {
  beforeEach(async () => {
    m = await freshMeals([soup('s1'), soup('s2'), d('d1'), d('d2'), d('d3')]);
  });

  it('swaps a soup for another soup, in place', () => {
    const s = emptyRecipeState();
    getWeek(s)['0'].dinner = ['s1', 'd1'];
    for (let i = 0; i < 20; i++) {
      s.weeks[weekKey(s)]['0'].dinner = ['s1', 'd1'];
      expect(m.swapDish(s, 0, 'dinner', 's1')).toBe('s2');
      expect(s.weeks[weekKey(s)]['0'].dinner).toEqual(['s2', 'd1']);
    }
  });

  it('never hands back the replaced dish while another exists, even one already in the week', () => {
    const s = emptyRecipeState();
    const w = getWeek(s);
    w['0'].dinner = ['d1'];
    w['1'].dinner = ['d2', 'd3'];
    for (let i = 0; i < 20; i++) {
      w['0'].dinner = ['d1'];
      const picked = m.swapDish(s, 0, 'dinner', 'd1');
      expect(picked).not.toBe('d1');
      expect(['d2', 'd3']).toContain(picked);
    }
  });

  it('an id missing from the catalogue draws from the non-soups; a gone id gets the pick appended', () => {
    const s = emptyRecipeState();
    getWeek(s)['2'].dinner = ['ghost'];
    expect(m.swapDish(s, 2, 'dinner', 'ghost')).toMatch(/^d/);
    const before = [...s.weeks[weekKey(s)]['2'].dinner];
    const picked = m.swapDish(s, 2, 'dinner', 'elsewhere');
    expect(s.weeks[weekKey(s)]['2'].dinner).toEqual([...before, picked]);
  });

  it('leaves the week unchanged when nothing can be drawn', async () => {
    m = await freshMeals();
    const s = emptyRecipeState();
    getWeek(s)['0'].dinner = ['x'];
    expect(m.swapDish(s, 0, 'dinner', 'x')).toBeNull();
    expect(s.weeks[weekKey(s)]['0'].dinner).toEqual(['x']);
    expect(m.swapDish(s, 9, 'dinner', 'x')).toBeNull();
  });
});

describe('recommendRcp', () => {
  const cat = Array.from({ length: 12 }, (_, i) => b(`b${i}`));

  it('batch 0 keeps the catalogue order; the same batch always gives the same order', async () => {
    m = await freshMeals(cat);
    const s = emptyRecipeState();
    expect(ids(m.recommendRcp('breakfast', s, {}, '', 0))).toEqual(cat.map((r) => r.id));
    const one = ids(m.recommendRcp('breakfast', s, {}, '', 1));
    expect(ids(m.recommendRcp('breakfast', s, {}, '', 1))).toEqual(one);
    expect(one).not.toEqual(cat.map((r) => r.id));
    expect([...one].sort()).toEqual(cat.map((r) => r.id).sort());
    expect(ids(m.recommendRcp('breakfast', s, {}, '', 2))).not.toEqual(one);
  });

  // Worked out apart from the product code (Mulberry32 and Fisher–Yates written out from their
  // published definitions): batch b seeds 9973 × b + 1, so 9974 and 29920; for batch 3 the first draws
  // are 0.52125, 0.21048, 0.03514, …, and j = floor(draw × (i + 1)) for i = 11 down to 1 gives j = 6, 2,
  // 0, … — the order below.
  it.each([
    [1, ['b2', 'b5', 'b6', 'b0', 'b10', 'b9', 'b7', 'b1', 'b4', 'b3', 'b11', 'b8']],
    [3, ['b3', 'b1', 'b4', 'b8', 'b9', 'b5', 'b10', 'b11', 'b7', 'b0', 'b2', 'b6']],
  ])('batch %i shuffles twelve breakfasts into a known order', async (batch, order) => {
    m = await freshMeals(cat);
    expect(ids(m.recommendRcp('breakfast', emptyRecipeState(), {}, '', batch))).toEqual(order);
  });

  it('orders by boost, then by average rating, ties keeping the order', async () => {
    m = await freshMeals([b('plain'), b('liked'), b('brain', ['补脑益智']), b('loved')]);
    const s = stateWith('170', '50');
    setRating(s, '2026-01-05', 'liked', 4);
    setRating(s, '2026-01-05', 'loved', 5);
    expect(ids(m.recommendRcp('breakfast', s, {}, '', 0))).toEqual(['brain', 'loved', 'liked', 'plain']);
  });
});

describe('random sources', () => {
  // The first draws of Mulberry32, computed apart from the product code from the published steps
  // (t += 0x6D2B79F5; t = imul(t ^ t >>> 15, t | 1); t ^= t + imul(t ^ t >>> 7, t | 61);
  // (t ^ t >>> 14) >>> 0) and given as the 32-bit integer each draw is divided by 2^32 from.
  it.each([
    [1, [2693262067, 11749833, 2265367787, 4213581821]],
    [9974, [2945117092, 3205834954, 1330091138, 2188463274]],
    [29920, [2238736539, 904019305, 150923228, 3384087138]],
    [-9972, [2257565901, 3970148194, 3944321963, 663655993]],
  ])('mulberry32(%i) draws the known sequence', (seed, words) => {
    const rand = mulberry32(seed);
    expect(words.map(() => rand())).toEqual(words.map((w) => w / 2 ** 32));
  });

  it('shuffles from the last index down, swapping i with floor(draw × (i + 1))', () => {
    // Draws 0.9, 0.5, 0: i = 3 → j = 3 (stays), i = 2 → j = 1, i = 1 → j = 0.
    const draws = [0.9, 0.5, 0];
    expect(shuffleInPlace(['a', 'b', 'c', 'd'], () => draws.shift() as number)).toEqual(['c', 'a', 'b', 'd']);
  });
});

describe('recommendOnDemand', () => {
  beforeEach(async () => {
    m = await freshMeals([
      b('brain', ['补脑益智', '水产']),
      b('plain', ['谷物']),
      d('both', ['补脑益智', '禽蛋']),
      d('shrimp', ['水产'], { ingredients: ['虾仁 100g'] }),
      d('nut', [], { allergy: ['花生'] }),
      d('mango', [], { name: '芒果布丁' }),
      d('side', ['补脑益智'], { isSide: true }),
    ]);
  });

  it('with no wants: a thin child sees 80 for boosted dishes and 60 for others', () => {
    const res = m.recommendOnDemand(stateWith('170', '50'), {}, [], '');
    const byId = new Map(res.map((r) => [r.r.id, r]));
    expect(byId.get('brain')?.pct).toBe(80);
    expect(byId.get('brain')?.reason).toBe('适合偏瘦体质');
    expect(byId.get('plain')?.pct).toBe(60);
    expect(byId.get('plain')?.reason).toBe('综合体质与评分推荐');
    expect(byId.has('side')).toBe(false);
    expect(res[0].r.id).toBe('brain');
  });

  it('with two wants: one matched shows 50, both 99; unmatched dishes stay in the list', () => {
    const res = m.recommendOnDemand(emptyRecipeState(), { 功效: ['补脑益智'], 主材: ['禽蛋'] }, [], '');
    expect(res.map((r) => [r.r.id, r.pct])).toEqual([
      ['both', 99],
      ['brain', 50],
      ['plain', 0],
      ['shrimp', 0],
      ['nut', 0],
      ['mango', 0],
    ]);
    expect(res[0].reason).toBe('匹配「补脑益智·禽蛋」');
    expect(res[0].total).toBe(5);
    expect(res[2].reason).toBe('未命中所选需求，按体质/评分推荐');
  });

  it('keywords and excludes drop dishes by allergy words, ingredient lines, name and tags', () => {
    const res = m.recommendOnDemand(emptyRecipeState(), {}, ['禽蛋'], ' 虾，花生 芒果 ');
    expect(ids(res.map((r) => r.r))).toEqual(['brain', 'plain']);
  });

  it.each([
    ['虾，花生 芒果', ['虾', '花生', '芒果']],
    ['a,b、c\t d,,', ['a', 'b', 'c', 'd']],
    ['  ', []],
    [null, []],
  ])('splitKeywords(%j)', (k, words) => expect(splitKeywords(k)).toEqual(words));

  it('cuts results into wrapping batches of 12', () => {
    const list = Array.from({ length: 25 }, (_, i) => i);
    expect([0, 1, 2, 3, -1].map((i) => batchOf(list, i).items.length)).toEqual([12, 12, 1, 12, 1]);
    expect(batchOf([], 5)).toEqual({ items: [], shown: 0, count: 1 });
  });
});

describe('ratings', () => {
  it('average 4.5 of a Monday 5 and a Tuesday 4 shows five stars', () => {
    const s = emptyRecipeState();
    setRating(s, '2026-03-02', 'r', 5);
    setRating(s, '2026-03-03', 'r', 4);
    setRating(s, '2026-03-03', 'q', 2);
    setRating(s, '2026-03-03', 'q', 3);
    expect(recipeAvg(s, 'r')).toBe(4.5);
    expect(starStr(recipeAvg(s, 'r'))).toBe('★★★★★');
    expect(recipeCount(s, 'q')).toBe(1);
    expect(recipeAvg(s, 'q')).toBe(3);
    expect(recipeAvg(s, 'none')).toBe(0);
    expect(starStr(undefined)).toBe('☆☆☆☆☆');
  });

  it('ignores zero and damaged entries', () => {
    const s = emptyRecipeState();
    s.mealRatings = { a: { r: 0 }, b: 'x', c: { r: 'junk', q: 4 } } as never;
    expect(recipeCount(s, 'r')).toBe(0);
    expect(recipeAvg(s, 'q')).toBe(4);
  });
});

describe('the state and its weeks', () => {
  it('loadRecipe repairs damaged members and reads a missing state as empty', () => {
    expect(loadRecipe()).toEqual(emptyRecipeState());
    memoryStore().setItem('mp_kind_recipe', JSON.stringify({ data: JSON.stringify({ health: 'x', weeks: [], mealRatings: null, weekOffset: 'abc', stage: '3-6' }) }));
    expect(loadRecipe()).toEqual({ ...emptyRecipeState(), stage: '3-6' });
    memoryStore().setItem('mp_kind_recipe', '{"data":"[1,2]"}');
    expect(loadRecipe()).toEqual(emptyRecipeState());
  });

  it('round-trips through the store and edits only the week on show', () => {
    const s = loadRecipe();
    s.weekOffset = 1;
    addDish(s, 2, 'breakfast', 'a');
    addDish(s, 2, 'breakfast', 'a');
    addDish(s, 2, 'dinner', 'b');
    addDish(s, 7, 'dinner', 'c');
    removeDish(s, 2, 'dinner', 'b');
    saveRecipe(s);
    const back = loadRecipe();
    expect(back.weeks[mondayKey(1)]['2']).toEqual({ breakfast: ['a'], dinner: [] });
    expect(back.weeks[mondayKey(0)]).toBeUndefined();
    clearWeek(back);
    expect(getWeek(back)['2'].breakfast).toEqual([]);
  });

  it.each([
    ['2026-03-08T10:00:00', 0, '3月2日', 6],
    ['2026-03-09T10:00:00', 0, '3月9日', 0],
    ['2026-03-09T10:00:00', -1, '3月2日', 0],
    ['2026-03-04T10:00:00', 1, '3月9日', 2],
  ])('on %s with offset %i the week starts %s (today index %i)', (now, off, label, idx) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(now));
    const s = emptyRecipeState();
    s.weekOffset = off;
    expect(fmtMD(weekMonday(s))).toBe(label);
    expect(todayIdx()).toBe(idx);
  });
});
