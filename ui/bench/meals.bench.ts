// Meal engine timings over a generated catalogue of 5,000 recipes and 1,500 ingredients.
import { bench, describe } from 'vitest';
import { restoreCaches } from '../domain/meals/catalogue';
import { KEY_CACHE_INGREDIENTS, KEY_CACHE_RECIPES } from '../core/keys';
import { writeJsonTextQuietly } from '../core/store';
import { MemoryStorage } from '../test/memoryStorage';
import { autoGenerate, recommendRcp } from '../domain/meals/engine';
import { recommendOnDemand } from '../domain/meals/ondemand';
import { allergyCheck } from '../domain/meals/allergies';
import { filterRcpPool } from '../domain/meals/pool';
import { setRating } from '../domain/meals/ratings';
import { emptyRecipeState } from '../domain/meals/state';
import { mulberry32 } from '../domain/meals/random';
import { tagFacets } from '../domain/meals/vocab';

const rand = mulberry32(42);
const pick = <T>(list: readonly T[]): T => list[Math.floor(rand() * list.length)];
const CHARS = '鸡鸭鱼虾蟹牛羊猪豆菇笋菜瓜茄椒葱姜蒜米面粉蛋奶果梨桃枣莲藕芹韭萝卜番薯芋栗核桃花生芝麻海带紫菜木耳银耳';
const word = (n: number) => Array.from({ length: n }, () => pick([...CHARS])).join('');

const ingredients = Array.from({ length: 1500 }, (_, i) => ({
  id: `i${i}`,
  name: `${word(2)}${i}`,
  alias: [word(3), word(2)],
}));
const stages = ['3-6', '6-12', '12-15', '15-18'];
const recipes = Array.from({ length: 5000 }, (_, i) => ({
  id: `r${i}`,
  name: `${word(4)}${i}`,
  meal: i % 3 === 0 ? 'breakfast' : 'dinner',
  stage: stages.filter(() => rand() < 0.6),
  type: i % 7 === 0 ? 'soup' : 'dish',
  isSide: i % 50 === 0,
  tags: [pick(tagFacets['主材']), pick(tagFacets['功效']), pick(tagFacets['形式']), pick(tagFacets['烹饪方式'])],
  allergy: rand() < 0.1 ? ['花生'] : [],
  ingredients: Array.from({ length: 5 }, () => `${pick(ingredients).name} ${Math.ceil(rand() * 300)}g`),
  steps: ['洗净', '下锅', '出锅'],
}));
// The catalogue arrives as after a restart: from the store's caches, through the product's loader.
(globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();
writeJsonTextQuietly(KEY_CACHE_RECIPES, { ts: 0, list: recipes });
writeJsonTextQuietly(KEY_CACHE_INGREDIENTS, { ts: 0, list: ingredients });
restoreCaches();

const state = emptyRecipeState();
state.health.push({ date: '2026-01-01', height: '130', weight: '42' });
for (let i = 0; i < 300; i++) setRating(state, `2026-01-${String((i % 28) + 1).padStart(2, '0')}`, `r${i * 7}`, (i % 5) + 1);
// Build the search index once, as the page does on its first keystroke.
filterRcpPool('dinner', state, {}, '鸡');

let k = 0;
describe('meal engine, 5,000 recipes', () => {
  bench('filterRcpPool with a search text', () => {
    filterRcpPool('dinner', state, { 主材: ['肉食', '水产'] }, CHARS[k++ % CHARS.length]);
  });
  bench('autoGenerate', () => {
    autoGenerate(state, {}, '');
  });
  bench('autoGenerate keeping out two allergens', () => {
    // A fresh check each time, as after an edit of the profile: every dish's words are looked up anew.
    autoGenerate(state, {}, '', undefined, allergyCheck(['花生', '虾']));
  });
  bench('recommendOnDemand', () => {
    recommendOnDemand(state, { 功效: ['补脑益智', '增强免疫'], 主材: ['禽蛋'], 形式: ['汤'] }, ['水产'], '花生，芒果 虾');
  });
  bench('recommendRcp with a batch', () => {
    recommendRcp('dinner', state, {}, '', (k++ % 20) + 1);
  });
});

describe('search index build', () => {
  bench('first search after a catalogue load', () => {
    restoreCaches();
    filterRcpPool('dinner', state, {}, '鸡');
  }, { iterations: 5 });
});
