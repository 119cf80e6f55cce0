// The planner's fixed vocabulary: stages, meal slots, weekdays, tag facets and the stage guides.
import type { MealSlot, StageKey } from './state';

export const stageKeys: readonly StageKey[] = ['3-6', '6-12', '12-15', '15-18'];

export const mealNames: Readonly<Record<MealSlot, string>> = { breakfast: '早餐', dinner: '正餐' };

export const mealSlots: readonly MealSlot[] = ['breakfast', 'dinner'];

export const weekdayNames: readonly string[] = ['周一', '周二', '周三', '周四', '周五', '周六', '周日'];

export type FacetName = '主材' | '功效' | '形式' | '烹饪方式';

export const tagFacets: Readonly<Record<FacetName, readonly string[]>> = {
  主材: ['水产', '肉食', '禽蛋', '菌豆', '蔬果', '谷物'],
  功效: ['补脑益智', '骨骼发育', '健脾开胃', '清肝明目', '安神助眠', '增强免疫', '清热解暑', '滋补养身'],
  形式: ['汤', '羹', '粥', '主食面点', '点心小吃', '药膳', '饮品'],
  烹饪方式: ['炒', '拌', '烧', '蒸', '煮', '酱', '卤', '炸', '烤', '干锅', '火锅'],
};

/** Facet names in display order. */
export const facetOrder: readonly FacetName[] = ['主材', '功效', '形式', '烹饪方式'];

/** Facets from which on-demand wants are picked, in this order. */
export const wantFacets: readonly FacetName[] = ['功效', '主材', '形式'];

export const MAIN_FACET_VALUES: ReadonlySet<string> = new Set(tagFacets['主材']);
export const EFFECT_FACET_VALUES: ReadonlySet<string> = new Set(tagFacets['功效']);

// Protein per day after the Chinese dietary reference intakes: about 25–30 g at 3–5 years, 35–60 g from 6 to
// 11, 55–75 g from 12 to 17 (girls at the lower end, boys at the upper), 60–75 g from 15.
export interface StageGuide {
  age: string;
  kcal: string;
  protein: string;
  tips: readonly string[];
}

export const stageGuides: Readonly<Record<StageKey, StageGuide>> = {
  '3-6': {
    age: '3-6 岁（幼儿园）',
    kcal: '1000-1400 千卡/天',
    protein: '25-30 g/天',
    tips: ['三餐两点，少食多餐', '补钙关键期，每天奶 300-500ml', '食物切碎煮软，培养自主进食', '少盐少糖，不吃油炸零食'],
  },
  '6-12': {
    age: '6-12 岁（小学·猛长期）',
    kcal: '1400-2000 千卡/天',
    protein: '35-60 g/天',
    tips: ['早餐必吃，保证能量上学', '优质蛋白每日 1-2 份（蛋/肉/豆）', '多钙促骨骼，每天奶 300ml', '蔬果 300g+，控精制糖'],
  },
  '12-15': {
    age: '12-15 岁（初中·青春期）',
    kcal: '1800-2400 千卡/天',
    protein: '55-75 g/天',
    tips: ['青春期启动，热量需求陡增', '铁+钙双补（女孩防贫血）', '保证早餐吃饱防上午犯困', '夜宵清淡，不影响睡眠'],
  },
  '15-18': {
    age: '15-18 岁（高中·备考）',
    kcal: '2000-2800 千卡/天',
    protein: '60-75 g/天',
    tips: ['补脑：Omega-3、磷脂、B族', '护眼：叶黄素、维A（深色蔬菜）', '抗疲劳：复合碳水稳住血糖', '安神：少咖啡因，规律三餐'],
  },
};

export function isStageKey(v: unknown): v is StageKey {
  return typeof v === 'string' && (stageKeys as readonly string[]).includes(v);
}

/** The guide of a stage; an unknown stage falls back to the default stage's guide. */
export function stageGuideOf(stage: unknown): StageGuide {
  return isStageKey(stage) ? stageGuides[stage] : stageGuides['6-12'];
}

export function isMealSlot(v: unknown): v is MealSlot {
  return v === 'breakfast' || v === 'dinner';
}
