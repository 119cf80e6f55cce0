import { afterEach, describe, expect, it, vi } from 'vitest';
import { categoryShares, dayCountLine, headerTitle, profileLine } from './headerStats';
import { ageOf, recordedDays } from '../domain/profile';
import { shortPath, windowTitle } from './pageTable';

afterEach(() => vi.useRealTimers());

describe('category shares', () => {
  const pct = (items: unknown) => Object.fromEntries(categoryShares(items).map((c) => [c.name, c.pct]));

  it.each([
    ['two items', [{ time: '09:00-10:00', type: '学习' }, { time: '10:00-10:30', type: '运动' }], { 学习: 67, 运动: 33, 娱乐: 0, 休息: 0 }],
    ['a point in time adds nothing', [{ time: '21:00', type: '学习' }], { 学习: 0, 运动: 0, 娱乐: 0, 休息: 0 }],
    ['past midnight, missing type is rest', [{ time: '22:00-06:00' }, { time: '06:00-08:00', type: '学习' }], { 学习: 20, 运动: 0, 娱乐: 0, 休息: 80 }],
    ['equal ends count a whole day', [{ time: '08:00-08:00', type: '娱乐' }, { time: '09:00-09:00', type: '其他' }], { 学习: 0, 运动: 0, 娱乐: 50, 休息: 0 }],
    ['garbage', [null, { time: 5 }, { time: 'ab:cd-ef' }], { 学习: 0, 运动: 0, 娱乐: 0, 休息: 0 }],
    ['not a list', 'x', { 学习: 0, 运动: 0, 娱乐: 0, 休息: 0 }],
    // 29 of 200 minutes is exactly 14.5 % and rounds half up; 171 of 200 is 85.5 %.
    ['exact halves round up', [{ time: '08:00-08:29', type: '学习' }, { time: '09:00-11:51', type: '运动' }], { 学习: 15, 运动: 86, 娱乐: 0, 休息: 0 }],
  ])('%s', (_n, items, expected) => expect(pct(items)).toEqual(expected));
});

describe('profile line, age and day count', () => {
  it('age is one less before this year\'s birthday', () => {
    const today = new Date(2026, 7, 5);
    expect(ageOf('2016-08-06', today)).toBe(9);
    expect(ageOf('2016-08-05', today)).toBe(10);
    expect(ageOf('bad', today)).toBeNull();
  });

  it('joins name, gender, age and a stage cut to 24 characters', () => {
    const today = new Date(2026, 7, 5);
    expect(profileLine({ name: '朵朵', gender: '女', birthday: '2018-01-07', stage: '2026暑假二升三' }, today)).toBe('朵朵 · 女 · 8岁 · 2026暑假二升三');
    expect(profileLine({ name: '小宝', birthday: '2026-08-01', stage: 'x'.repeat(30) }, today)).toBe('小宝 · ' + 'x'.repeat(24));
    expect(profileLine({ gender: '男' }, today)).toBe('');
    // A name of blanks is no name; a padded one is shown trimmed.
    expect(profileLine({ name: '   ', gender: '女', birthday: '2019-01-01' }, today)).toBe('');
    expect(profileLine({ name: ' 朵朵 ', gender: '女' }, today)).toBe('朵朵 · 女');
  });

  it.each([
    [1, '已记录 1 天'],
    [110, '已记录 110 天'],
    // A start date still ahead counts down to it: tomorrow's reads 1, not 0 or a negative count.
    [0, '还有 1 天开始'],
    [-108, '还有 109 天开始'],
  ])('a day count of %i reads %j', (n, text) => {
    const line = dayCountLine(n);
    expect(`${line.before}${line.days}${line.after}`).toBe(text);
  });

  it('counts the start date as day 1; default start 2026-08-01; grows at local midnight', () => {
    expect(recordedDays('2026-08-05', new Date(2026, 7, 5, 23, 59))).toBe(1);
    expect(recordedDays('2026-08-05', new Date(2026, 7, 6, 0, 0))).toBe(2);
    expect(recordedDays('2026-08-07', new Date(2026, 7, 5))).toBe(-1);
    expect(recordedDays(undefined, new Date(2026, 7, 1))).toBe(1);
  });

  it('a custom title keeps its first five characters; the brand shows whole', () => {
    expect(headerTitle('小小成长记录本', 'Lumora')).toBe('小小成长记');
    expect(headerTitle('', 'Lumora')).toBe('Lumora');
  });
});

describe('pages and titles', () => {
  it.each([
    ['/pages/recipe/index', '/recipe', '食谱 - Lumora'],
    ['/timeline', '/timeline', '时光机 - Lumora'],
    ['/settings/', '/settings', '设置 - Lumora'],
    ['/pages/webview/index', '/webview', 'Lumora - 家长的养育成长助手'],
    ['/nowhere', '/nowhere', 'Lumora - 家长的养育成长助手'],
  ])('%s', (path, short, title) => {
    expect(shortPath(path)).toBe(short);
    expect(windowTitle(path, 'Lumora', 'Lumora - 家长的养育成长助手')).toBe(title);
  });
});
