import { beforeEach, describe, expect, it } from 'vitest';
import { emptyRecipeState, setRating, weekKey } from '../../domain/meals';
import { freshMeals } from '../../test/freshMeals';
import {
  checkHealthInput,
  gradeLabel,
  growthCurve,
  nutrientLookup,
  pageOf,
  weekRangeText,
} from './pageLogic';
import { mealForSwipe, toggled } from './pickState';

describe('health input', () => {
  it.each([
    ['', '  ', { ok: false, message: '至少填身高或体重' }],
    ['19.9', '', { ok: false, message: '身高需在 20-250 cm 之间' }],
    ['250.1', '30', { ok: false, message: '身高需在 20-250 cm 之间' }],
    ['abc', '30', { ok: false, message: '身高需在 20-250 cm 之间' }],
    ['12abc', '', { ok: false, message: '身高需在 20-250 cm 之间' }],
    ['', '0.4', { ok: false, message: '体重需在 0.5-200 kg 之间' }],
    ['140', '200.5', { ok: false, message: '体重需在 0.5-200 kg 之间' }],
    [' 135 ', '', { ok: true, height: '135', weight: '' }],
    ['123.84', '24.06', { ok: true, height: '123.8', weight: '24.1' }],
    ['30', '0.5', { ok: true, height: '30', weight: '0.5' }],
    // As parents type them: full-width digits, units, 斤 turned into kilograms, a decimal comma.
    ['１２４', '６４斤', { ok: true, height: '124', weight: '32' }],
    ['124cm', '30,5公斤', { ok: true, height: '124', weight: '30.5' }],
    ['124kg', '', { ok: false, message: '身高需在 20-250 cm 之间' }],
    ['', '30cm', { ok: false, message: '体重需在 0.5-200 kg 之间' }],
  ])('height %j weight %j', (h, w, expected) => {
    expect(checkHealthInput(h, w)).toEqual(expected);
  });
});

describe('grade label', () => {
  const ADULT = ' · 按成人标准，在个人档案填写生日和性别后按儿童标准评估';
  it.each([
    [{ date: '2026-03-02', height: '170', weight: '60' }, {}, '最新 2026-03-02 · BMI 20.8 · 正常（均衡推荐）' + ADULT, 'normal'],
    [{ date: '2026-03-02', height: '170', weight: '70' }, {}, '最新 2026-03-02 · BMI 24.2 · 超重（推荐清淡低卡菜）' + ADULT, 'over'],
    [{ date: '2026-03-02', height: '140', weight: '30' }, { gender: '男' }, '最新 2026-03-02 · BMI 15.3 · 偏瘦（推荐偏高热量菜）' + ADULT, 'thin'],
    // A healthy 7-year-old girl is no longer called thin, and an obese 10-year-old boy no longer normal.
    [{ date: '2026-08-05', height: '122', weight: '23' }, { gender: '女', birthday: '2019-08-05' }, '最新 2026-08-05 · BMI 15.5 · 正常（均衡推荐） · 按儿童标准 WS/T 586-2018、WS/T 456-2014', 'normal'],
    [{ date: '2026-08-05', height: '140', weight: '45' }, { gender: '男', birthday: '2016-08-05' }, '最新 2026-08-05 · BMI 23 · 肥胖（推荐清淡低卡菜） · 按儿童标准 WS/T 586-2018、WS/T 456-2014', 'over'],
    [{ date: '2026-02-05', height: '95', weight: '17.5' }, { gender: '女', birthday: '2022-08-05' }, '最新 2026-02-05 · BMI 19.4 · 超重（推荐清淡低卡菜） · 按儿童标准 WHO 年龄别 BMI', 'over'],
    [{ date: '2026-03-02', height: '170', weight: '60' }, { gender: '男', birthday: '1990-01-01' }, '最新 2026-03-02 · BMI 20.8 · 正常（均衡推荐） · 按成人标准', 'normal'],
    [{ date: '2026-03-02', height: '135', weight: '' }, {}, '记录后计算 BMI 档', 'none'],
    [null, {}, '记录后计算 BMI 档', 'none'],
  ])('%j %j', (rec, profile, text, tone) => {
    expect(gradeLabel(rec, profile)).toEqual({ text, tone });
  });
});

describe('growth curve', () => {
  it('orders by date, scales each series to its range and skips records without the value', () => {
    const c = growthCurve([
      { date: '2026-03-03', height: '130', weight: '' },
      { date: '2026-03-01', height: '120', weight: '25' },
      { date: '2026-03-02', height: '125', weight: '0' },
    ]);
    expect(c.height).toBe('29,115 168,72 307,29');
    expect(c.weight).toBeNull();
  });

  it('equal values give a flat line on the baseline', () => {
    expect(growthCurve([
      { date: '2026-03-01', height: '', weight: '30' },
      { date: '2026-03-02', height: '', weight: '30' },
    ]).weight).toBe('29,115 307,115');
  });
});

describe('week range line', () => {
  const monday = new Date(2026, 2, 2);
  it.each([
    [0, '本周 3月2日 ~ 3月8日'],
    [2, '第+2周 3月2日 ~ 3月8日'],
    [-1, '第-1周 3月2日 ~ 3月8日'],
  ])('offset %i', (offset, text) => {
    expect(weekRangeText(offset, monday)).toBe(text);
  });

  it('crosses a month end', () => {
    expect(weekRangeText(0, new Date(2026, 0, 26))).toBe('本周 1月26日 ~ 2月1日');
  });
});

describe('nutrient lookup', () => {
  it('lists the first 20 of 30 matches in map order and shows "-" for a missing value', () => {
    const map: Record<string, { kcal?: number; p?: number; src?: string }> = {};
    for (let i = 0; i < 30; i++) map[`鸡蛋${i}`] = { kcal: 100 + i, p: 13 };
    map['大米'] = { kcal: 346 };
    const rows = nutrientLookup(map, ' 鸡蛋 ');
    expect(rows).toHaveLength(20);
    expect(rows[0]).toEqual({ name: '鸡蛋0', kcal: '100', p: '13', f: '-', c: '-', src: '' });
    expect(rows[19].name).toBe('鸡蛋19');
    expect(nutrientLookup(map, '   ')).toEqual([]);
  });
});

describe('lists over the catalogue', () => {
  // Page logic over a fresh catalogue: imported after freshMeals so both share one copy.
  let logic: typeof import('./pageLogic');
  beforeEach(async () => {
    await freshMeals([
      { id: 'a', name: '番茄蛋花汤', meal: 'dinner', stage: ['6-12'], type: 'soup', tags: [] },
      { id: 'b', name: '清蒸鲈鱼', meal: 'dinner', stage: ['6-12'], tags: [] },
      { id: 'c', name: '小米粥', meal: 'breakfast', tags: [] },
    ]);
    logic = await import('./pageLogic');
  });

  it('favourites: equal averages put the dish rated on more days first; unknown ids are left out', () => {
    const s = emptyRecipeState();
    setRating(s, '2026-03-01', 'b', 5);
    for (const d of ['2026-03-01', '2026-03-02', '2026-03-03']) setRating(s, d, 'c', 5);
    setRating(s, '2026-03-01', 'gone', 5);
    setRating(s, '2026-03-01', 'a', 3);
    expect(logic.favourites(s).map((f) => [f.recipe.id, f.avg, f.count])).toEqual([
      ['c', 5, 3],
      ['b', 5, 1],
      ['a', 3, 1],
    ]);
  });

  it('favourites: dishes that tie on average and days keep the catalogue order', () => {
    const s = emptyRecipeState();
    for (const id of ['c', 'b', 'a']) setRating(s, '2026-03-01', id, 4);
    expect(logic.favourites(s).map((f) => f.recipe.id)).toEqual(['a', 'b', 'c']);
  });

  it('menu picture data: known dishes only, soups marked, joined with 、', () => {
    const s = emptyRecipeState();
    s.weeks[weekKey(s)] = { '0': { breakfast: ['c', 'zz'], dinner: ['a', 'b'] } } as never;
    const data = logic.weekCardData(s);
    expect(data.age).toBe('6-12 岁（小学·猛长期）');
    expect(data.days).toHaveLength(7);
    expect(data.breakfast[0]).toBe('小米粥');
    expect(data.dinner[0]).toBe('🍲番茄蛋花汤、清蒸鲈鱼');
    expect(data.dinner[1]).toBe('');
  });
});

describe('paging and picking helpers', () => {
  it.each([
    [0, 0, { page: 0, pages: 1 }],
    [25, 2, { page: 2, pages: 3 }],
    [25, 7, { page: 2, pages: 3 }],
    [20, -1, { page: 0, pages: 2 }],
  ])('%i dishes, page %i', (total, page, expected) => {
    expect(pageOf(total, page, 10)).toEqual(expected);
  });

  it('toggles values and reads swipes', () => {
    expect(toggled(['水产'], '禽蛋')).toEqual(['水产', '禽蛋']);
    expect(toggled(['水产', '禽蛋'], '水产')).toEqual(['禽蛋']);
    expect([mealForSwipe(-30), mealForSwipe(30), mealForSwipe(23), mealForSwipe(-23)]).toEqual(['dinner', 'breakfast', null, null]);
  });
});
