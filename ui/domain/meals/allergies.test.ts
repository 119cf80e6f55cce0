// The child's allergies hold in every list and every generated or swapped dish.
import { describe, expect, it } from 'vitest';
import { freshMeals } from '../../test/freshMeals';
import { mulberry32 } from './random';
import { emptyRecipeState } from './state';

type Raw = Record<string, unknown>;
const breakfast = (id: string, extra: Raw = {}): Raw => ({ id, name: id, meal: 'breakfast', tags: ['主食面点'], ...extra });
const dinner = (id: string, extra: Raw = {}): Raw => ({ id, name: id, meal: 'dinner', stage: ['6-12'], tags: [], ...extra });

const ingredients = [
  { id: 'peanut', name: '花生', alias: ['花生米'] },
  { id: 'shrimp', name: '虾仁', alias: ['虾肉'] },
];
// Peanuts and shrimp hide under every name: in an allergen list, an alias in an ingredient line, a dish
// name, or a side dish served with an otherwise safe main dish.
const recipes = [
  breakfast('peanutMilk', { name: '花生牛奶', tags: ['饮品'], allergy: ['花生'] }),
  breakfast('peanutBun', { name: '甜包', ingredients: ['花生米 20克'] }),
  breakfast('plainBun', { name: '馒头' }),
  breakfast('congee', { name: '白粥', tags: ['粥'] }),
  dinner('shrimpEgg', { name: '虾仁炒蛋', allergy: ['虾', '鸡蛋'] }),
  dinner('tofu', { name: '家常豆腐', ingredients: ['虾肉 20克'] }),
  dinner('fish', { name: '清蒸鱼' }),
  dinner('beef', { name: '炖牛肉' }),
  dinner('greens', { name: '炒青菜' }),
  { id: 'dip', name: '花生酱碟', meal: 'dinner', isSide: true, partner: 'fish', tags: [], ingredients: ['花生酱 10克'] },
];
const UNSAFE = new Set(['peanutMilk', 'peanutBun', 'shrimpEgg', 'tofu', 'fish']);

describe('allergies', () => {
  it('finds each of the child\'s words under any name, with the side dish, and says which', async () => {
    const m = await freshMeals(recipes, ingredients);
    const check = m.allergyCheck([' 花生 ', '虾', '花生', '']);
    expect(check.words).toEqual(['花生', '虾']);
    const hits = Object.fromEntries(m.getRecipes().filter((r) => !r.isSide).map((r) => [r.id, check.hitsOf(r)]));
    expect(hits).toEqual({ peanutMilk: ['花生'], peanutBun: ['花生'], plainBun: [], congee: [], shrimpEgg: ['虾'], tofu: ['虾'], fish: ['花生'], beef: [], greens: [] });
    expect(m.allergyMark(m.recipeById('shrimpEgg')!, check)).toBe('含过敏原：虾');
    expect(m.allergyMark(m.recipeById('beef')!, check)).toBe('');
    expect(m.allergyMark(m.recipeById('beef')!, m.allergyCheck([]))).toBe('');
  });

  it('keeps them out of generated weeks, swaps, manual lists, counts and on-demand answers', async () => {
    const m = await freshMeals(recipes, ingredients);
    const check = m.allergyCheck(['花生', '虾']);
    const rand = mulberry32(7);
    for (let i = 0; i < 20; i++) {
      const s = emptyRecipeState();
      expect(m.autoGenerate(s, {}, '', rand, check)).toEqual({ keptOut: 5 });
      const ids = Object.values(m.getWeek(s)).flatMap((d) => [...d.breakfast, ...d.dinner]);
      expect(ids.length).toBeGreaterThan(0);
      expect(ids.filter((id) => UNSAFE.has(id))).toEqual([]);
      for (let k = 0; k < 5; k++) {
        const picked = m.swapDish(s, 0, 'dinner', m.getWeek(s)['0'].dinner[0], rand, check);
        expect(UNSAFE.has(picked ?? '')).toBe(false);
      }
    }
    const manual = [...m.recommendRcp('breakfast', emptyRecipeState(), {}, '', 0, check), ...m.recommendRcp('dinner', emptyRecipeState(), {}, '', 3, check)];
    expect(manual.map((r) => r.id).sort()).toEqual(['beef', 'congee', 'greens', 'plainBun']);
    expect(m.facetValueCounts(emptyRecipeState(), {}, '', check).get('饮品')).toBeUndefined();
    expect(m.recommendOnDemand(emptyRecipeState(), {}, [], '', check).map((x) => x.r.id).sort()).toEqual(['beef', 'congee', 'greens', 'plainBun']);
    // Without a list nothing is kept out.
    expect(m.autoGenerate(emptyRecipeState(), {}, '', rand, m.allergyCheck([]))).toEqual({ keptOut: 0 });
  });

  it('edits a list: toggles, typed words split at commas and spaces, limits with a message', async () => {
    const m = await freshMeals();
    expect(m.toggleAllergy(['虾'], '花生')).toEqual(['虾', '花生']);
    expect(m.toggleAllergy(['虾', '花生'], '虾')).toEqual(['花生']);
    expect(m.addAllergyWords(['虾'], ' 猕猴桃，桃子、虾  菠萝 ')).toEqual({ ok: true, list: ['虾', '猕猴桃', '桃子', '菠萝'] });
    expect(m.addAllergyWords([], ' ，')).toEqual({ ok: false, message: '请输入过敏的食物' });
    expect(m.addAllergyWords([], '一二三四五六七八九十一二三')).toEqual({ ok: false, message: '每个词最多 12 个字' });
    const full = Array.from({ length: 30 }, (_, i) => `食物${i}`);
    expect(m.addAllergyWords(full, '食物3')).toEqual({ ok: true, list: full });
    expect(m.addAllergyWords(full, '芒果')).toEqual({ ok: false, message: '最多记 30 个过敏原' });
    expect(m.normaliseAllergies('花生')).toEqual([]);
  });
});

describe('a breakfast is a meal', () => {
  const drinks = ['soy', 'mungBean', 'juice'].map((id) => breakfast(id, { tags: ['菌豆', '饮品'], name: `${id}豆浆` }));

  it('never two drinks: each generated breakfast starts with a staple or protein dish', async () => {
    const m = await freshMeals([
      ...drinks,
      breakfast('tofuPudding', { name: '豆腐脑', tags: ['菌豆'] }),
      breakfast('mushrooms', { name: '炒蘑菇', tags: ['菌豆'] }),
      breakfast('salad', { name: '水果沙拉', tags: ['蔬果'] }),
      breakfast('egg', { name: '水煮蛋', tags: ['禽蛋'] }),
    ]);
    const anchors = new Set(['tofuPudding', 'egg']);
    const rand = mulberry32(3);
    for (let i = 0; i < 20; i++) {
      const s = emptyRecipeState();
      m.autoGenerate(s, {}, '', rand);
      for (const day of Object.values(m.getWeek(s))) {
        expect(day.breakfast.length).toBeGreaterThan(0);
        expect(anchors.has(day.breakfast[0])).toBe(true);
      }
      // Swapping the meal dish beside a drink brings another meal dish.
      const week = m.getWeek(s);
      week['0'].breakfast = ['egg', 'soy'];
      expect(m.swapDish(s, 0, 'breakfast', 'egg', rand)).toBe('tofuPudding');
    }
  });

  it('with only drinks left by the filters, breakfasts stay empty rather than drinks only', async () => {
    const m = await freshMeals([...drinks, breakfast('bun')]);
    const s = emptyRecipeState();
    m.autoGenerate(s, { 形式: ['饮品'] }, '');
    expect(Object.values(m.getWeek(s)).flatMap((d) => d.breakfast)).toEqual([]);
  });
});
