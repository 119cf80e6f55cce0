import { beforeEach, describe, expect, it } from 'vitest';
import { memoryStore } from '../../test/setup';
import { freshMeals, type Meals } from '../../test/freshMeals';
import type { ShoppingList } from './shopping';
import type { WeekMenu } from './state';

const INGREDIENTS = [
  { id: 'i-soy', name: '生抽', alias: ['酱油'], group: '' },
  { id: 'i-egg', name: '鸡蛋', alias: ['蛋清', '蛋'], group: '禽蛋' },
  { id: 'i-salt', name: '盐', alias: ['食盐'], group: '' },
  { id: 'i-water', name: '饮用水', alias: ['清水'], group: '' },
  { id: 'i-milk', name: '牛奶', alias: ['纯牛奶'], group: '' },
  { id: 'i-scallion', name: '葱', alias: ['小葱'], group: '' },
  { id: 'i-date', name: '红枣', alias: [], group: '' },
  { id: 'i-tomato', name: '番茄', alias: ['西红柿'], group: '蔬果' },
  { id: 'i-pork', name: '猪肉末', alias: ['肉末'], group: '肉食' },
  { id: 'i-shrimp', name: '虾仁', alias: [], group: '水产' },
  { id: 'i-rice', name: '大米', alias: [], group: '谷物' },
  { id: 'i-tofu', name: '豆腐', alias: [], group: '菌豆' },
];

const dinner = (id: string, name: string, ingredients: string[], extra: Record<string, unknown> = {}) => ({
  id, name, meal: 'dinner', stage: ['6-12'], tags: [], ingredients, ...extra,
});
const breakfast = (id: string, name: string, ingredients: string[]) => ({ id, name, meal: 'breakfast', tags: [], ingredients });

const RECIPES = [
  breakfast('b1', '红枣米粥', ['大米 50克', '清水 800毫升', '红枣 5颗']),
  breakfast('b2', '牛奶蛋羹', ['鸡蛋 2个', '纯牛奶 100毫升', '生抽 5毫升', '蛋清 1个', '西红柿 半个']),
  dinner('d1', '番茄炒蛋', ['番茄 2个', '鸡蛋 3个', '盐 1克', '食用油 15毫升']),
  dinner('s1', '葱油汁', ['葱 1根', '生抽 5毫升'], { isSide: true, partner: 'd1' }),
  dinner('d2', '肉末豆腐', ['豆腐 1块', '肉末 100克', '酱油 10毫升', '盐 少许', '小葱 2根']),
  dinner('d3', '白灼虾', ['虾仁 2-3个', '虾仁 100克', '盐 适量', '=HYPERLINK("x") 1个', '-1 2个']),
  dinner('d4', '拌白菜', ['白菜 四分之一个']),
];

const WEEK: WeekMenu = {
  0: { breakfast: ['b1'], dinner: ['d1'] },
  1: { breakfast: ['b2'], dinner: ['d2', 'gone'] },
  2: { breakfast: [], dinner: ['d3'] },
  3: { breakfast: [], dinner: ['d1'] },
  4: { breakfast: [], dinner: ['d4'] },
  5: { breakfast: [], dinner: [] },
  6: { breakfast: [], dinner: [] },
};

let m: Meals;
// Each test gets its own store (test/setup) and so its own copy of the catalogue.
beforeEach(async () => {
  m = await freshMeals(RECIPES, INGREDIENTS);
});

/** group → "name amount" lines, for reading a list at a glance. */
function view(list: ShoppingList, people = 3): Record<string, string[]> {
  return Object.fromEntries(list.groups.map((g) => [g.group, g.lines.map((l) => `${l.name} ${m.amountText(l, people)}`.trim())]));
}

describe('buildShoppingList', () => {
  it('merges names and aliases, adds amounts of one unit and groups by market section', () => {
    const list = m.buildShoppingList(WEEK, [1, 0]);
    expect(list.days).toEqual([0, 1]);
    // b1, d1 (with its side dish), b2, d2; the unknown id "gone" is skipped.
    expect(list.dishCount).toBe(4);
    expect(view(list)).toEqual({
      // 番茄 2个 + 西红柿 半个; 葱 1根 (side dish) + 小葱 2根.
      蔬果: ['番茄 2.5个', '葱 3根'],
      肉食: ['猪肉末 100克'],
      // 鸡蛋 3个 + 鸡蛋 2个 + 蛋清 1个.
      禽蛋: ['鸡蛋 6个'],
      菌豆: ['豆腐 1块'],
      谷物: ['大米 50克'],
      奶制品: ['牛奶 100毫升'],
      干货: ['红枣 5颗'],
      // 生抽 5 (side dish) + 5 + 酱油 10; 盐 1克 + 少许.
      调味: ['盐 1克 + 少许', '生抽 20毫升'],
      // Not in the ingredient catalogue.
      其他: ['食用油 15毫升'],
    });
    const soy = list.groups.flatMap((g) => g.lines).find((l) => l.name === '生抽');
    expect(soy?.alsoWritten).toEqual(['酱油']);
    expect(soy?.dishes).toEqual(['番茄炒蛋', '牛奶蛋羹', '肉末豆腐']);
    expect(list.lineCount).toBe(11);
  });

  it('counts a dish twice when it is cooked twice, and leaves water off the list', () => {
    const list = m.buildShoppingList(WEEK, [0, 3]);
    expect(view(list)['蔬果']).toEqual(['番茄 4个', '葱 2根']);
    expect(view(list)['禽蛋']).toEqual(['鸡蛋 6个']);
    expect(JSON.stringify(list)).not.toContain('清水');
  });

  it('keeps amounts it cannot read as written, after the added ones, and the vague words last', () => {
    const list = m.buildShoppingList(WEEK, [2]);
    expect(view(list)['水产']).toEqual(['虾仁 100克 + 2-3个']);
    expect(view(list)['调味']).toEqual(['盐 适量']);
  });

  it.each([
    [[7, -1, 'x', 1.5, null, 2, 2], [2]],
    [[], []],
  ])('reads only real weekdays from %j', (days, expected) => {
    expect(m.buildShoppingList(WEEK, days as unknown[]).days).toEqual(expected);
  });

  it('is empty for days without known dishes and for a damaged week', () => {
    expect(m.buildShoppingList(WEEK, [5, 6])).toEqual({ days: [5, 6], dishCount: 0, groups: [], lineCount: 0 });
    const damaged = { 0: { breakfast: 'b1', dinner: null } } as unknown as WeekMenu;
    expect(m.buildShoppingList(damaged, [0, 1]).lineCount).toBe(0);
  });
});

describe('scaling to the number of people', () => {
  // The catalogue writes for three; pieces round up to the next half, grams and millilitres to whole ones.
  it.each([
    [4, { 番茄: '3.5个', 鸡蛋: '8个', 葱: '4根', 猪肉末: '134克', 盐: '2克 + 少许', 生抽: '27毫升', 红枣: '7颗' }],
    [1, { 番茄: '1个', 鸡蛋: '2个', 葱: '1根', 猪肉末: '34克', 盐: '1克 + 少许', 生抽: '7毫升', 红枣: '2颗' }],
    [3, { 番茄: '2.5个', 鸡蛋: '6个', 葱: '3根', 猪肉末: '100克', 盐: '1克 + 少许', 生抽: '20毫升', 红枣: '5颗' }],
    [6, { 番茄: '5个', 鸡蛋: '12个', 葱: '6根', 猪肉末: '200克', 盐: '2克 + 少许', 生抽: '40毫升', 红枣: '10颗' }],
  ])('%i people', (people, expected) => {
    // 番茄 2.5 × 4/3 = 3.33 → 3.5; 猪肉末 100 × 4/3 = 133.3 → 134; 生抽 20 / 3 = 6.67 → 7; 红枣 5 × 4/3 = 6.67 → 7.
    const lines = m.buildShoppingList(WEEK, [0, 1]).groups.flatMap((g) => g.lines);
    const got = Object.fromEntries(Object.keys(expected).map((name) => [name, m.amountText(lines.find((l) => l.name === name)!, people)]));
    expect(got).toEqual(expected);
  });

  it('keeps less than half a piece as it is', () => {
    const line = m.buildShoppingList(WEEK, [4]).groups[0].lines[0];
    expect(m.amountText(line, 3)).toBe('1/4个');
    // 1/4 × 4/3 = 1/3.
    expect(m.amountText(line, 4)).toBe('1/3个');
    expect(m.amountText(line, 6)).toBe('半个');
  });

  it.each([
    ['3', 3],
    [' 12 ', 12],
    ['20', 20],
    [4, 4],
  ])('takes %j people', (text, people) => {
    expect(m.parsePeople(text)).toEqual({ ok: true, people });
  });

  it.each(['', '0', '21', '2.5', '-1', 'abc', '三', '1e1', null])('refuses %j people', (text) => {
    expect(m.parsePeople(text)).toEqual({ ok: false, message: '人数需为 1-20 的整数' });
  });
});

describe('market sections of foods without a group', () => {
  it.each([
    [{ name: '牛奶', group: '' }, '奶制品'],
    [{ name: '核桃', group: '' }, '干货'],
    [{ name: '姜', group: '' }, '蔬果'],
    [{ name: '盐', group: '' }, '调味'],
    [{ name: '蚝油', group: '水产' }, '水产'],
    [{ name: '怪东西', group: '外星' }, '调味'],
    [null, '其他'],
  ])('%j → %s', (ing, group) => {
    expect(m.shoppingGroupOf(ing)).toBe(group);
  });
});

describe('the list as text and as a spreadsheet file', () => {
  it('copies the title, the sections and the bought marks', () => {
    const list = m.buildShoppingList(WEEK, [2]);
    const ticked = new Set(['name:-1']);
    expect(m.shoppingText(list, 3, ticked)).toBe(
      ['购物清单 · 周三 · 3 人', '【水产】', '· 虾仁 100克 + 2-3个', '【调味】', '· 盐 适量', '【其他】', '· =HYPERLINK("x") 1个', '✓ -1 2个（已买）'].join('\n'),
    );
  });

  it('guards cells that a spreadsheet would run as formulas', () => {
    const csv = m.shoppingCsv(m.buildShoppingList(WEEK, [2]), 3, new Set(['name:-1']));
    expect(csv.startsWith('\uFEFF')).toBe(true);
    expect(csv.slice(1).split('\n')).toEqual([
      '"分类","食材","数量","已买","用于"',
      '"水产","虾仁","100克 + 2-3个","","白灼虾"',
      '"调味","盐","适量","","白灼虾"',
      '"其他","\'=HYPERLINK(""x"")","1个","","白灼虾"',
      '"其他","\'-1","2个","是","白灼虾"',
    ]);
  });

  it.each([
    ['番茄', '"番茄"'],
    ['=1+1', '"\'=1+1"'],
    ['+86', '"\'+86"'],
    ['-3', '"\'-3"'],
    ['@SUM(A1)', '"\'@SUM(A1)"'],
    ['\tx', '"\'\tx"'],
    ['说"好"', '"说""好"""'],
    ['a=1', '"a=1"'],
  ])('csvCell(%j) = %s', (value, cell) => {
    expect(m.csvCell(value)).toBe(cell);
  });

  it.each([
    [[2, 3, 4, 5, 6], '周三至周日'],
    [[0, 2, 3], '周一、周三至周四'],
    [[6], '周日'],
  ])('days %j read as %s', (days, label) => {
    expect(m.daysLabel(days)).toBe(label);
  });

  it('names the file after the day', () => {
    expect(m.shoppingFileName(new Date(2026, 7, 5, 10))).toBe('购物清单_20260805.csv');
  });
});

describe('bought ticks', () => {
  const WED = new Date(2026, 7, 5, 10);

  it('keeps the ticks of a week and drops those of weeks already over', () => {
    const store = memoryStore();
    store.setItem('mp_shopping_ticks', JSON.stringify({ data: JSON.stringify({ '2026-07-27': ['ing:old'], '2026-08-10': ['ing:next'] }) }));
    m.saveTicks('2026-08-03', ['ing:i-egg', 'name:食用油', 'ing:i-egg'], WED);
    expect([...m.loadTicks('2026-08-03')]).toEqual(['ing:i-egg', 'name:食用油']);
    expect([...m.loadTicks('2026-08-10')]).toEqual(['ing:next']);
    expect(m.loadTicks('2026-07-27').size).toBe(0);
    expect(JSON.parse(JSON.parse(store.getItem('mp_shopping_ticks') as string).data)).toEqual({
      '2026-08-03': ['ing:i-egg', 'name:食用油'],
      '2026-08-10': ['ing:next'],
    });
    m.saveTicks('2026-08-03', [], WED);
    expect(m.loadTicks('2026-08-03').size).toBe(0);
  });

  it('remembers each week\'s number of people beside its ticks; a new week starts from the last number', () => {
    const store = memoryStore();
    const stored = () => JSON.parse(JSON.parse(store.getItem('mp_shopping_ticks') as string).data);
    expect(m.loadPeople('2026-08-03')).toBe(3);
    m.saveTicks('2026-08-03', ['ing:i-egg'], WED);
    m.savePeople('2026-08-03', 4, WED);
    m.savePeople('2026-08-10', 21, WED); // out of range: ignored
    m.savePeople('2026-08-10', 0, WED);
    expect(m.loadPeople('2026-08-03')).toBe(4);
    expect(m.loadPeople('2026-08-10')).toBe(4);
    m.savePeople('2026-08-10', 2, WED);
    expect([m.loadPeople('2026-08-03'), m.loadPeople('2026-08-10')]).toEqual([4, 2]);
    // The ticks stay where a reader that knows only ticks finds them.
    expect(stored()['2026-08-03']).toEqual(['ing:i-egg']);
    expect(stored().people).toEqual({ '2026-08-03': 4, '2026-08-10': 2 });
    // A week later the week of 3 August is over: its ticks and number go, the last number stays.
    m.saveTicks('2026-08-10', ['ing:x'], new Date(2026, 7, 12));
    expect(stored()).toEqual({ '2026-08-10': ['ing:x'], people: { '2026-08-10': 2 }, lastPeople: 2 });
    expect(m.loadPeople('2026-08-17')).toBe(2);
  });

  it.each([
    ['not json', 'garbage'],
    ['a list', JSON.stringify({ data: '[1,2]' })],
    ['bad members', JSON.stringify({ data: JSON.stringify({ '2026-08-03': [1, 'ing:ok', null], 'not a date': ['x'], '2026-08-10': 'ing:x' }) })],
  ])('reads a damaged record (%s) without failing', (_what, raw) => {
    memoryStore().setItem('mp_shopping_ticks', raw);
    const ticks = m.loadTicks('2026-08-03');
    expect([...ticks]).toEqual(raw.includes('ing:ok') ? ['ing:ok'] : []);
    m.saveTicks('2026-08-03', ['ing:new'], WED);
    expect([...m.loadTicks('2026-08-03')]).toEqual(['ing:new']);
  });

  it('throws when the store refuses the write, so the page can keep the list as it was', () => {
    const store = memoryStore();
    store.quota = 0;
    expect(() => m.saveTicks('2026-08-03', ['ing:i-egg'], WED)).toThrow();
    store.quota = Infinity;
    expect(m.loadTicks('2026-08-03').size).toBe(0);
  });

  it.each([
    [0, 2, [2, 3, 4, 5, 6]],
    [0, 6, [6]],
    [0, 0, [0, 1, 2, 3, 4, 5, 6]],
    [1, 2, [0, 1, 2, 3, 4, 5, 6]],
    [-1, 4, [0, 1, 2, 3, 4, 5, 6]],
  ])('week offset %i on weekday %i starts with days %j', (offset, today, days) => {
    expect(m.defaultShoppingDays(offset, today)).toEqual(days);
  });
});
