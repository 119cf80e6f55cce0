// The week's nutrition and shopping list over a generated catalogue of 5,000 recipes, 1,500 ingredients
// and a nutrient entry for each ingredient.
import { bench, describe } from 'vitest';
import { restoreCaches } from '../domain/meals/catalogue';
import { KEY_CACHE_INGREDIENTS, KEY_CACHE_RECIPES } from '../core/keys';
import { writeJsonTextQuietly } from '../core/store';
import { MemoryStorage } from '../test/memoryStorage';
import { autoGenerate } from '../domain/meals/engine';
import { weekNutrition } from '../domain/meals/nutrition';
import { buildShoppingList } from '../domain/meals/shopping';
import { getWeek } from '../domain/meals/week';
import { emptyRecipeState } from '../domain/meals/state';
import { mulberry32 } from '../domain/meals/random';
import { tagFacets } from '../domain/meals/vocab';
import type { NutrientMap } from '../domain/meals/types';

const rand = mulberry32(7);
const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)];
const CHARS = '鸡鸭鱼虾蟹牛羊猪豆菇笋菜瓜茄椒葱姜蒜米面粉蛋奶果梨桃枣莲藕芹韭萝卜番薯芋栗核桃花生芝麻海带紫菜木耳银耳';
const word = (n: number) => Array.from({ length: n }, () => pick([...CHARS])).join('');

const ingredients = Array.from({ length: 1500 }, (_, i) => ({
  id: `i${i}`,
  name: `${word(2)}${i}`,
  alias: [word(3), word(2)],
  group: pick([...tagFacets['主材'], '']),
}));
const nutrients: NutrientMap = Object.fromEntries(
  ingredients.map((ing) => [ing.name, { kcal: 20 + Math.floor(rand() * 600), p: 5, f: 3, c: 10, ca: 40, fe: 1.2, src: 'bench' }]),
);
// Amounts in the forms the real catalogue writes: grams, millilitres, pieces, halves and "少许".
const amount = () => pick([`${Math.ceil(rand() * 300)}克`, `${Math.ceil(rand() * 30)}毫升`, `${Math.ceil(rand() * 4)}个`, '半根', '少许', '2片']);
const stages = ['3-6', '6-12', '12-15', '15-18'];
const recipes = Array.from({ length: 5000 }, (_, i) => ({
  id: `r${i}`,
  name: `${word(4)}${i}`,
  meal: i % 3 === 0 ? 'breakfast' : 'dinner',
  stage: stages.filter(() => rand() < 0.6),
  type: i % 7 === 0 ? 'soup' : 'dish',
  isSide: i % 50 === 0,
  partner: i % 50 === 0 ? `r${i + 1}` : '',
  tags: [pick(tagFacets['主材']), pick(tagFacets['功效']), pick(tagFacets['形式']), pick(tagFacets['烹饪方式'])],
  allergy: [],
  ingredients: Array.from({ length: 7 }, () => `${pick(ingredients).name} ${amount()}`),
  steps: ['洗净', '下锅', '出锅'],
}));
(globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();
writeJsonTextQuietly(KEY_CACHE_RECIPES, { ts: 0, list: recipes });
writeJsonTextQuietly(KEY_CACHE_INGREDIENTS, { ts: 0, list: ingredients });
restoreCaches();

// A full week as the one-click week fills it: 2 breakfasts and up to 3 main-meal dishes a day.
const state = emptyRecipeState();
autoGenerate(state, {}, '');
const week = getWeek(state);
// The first computation builds the ingredient term table and reads every food name once.
weekNutrition(week, state.stage, nutrients);

describe('the week of a 5,000-recipe catalogue', () => {
  bench('weekNutrition, redrawn (same nutrient map)', () => {
    weekNutrition(week, state.stage, nutrients);
  });
  bench('weekNutrition after a new nutrient map (every dish computed again)', () => {
    weekNutrition(week, state.stage, { ...nutrients });
  });
  bench('buildShoppingList, whole week', () => {
    buildShoppingList(week, [0, 1, 2, 3, 4, 5, 6]);
  });
});
