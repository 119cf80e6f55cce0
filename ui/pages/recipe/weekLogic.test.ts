import { describe, expect, it } from 'vitest';
import { barView, chipDate, daysText, fmtNutrient, shareText, uncountedRows } from './weekLogic';
import type { NutrientBar } from '../../domain/meals';

const MONDAY = new Date(2026, 7, 3);

describe('day labels', () => {
  it.each([
    [[2, 3, 4, 5, 6], '周三至周日（8月5日 ~ 8月9日）'],
    [[0, 2, 3], '周一、周三至周四（8月3日 ~ 8月6日）'],
    [[6], '周日（8月9日）'],
    [[], '未选日子'],
  ])('%j → %s', (days, text) => {
    expect(daysText(days, MONDAY)).toBe(text);
  });

  it('crosses a month end', () => {
    expect(daysText([5, 6], new Date(2026, 7, 31))).toBe('周六至周日（9月5日 ~ 9月6日）');
    expect(chipDate(new Date(2026, 7, 31), 1)).toBe('9/1');
  });
});

const bar = (over: Partial<NutrientBar>): NutrientBar => ({
  key: 'kcal', value: 0, breakfast: 0, dinner: 0, target: 930, need: 1550, ratio: 0, onTarget: false, ...over,
});

describe('bars', () => {
  it.each([
    // 465 of 930 = 50 % → a third of the 150 % track, breakfast 186 → 13.3 %, the main meal the rest.
    [bar({ value: 465, breakfast: 186, dinner: 279, ratio: 0.5 }), '465 / 930 kcal', 50, 13.3, 20],
    // On target: 100 % sits at two thirds of the track.
    [bar({ value: 930, breakfast: 465, dinner: 465, ratio: 1, onTarget: true }), '930 / 930 kcal', 100, 33.3, 33.4],
    // Far over: the bar stops at the end of the track.
    [bar({ value: 2790, breakfast: 930, dinner: 1860, ratio: 3 }), '2790 / 930 kcal', 300, 66.7, 33.3],
    [bar({ key: 'fe', value: 7.24, breakfast: 2, dinner: 5.24, target: 7.2, need: 12, ratio: 7.24 / 7.2 }), '7.2 / 7.2 mg', 101, 18.5, 48.5],
  ])('%#: %s, %i %%', (b, valueText, percent, breakfastWidth, dinnerWidth) => {
    const v = barView(b);
    expect([v.valueText, v.percent, v.breakfastWidth, v.dinnerWidth]).toEqual([valueText, percent, breakfastWidth, dinnerWidth]);
    expect(v.breakfastWidth + v.dinnerWidth).toBeLessThanOrEqual(100);
  });

  it.each([
    ['kcal', 171.5, '172'],
    ['p', 8.24, '8.2'],
    ['ca', 159.65, '160'],
    ['fe', 1.76, '1.8'],
    ['f', -2, '0'],
    ['c', Number.NaN, '0'],
  ] as const)('%s %f shows as %s', (key, v, text) => {
    expect(fmtNutrient(key, v)).toBe(text);
  });

  it.each([
    [1 / 4, '1/4'],
    [1 / 3, '1/3'],
    [1 / 5, '1/5'],
    [0.3, '30%'],
  ])('share %f reads %s', (share, text) => {
    expect(shareText(share)).toBe(text);
  });
});

it('lists left-out lines by reason, in a fixed order', () => {
  expect(
    uncountedRows([
      { food: '燕麦', amount: '60克', reason: 'no-data' },
      { food: '盐', amount: '少许', reason: 'vague' },
      { food: '鸡蛋', amount: '1盒', reason: 'no-weight' },
      { food: '蓝莓', amount: '30克', reason: 'no-data' },
      { food: '葱', amount: '', reason: 'unreadable' },
    ]),
  ).toEqual([
    { reason: 'vague', label: '用量未定', items: '盐（少许）' },
    { reason: 'unreadable', label: '用量看不懂', items: '葱' },
    { reason: 'no-weight', label: '换算不了克数', items: '鸡蛋（1盒）' },
    { reason: 'no-data', label: '没有营养数据', items: '燕麦（60克）、蓝莓（30克）' },
  ]);
});
