// Known answers: the BMI cases are worked by hand (weight × 10000 ÷ height²); the child grades are the
// worked examples published with the reference tables (computed there by an independent script).
import { describe, expect, it } from 'vitest';
import { computeBMI, gradeRecord } from './bmi';
import { whoZ } from './growth';

describe('BMI on the exact decimal value', () => {
  it.each([
    // height, weight, shown BMI, adult grade
    ['160', '48', 18.8, '正常'], // exactly 18.75: half up, not the 18.7 a binary double gives
    ['100', '18.45', 18.5, '偏瘦'], // exactly 18.45 shows 18.5 yet lies below 18.5
    ['100', '18.49', 18.5, '偏瘦'],
    ['200', '74', 18.5, '正常'], // exactly 18.5 is not below it
    ['200', '49.8', 12.5, '偏瘦'], // exactly 12.45
    ['100', '12.25', 12.3, '偏瘦'],
    ['150', '54', 24, '正常'], // exactly 24 is still normal
    ['170', '60', 20.8, '正常'],
    ['170', '70', 24.2, '超重'],
    ['123.8', '24.1', 15.7, '偏瘦'], // 24.1 × 10000 ÷ 15326.44 = 15.724…
    [170, 60, 20.8, '正常'],
  ])('%s cm, %s kg → %s %s', (h, w, bmi, grade) => expect(computeBMI(h, w)).toEqual({ bmi, grade }));

  it.each([['45', '20'], ['135', ''], ['0', '20'], ['135', '-3'], ['abc', '20']])('%s cm, %s kg gives no BMI', (h, w) =>
    expect(computeBMI(h, w)).toBeNull(),
  );
});

describe('child grade by age and sex', () => {
  const rec = (date: string, height: string, weight: string) => ({ date, height, weight });
  it.each([
    // the reference tables' worked examples: child, measurement, expected grade, finer word, table
    ['girl 7 y 0 m', { gender: '女', birthday: '2019-08-05' }, rec('2026-08-05', '122', '23'), 15.5, '正常', '正常', 'wst'],
    ['boy 10 y 0 m', { gender: '男', birthday: '2016-08-05' }, rec('2026-08-05', '140', '45'), 23, '超重', '肥胖', 'wst'],
    ['boy 4 y 0 m', { gender: '男', birthday: '2022-08-05' }, rec('2026-08-05', '103', '16.5'), 15.6, '正常', '正常', 'who'],
    ['girl 3 y 6 m', { gender: '女', birthday: '2022-08-05' }, rec('2026-02-05', '95', '17.5'), 19.4, '超重', '超重', 'who'],
    ['girl 12 y 3 m', { gender: '女', birthday: '2014-05-05' }, rec('2026-08-05', '150', '50'), 22.2, '超重', '超重', 'wst'],
    ['girl 13 y 7 m', { gender: '女', birthday: '2013-01-05' }, rec('2026-08-05', '160', '38'), 14.8, '偏瘦', '中重度消瘦', 'wst'],
    // an 18-year-old is graded with the last thinness row (17.5: ≤ 16.8 / ≤ 17.9) and the 18.0 overweight row (24.0)
    ['boy 18 y 2 m, mildly thin', { gender: '男', birthday: '2008-06-05' }, rec('2026-08-05', '180', '57'), 17.6, '偏瘦', '轻度消瘦', 'wst'],
    ['boy 18 y 2 m, overweight', { gender: '男', birthday: '2008-06-05' }, rec('2026-08-05', '180', '78'), 24.1, '超重', '超重', 'wst'],
    // the day before the 6th birthday still uses WHO; on the birthday WS/T (boys 6.0: ow ≥ 16.4)
    ['boy, day before 6', { gender: '男', birthday: '2020-08-06' }, rec('2026-08-05', '115', '22'), 16.6, '正常', '正常', 'who'],
    ['boy, 6th birthday', { gender: '男', birthday: '2020-08-05' }, rec('2026-08-05', '115', '22'), 16.6, '超重', '超重', 'wst'],
    // without a gender, or grown up, the adult thresholds
    ['no gender', { birthday: '2019-08-05' }, rec('2026-08-05', '122', '23'), 15.5, '偏瘦', '偏瘦', 'adult'],
    ['no birthday', { gender: '女' }, rec('2026-08-05', '122', '23'), 15.5, '偏瘦', '偏瘦', 'adult'],
    ['measured before birth', { gender: '女', birthday: '2027-01-01' }, rec('2026-08-05', '122', '23'), 15.5, '偏瘦', '偏瘦', 'adult'],
    ['grown up', { gender: '女', birthday: '2000-01-01' }, rec('2026-08-05', '160', '48'), 18.8, '正常', '正常', 'adult'],
  ])('%s', (_name, profile, record, bmi, grade, detail, basis) =>
    expect(gradeRecord(record, profile)).toEqual({ bmi, grade, detail, basis }),
  );

  it('WHO z-scores match the published worked examples', () => {
    expect(whoZ(23 / 1.22 ** 2, 'girl', 84)).toBeCloseTo(0.03, 2);
    expect(whoZ(45 / 1.4 ** 2, 'boy', 120)).toBeCloseTo(2.4, 2);
    expect(whoZ(17.5 / 0.95 ** 2, 'girl', 42)).toBeCloseTo(2.51, 2);
    expect(whoZ(38 / 1.6 ** 2, 'girl', 163)).toBeCloseTo(-2.27, 2);
  });
});
