import { beforeEach, expect, it } from 'vitest';
import { resetCatalogueForTest, setCatalogueForTest } from './catalogue';
import { ingLineSegments } from './ingTerms';

beforeEach(() => resetCatalogueForTest());

it('links the longest catalogue name at each position', () => {
  setCatalogueForTest([], [{ id: 'egg', name: '蛋' }, { id: 'hen', name: '鸡蛋', alias: ['土鸡蛋'] }, { id: 'rice', name: '米' }]);
  expect(ingLineSegments('鸡蛋2个，蛋黄米')).toEqual([
    { text: '鸡蛋', ingId: 'hen' },
    { text: '2个，' },
    { text: '蛋', ingId: 'egg' },
    { text: '黄' },
    { text: '米', ingId: 'rice' },
  ]);
});

it('leaves lines plain without an ingredient catalogue', () => {
  expect(ingLineSegments('鸡蛋2个')).toEqual([{ text: '鸡蛋2个' }]);
  expect(ingLineSegments(null)).toEqual([]);
});
