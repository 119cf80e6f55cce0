// What keeps a child safe at the table: breakfasts stay within their stages, avoidance words reach every
// name of a food, and a side dish's allergens travel with the dish it is served with.
import { describe, expect, it } from 'vitest';
import { freshMeals } from '../../test/freshMeals';
import { emptyRecipeState, type StageKey } from './state';

type Raw = Record<string, unknown>;
const breakfast = (id: string, extra: Raw = {}): Raw => ({ id, name: id, meal: 'breakfast', tags: ['粥'], ...extra });
const dinner = (id: string, extra: Raw = {}): Raw => ({ id, name: id, meal: 'dinner', stage: ['3-6', '6-12'], tags: [], ...extra });

describe('stages of breakfasts', () => {
  it.each([
    ['a breakfast with a list is kept to it', breakfast('x', { stage: ['6-12', '12-15'] }), { '3-6': false, '6-12': true, '12-15': true, '15-18': false }],
    ['a breakfast without a list suits every stage', breakfast('x'), { '3-6': true, '6-12': true, '12-15': true, '15-18': true }],
    ['an empty list is no list', breakfast('x', { stage: [] }), { '3-6': true, '6-12': true, '12-15': true, '15-18': true }],
    ['a dinner without a list suits none', dinner('x', { stage: undefined }), { '3-6': false, '6-12': false, '12-15': false, '15-18': false }],
  ])('%s', async (_name, raw, expected) => {
    const m = await freshMeals([raw]);
    const [r] = m.getRecipes();
    const got = Object.fromEntries((['3-6', '6-12', '12-15', '15-18'] as StageKey[]).map((s) => [s, m.suitsStage(r, s)]));
    expect(got).toEqual(expected);
  });

  it('a whole week for a 3-6 child never holds a breakfast meant for older children', async () => {
    const older = Array.from({ length: 20 }, (_, i) => breakfast(`nuts${i}`, { stage: ['6-12', '12-15', '15-18'] }));
    const m = await freshMeals([...older, breakfast('congee'), breakfast('egg', { stage: ['3-6', '6-12'] }), dinner('d1'), dinner('d2')]);
    const s = { ...emptyRecipeState(), stage: '3-6' as const };
    m.autoGenerate(s, {}, '');
    const week = m.getWeek(s);
    const breakfasts = Object.values(week).flatMap((day) => day.breakfast);
    expect(breakfasts.length).toBeGreaterThan(0);
    expect(new Set(breakfasts)).toEqual(new Set(['congee', 'egg']));
  });
});

describe('avoidance words and allergens', () => {
  const ingredients = [
    { id: 'soy', name: '生抽', alias: ['酱油', '淡口酱油'] },
    { id: 'dark', name: '老抽', alias: ['红烧酱油'] },
    { id: 'egg', name: '鸡蛋', alias: ['土鸡蛋'] },
  ];
  const recipes = [
    dinner('braised', { ingredients: ['生抽 10毫升', '排骨 500克'], allergy: ['大豆', '小麦'] }),
    dinner('omelette', { ingredients: ['土鸡蛋 2个'], allergy: [] }),
    dinner('rice', { ingredients: ['大米 100克'], allergy: [] }),
    dinner('stew', { ingredients: ['老抽 5毫升', '牛肉 300克'], allergy: ['大豆', '小麦'] }),
    dinner('fish', { ingredients: ['鲈鱼 1条'], allergy: ['鱼'] }),
    { id: 'dip', name: '蘸料', meal: 'dinner', isSide: true, partner: 'fish', tags: [], ingredients: ['芝麻酱 10克'], allergy: ['芝麻'] },
  ];

  it.each([
    ['酱油', ['omelette', 'rice', 'fish']], // an alias avoids dishes written with the foods' names, 生抽 and 老抽
    ['淡口酱油', ['omelette', 'rice', 'fish', 'stew']], // another alias of 生抽 only
    ['鸡蛋', ['braised', 'rice', 'fish', 'stew']], // the name avoids a dish written with an alias
    ['芝麻', ['braised', 'omelette', 'rice', 'stew']], // the side dish's allergen comes with its dish
    ['芝麻酱', ['braised', 'omelette', 'rice', 'stew']], // so does the side dish's ingredient line
    ['排骨，米', ['omelette', 'fish', 'stew']],
  ])('"%s" leaves %j', async (words, left) => {
    const m = await freshMeals(recipes, ingredients);
    const res = m.recommendOnDemand({ ...emptyRecipeState(), stage: '6-12' }, {}, [], words);
    expect(res.map((x) => x.r.id).sort()).toEqual([...left].sort());
  });

  it('a dish shows its side dishes\' allergens with its own', async () => {
    const m = await freshMeals(recipes, ingredients);
    expect(m.allergensOf(m.recipeById('fish')!)).toEqual(['鱼', '芝麻']);
    expect(m.allergensOf(m.recipeById('dip')!)).toEqual(['芝麻']);
    expect(m.sidesOf(m.recipeById('fish')!).map((r) => r.id)).toEqual(['dip']);
  });
});
