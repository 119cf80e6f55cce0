import { describe, expect, it, vi } from 'vitest';
import { buildShoppingSheet, printShoppingList, sheetColumns, type ShoppingSheetData } from './shoppingSheet';
import type { ShoppingLine, ShoppingList } from '../domain/meals';

const line = (key: string, name: string, measures: ShoppingLine['measures'], vague: string[] = []): ShoppingLine => ({
  key, name, group: '蔬果', alsoWritten: [], measures, vague, verbatim: [], dishes: ['番茄炒蛋'],
});

const LIST: ShoppingList = {
  days: [2, 3],
  dishCount: 2,
  lineCount: 3,
  groups: [
    { group: '蔬果', lines: [line('ing:t', '番茄', [{ unit: '个', qty: 3 }]), line('name:x', 'A<B&"C"', [], ['少许'])] },
    { group: '禽蛋', lines: [line('ing:e', '鸡蛋', [{ unit: '个', qty: 6 }])] },
  ],
};

function data(over: Partial<ShoppingSheetData> = {}): ShoppingSheetData {
  return { list: LIST, people: 4, ticked: new Set(['ing:e']), daysText: '周三至周四（8月5日 ~ 8月6日）', brandName: 'Lumora', footer: 'Lumora · 数据保存在本机', ...over };
}

const unescape = (s: string) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

describe('shopping print sheet', () => {
  it('lists the sections with a box per line, bought lines checked, amounts for the people', () => {
    const html = buildShoppingSheet(data());
    const lines = [...html.matchAll(/<li class="(sl-line[^"]*)"><span class="sl-box">(.)<\/span><span class="sl-name">(.*?)<\/span>(?: <span class="sl-amount">(.*?)<\/span>)?<\/li>/g)].map(
      ([, cls, box, name, amount]) => [cls, box, unescape(name), unescape(amount ?? '')],
    );
    // 3 tomatoes for three are 4 for four; 6 eggs are 8.
    expect(lines).toEqual([
      ['sl-line', '☐', '番茄', '4个'],
      ['sl-line', '☐', 'A<B&"C"', '少许'],
      ['sl-line sl-done', '☑', '鸡蛋', '8个'],
    ]);
    expect([...html.matchAll(/<h3 class="sl-group-title">(.*?)<\/h3>/g)].map((m) => m[1])).toEqual(['蔬果', '禽蛋']);
    expect(html).toContain('<p class="sl-meta">周三至周四（8月5日 ~ 8月6日） · 4 人 · 2 道菜 · 3 样</p>');
    expect(html).not.toContain('A<B');
    expect(html).toMatch(/^<header class="pm-header"><span class="pm-brand">Lumora<\/span><\/header>/);
    expect(html).toMatch(/<footer class="pm-footer">Lumora · 数据保存在本机<\/footer>$/);
  });

  it('takes the custom logo and title, escaped', () => {
    const html = buildShoppingSheet(data({ logo: 'x" onerror="alert(1)', title: '<b>小家</b>' }));
    expect(html).toContain('<img class="pm-logo" src="x&quot; onerror=&quot;alert(1)" alt="">');
    expect(html).toContain('<span class="pm-brand">&lt;b&gt;小家&lt;/b&gt;</span>');
  });

  it.each([
    [1, 1],
    [24, 1],
    [25, 2],
    [60, 2],
    [61, 3],
    [150, 3],
    [151, 4],
  ])('%i lines print in %i column(s)', (n, cols) => {
    expect(sheetColumns(n)).toBe(cols);
  });

  it.each([
    [{ unsupported: true }, {}, 'unsupported', '当前环境不支持打印，请在电脑网页版使用'],
    [{ unsupported: false }, { list: { ...LIST, groups: [], lineCount: 0 } }, 'empty', '清单是空的，先选好日子和菜'],
  ])('refuses %j with a message and prints nothing', (env, over, outcome, text) => {
    const toast = vi.fn();
    expect(printShoppingList(data(over), { accentBg: '#fff', toast, ...env })).toBe(outcome);
    expect(toast).toHaveBeenCalledWith(text);
  });
});
