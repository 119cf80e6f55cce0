import { expect, it } from 'vitest';
import { freshMeals } from '../../test/freshMeals';

it('links the longest catalogue name at each position', async () => {
  const m = await freshMeals([], [{ id: 'egg', name: '蛋' }, { id: 'hen', name: '鸡蛋', alias: ['土鸡蛋'] }, { id: 'rice', name: '米' }]);
  expect(m.ingLineSegments('鸡蛋2个，蛋黄米')).toEqual([
    { text: '鸡蛋', ingId: 'hen' },
    { text: '2个，' },
    { text: '蛋', ingId: 'egg' },
    { text: '黄' },
    { text: '米', ingId: 'rice' },
  ]);
});

it('leaves lines plain without an ingredient catalogue', async () => {
  const m = await freshMeals();
  expect(m.ingLineSegments('鸡蛋2个')).toEqual([{ text: '鸡蛋2个' }]);
  expect(m.ingLineSegments(null)).toEqual([]);
});
