// A small, hand-countable catalogue for the Meals page tests, planted as the catalogue caches.
import { kindText } from './lib.mjs';

const PIXEL = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==';
const MAINS = ['水产', '肉食', '禽蛋', '菌豆', '蔬果', '谷物'];
const EFFECTS = ['补脑益智', '骨骼发育', '健脾开胃', '清肝明目', '安神助眠', '增强免疫', '清热解暑', '滋补养身'];

/** 23 breakfasts (every stage), 17 dinners (16 for 6-12, one for 3-6 only; every fourth a soup), one side dish. */
export function fixtureRecipes() {
  const list = [];
  for (let i = 0; i < 23; i++) {
    list.push({
      id: `b${i}`,
      name: `早点${i}号`,
      meal: 'breakfast',
      tags: [MAINS[i % 6], EFFECTS[i % 8], i % 3 === 0 ? '粥' : '主食面点', '煮'],
      allergy: i === 5 ? ['花生'] : [],
      ingredients: [i === 5 ? '花生 20克' : '小米 50克', '清水 500毫升'],
      steps: ['煮熟。'],
      // One dish with a picture, one whose picture address is blank.
      image: i === 1 ? PIXEL : i === 2 ? '  ' : '',
    });
  }
  for (let i = 0; i < 17; i++) {
    list.push({
      id: `d${i}`,
      name: i === 1 ? '清蒸鲈鱼' : `晚菜${i}号`,
      meal: 'dinner',
      stage: i === 16 ? ['3-6'] : ['6-12', '12-15'],
      type: i % 4 === 0 ? 'soup' : '',
      tags: [MAINS[i % 6], EFFECTS[(i + 3) % 8], i % 4 === 0 ? '汤' : '蒸'],
      allergy: i === 1 ? ['鱼'] : [],
      ingredients: i === 1 ? ['鲈鱼 1条', '鸡蛋 2个', '蛋清 少许', '虾皮 5克'] : ['青菜 200克'],
      steps: i === 1 ? ['鲈鱼洗净划刀。', '大火蒸 8 分钟。'] : ['做熟。'],
      tips: i === 1 ? '蒸鱼时间别太长。' : '',
      timeTag: i === 1 ? ' 20分钟 ' : '',
    });
  }
  list.push({
    id: 's1',
    name: '葱油汁',
    meal: 'dinner',
    stage: ['6-12'],
    isSide: true,
    partner: 'd1',
    tags: [],
    ingredients: ['葱 2根', '生抽 1勺'],
    steps: ['热油浇葱。'],
  });
  return list;
}

export function fixtureIngredients() {
  return [
    { id: 'ing-egg', name: '鸡蛋', alias: ['鸡子', ''], suitable: '一般人群', unsuitable: '', nutrition: '优质蛋白', select: '蛋壳完整', store: '冷藏' },
    { id: 'ing-dan', name: '蛋', alias: [] },
    { id: 'ing-fish', name: '鲈鱼', alias: ['花鲈'], nutrition: '富含DHA' },
  ];
}

export function fixtureNutrients() {
  const data = {};
  for (let i = 0; i < 30; i++) data[`鸡蛋${i}`] = { kcal: 140 + i, p: 13, f: 9, c: 2, src: i === 0 ? '中国食物成分表' : undefined };
  data['大米'] = { kcal: 346, p: 7.4 };
  return data;
}

/** Local store entries that plant the fixture catalogues as caches (so no catalogue is fetched). */
export function fixtureCaches(recipes = fixtureRecipes()) {
  return {
    mp_cache_recipes: kindText({ ts: 1, list: recipes, stats: null }),
    mp_cache_ingredients: kindText({ ts: 1, list: fixtureIngredients() }),
    mp_cache_nutrients: kindText({ ts: 1, data: fixtureNutrients() }),
  };
}
