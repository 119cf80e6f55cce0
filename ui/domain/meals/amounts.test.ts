import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { formatQty, parseAmount, splitIngLine, type Amount } from './amounts';

const measure = (qty: number, unit: string): Amount => ({ kind: 'measure', qty, unit });

// One row per form of amount the shipped catalogue writes (the number replaced by N), with a real text of
// that form and what it must read as.
const CATALOGUE_FORMS: [form: string, text: string, expected: Amount][] = [
  ['N克', '80克', measure(80, '克')],
  ['N毫升', '1200毫升', measure(1200, '毫升')],
  ['N个', '3个', measure(3, '个')],
  ['N根', '2根', measure(2, '根')],
  ['N片', '4片', measure(4, '片')],
  ['N瓣', '3瓣', measure(3, '瓣')],
  ['半根', '半根', measure(0.5, '根')],
  ['少许', '少许', { kind: 'vague', word: '少许' }],
  ['半个', '半个', measure(0.5, '个')],
  ['N颗', '6颗', measure(6, '颗')],
  ['N朵', '4朵', measure(4, '朵')],
  ['N棵', '2棵', measure(2, '棵')],
  ['N小块', '2小块', measure(2, '小块')],
  ['N盒', '1盒', measure(1, '盒')],
  ['N块', '3块', measure(3, '块')],
  ['N张', '24张', measure(24, '张')],
  ['N条', '2条', measure(2, '条')],
  ['N碗', '3碗', measure(3, '碗')],
  ['N小把', '1小把', measure(1, '小把')],
  ['N节', '1节', measure(1, '节')],
  ['半只', '半只', measure(0.5, '只')],
  ['半盒', '半盒', measure(0.5, '盒')],
  ['四分之一个', '四分之一个', measure(0.25, '个')],
  ['N小节', '1小节', measure(1, '小节')],
  ['N头', '1头', measure(1, '头')],
  ['N只', '2只', measure(2, '只')],
  ['N粒', '10粒', measure(10, '粒')],
  ['半朵', '半朵', measure(0.5, '朵')],
];

const HALF: Record<string, number> = { 半: 0.5, 四分之一: 0.25 };

function catalogueAmountTexts(): string[] {
  const texts = new Set<string>();
  for (const file of ['recipes-breakfast.json', 'recipes-dinner.json']) {
    const list = JSON.parse(readFileSync(new URL(`../../../service/data/${file}`, import.meta.url), 'utf8')) as { ingredients?: string[] }[];
    for (const r of list) for (const line of r.ingredients ?? []) texts.add(line.slice(line.indexOf(' ') + 1));
  }
  return [...texts];
}

describe('parseAmount over the shipped catalogue', () => {
  it.each(CATALOGUE_FORMS)('%s: "%s"', (_form, text, expected) => {
    expect(parseAmount(text)).toEqual(expected);
  });

  it('reads every amount text of the catalogue, each form listed above', () => {
    const texts = catalogueAmountTexts();
    const forms = new Map(CATALOGUE_FORMS.map(([form, , expected]) => [form, expected]));
    expect(texts.length).toBeGreaterThan(100);
    for (const text of texts) {
      const form = text.replace(/\d+(\.\d+)?/, 'N');
      expect(forms.has(form), `the catalogue writes a new form "${form}" (${text})`).toBe(true);
      const expected = forms.get(form) as Amount;
      const got = parseAmount(text);
      if (expected.kind !== 'measure') {
        expect(got).toEqual(expected);
        continue;
      }
      // The quantity from the digits (or the word) of the text itself, the unit from the form's row.
      const digits = /\d+(\.\d+)?/.exec(text)?.[0];
      const qty = digits !== undefined ? Number(digits) : HALF[text.startsWith('半') ? '半' : '四分之一'];
      expect(got, text).toEqual(measure(qty, expected.unit));
    }
  });
});

describe('parseAmount beyond the catalogue', () => {
  it.each([
    ['100g', measure(100, '克')],
    ['１００ｇ', measure(100, '克')],
    ['1.5kg', measure(1500, '克')],
    ['2斤', measure(1000, '克')],
    ['2两', measure(100, '克')],
    ['0.5L', measure(500, '毫升')],
    ['250ml', measure(250, '毫升')],
    ['约 100克', measure(100, '克')],
    ['100克左右', measure(100, '克')],
    ['两个', measure(2, '个')],
    ['十二个', measure(12, '个')],
    ['一个半', measure(1.5, '个')],
    ['1个半', measure(1.5, '个')],
    ['1/2个', measure(0.5, '个')],
    ['三分之一个', measure(1 / 3, '个')],
    ['1勺', measure(1, '勺')],
    ['3 个', measure(3, '个')],
    ['适量', { kind: 'vague', word: '适量' }],
  ] as [string, Amount][])('"%s"', (text, expected) => {
    expect(parseAmount(text)).toEqual(expected);
  });

  it.each(['2-3个', '2~3个', '0个', '1/0个', 'abc', '一小撮盐', '100克（切片）', '很多', '1.2.3克'])('keeps "%s" as written', (text) => {
    expect(parseAmount(text)).toEqual({ kind: 'verbatim', text });
  });

  it.each([
    ['', ''],
    ['   ', ''],
    [null, ''],
    [undefined, ''],
    [{}, ''],
  ])('%j is no amount', (raw, text) => {
    expect(parseAmount(raw)).toEqual({ kind: 'verbatim', text });
  });
});

describe('splitIngLine', () => {
  it.each([
    ['番茄 2个', '番茄', '2个'],
    ['  鸡蛋   3个 ', '鸡蛋', '3个'],
    ['盐 少许', '盐', '少许'],
    ['鸡蛋\u30002个', '鸡蛋', '2个'],
    ['鸡蛋2个', '鸡蛋', '2个'],
    ['葱两根', '葱', '两根'],
    ['盐少许', '盐', '少许'],
    ['五香粉', '五香粉', ''],
    ['三黄鸡', '三黄鸡', ''],
    ['猪肉 100克 切丝', '猪肉', '100克 切丝'],
    ['', '', ''],
  ])('"%s" → %s | %s', (line, food, amountText) => {
    expect(splitIngLine(line)).toEqual({ food, amountText });
  });

  it('reads a non-text line as empty', () => {
    expect(splitIngLine(42)).toEqual({ food: '', amountText: '' });
  });
});

it.each([
  [3, '3'],
  [1.5, '1.5'],
  [0.5, '半'],
  [0.25, '1/4'],
  [1 / 3, '1/3'],
  [2.666666, '2.67'],
  [0, '0'],
])('formatQty(%s) = %s', (q, text) => {
  expect(formatQty(q)).toBe(text);
});
