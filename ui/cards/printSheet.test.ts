import { afterEach, describe, expect, it, vi } from 'vitest';
import { buildPrintSheet, printUnsupported, type PrintModule, type PrintSheetData } from './printSheet';

const ALL: PrintModule[] = ['schedule', 'tasks', 'milestones'];

function data(over: Partial<PrintSheetData> = {}): PrintSheetData {
  return {
    childName: '朵朵',
    schedule: [
      { time: '07:00-07:30', content: '起床洗漱', emoji: '🌅', type: '休息', day: '工作日' },
      { time: '19:00', content: '阅读' },
    ],
    tasks: [{ id: 't1', name: '口算', target: '1页' }],
    milestones: [{ date: '2026-08-31', name: '开学准备' }],
    brandName: 'Lumora',
    footer: 'Lumora · 数据保存在本机',
    ...over,
  };
}

const unescape = (s: string) => s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');

/** The sheet read back as a reader sees it: header, sections (title, head row, body rows) and footer. */
function read(html: string) {
  const section = [...html.matchAll(/<section class="pm-section" data-module="(\w+)"><h2 class="pm-title">(.*?)<\/h2>(.*?)<\/section>/g)];
  const cells = (row: string, tag: string) => [...row.matchAll(new RegExp(`<${tag}>(.*?)</${tag}>`, 'g'))].map((m) => unescape(m[1]));
  return {
    header: /<header class="pm-header">(.*?)<\/header>/.exec(html)?.[1] ?? null,
    brand: unescape(/<span class="pm-brand">(.*?)<\/span>/.exec(html)?.[1] ?? ''),
    footer: unescape(/<footer class="pm-footer">(.*?)<\/footer>/.exec(html)?.[1] ?? ''),
    sections: section.map(([, module, title, table]) => {
      const rows = [...table.matchAll(/<tr>(.*?)<\/tr>/g)].map((m) => m[1]);
      return { module, title: unescape(title), head: cells(rows[0] ?? '', 'th'), rows: rows.slice(1).map((r) => cells(r, 'td')) };
    }),
  };
}

describe('print sheet', () => {
  it('holds the header, the three sections in fixed order with their columns, and the footer', () => {
    const sheet = read(buildPrintSheet(data(), ['milestones', 'tasks', 'schedule']));
    expect(sheet.header).toBe('<span class="pm-brand">Lumora</span>');
    expect(sheet.sections).toEqual([
      {
        module: 'schedule',
        title: '朵朵 的作息表',
        head: ['重复', '时间', '内容', '分类'],
        rows: [
          ['工作日', '07:00-07:30', '🌅 起床洗漱', '休息'],
          ['每天', '19:00', '阅读', ''],
        ],
      },
      { module: 'tasks', title: '朵朵 的每日任务', head: ['任务', '目标'], rows: [['口算', '1页']] },
      { module: 'milestones', title: '朵朵 的短期目标', head: ['截止日期', '目标'], rows: [['2026-08-31', '开学准备']] },
    ]);
    expect(sheet.footer).toBe('Lumora · 数据保存在本机');
  });

  it('with only the tasks chosen holds the header, the tasks and the footer', () => {
    const html = buildPrintSheet(data(), ['tasks']);
    const sheet = read(html);
    expect(sheet.sections.map((s) => s.module)).toEqual(['tasks']);
    expect(html.startsWith('<header')).toBe(true);
    expect(html.endsWith('</footer>')).toBe(true);
  });

  it('nothing chosen gives no sheet', () => {
    expect(buildPrintSheet(data(), [])).toBe('');
  });

  it.each([
    ['no name', undefined],
    ['an empty name', ''],
    ['a blank name', '   '],
    ['a name that is not text', 42],
  ])('%s prints as "我"', (_n, childName) => {
    expect(read(buildPrintSheet(data({ childName }), ALL)).sections.map((s) => s.title)).toEqual([
      '我 的作息表',
      '我 的每日任务',
      '我 的短期目标',
    ]);
  });

  it('a slot across midnight prints its end on the next day', () => {
    const sheet = read(buildPrintSheet(data({ schedule: [{ time: '21:00-07:00', content: '睡觉', type: '休息' }] }), ['schedule']));
    expect(sheet.sections[0].rows).toEqual([['每天', '21:00-次日07:00', '睡觉', '休息']]);
  });

  it('missing records print as empty tables, missing values as empty cells, damaged entries are left out', () => {
    const sheet = read(
      buildPrintSheet(
        data({ schedule: [null, 'x', { content: '散步', time: 7 }], tasks: undefined, milestones: { a: 1 } }),
        ALL,
      ),
    );
    expect(sheet.sections.map((s) => [s.title, s.rows])).toEqual([
      ['朵朵 的作息表', [['每天', '7', '散步', '']]],
      ['朵朵 的每日任务', []],
      ['朵朵 的短期目标', []],
    ]);
  });

  it('escapes every value, so nothing from the records becomes markup', () => {
    const evil = 'A<B & "C">';
    const html = buildPrintSheet(
      {
        childName: '<b>朵朵</b>',
        schedule: [{ time: evil, content: 'A<B', emoji: '<i>', type: evil, day: evil }],
        tasks: [{ name: evil, target: '</td><script>x()</script>' }],
        milestones: [{ date: evil, name: evil }],
        logo: 'x" onerror="alert(1)',
        title: '<img src=x>',
        brandName: 'Lumora',
        footer: '&copy; <a>',
      },
      ALL,
    );
    // Only the sheet's own tags remain.
    const tags = new Set([...html.matchAll(/<\/?([a-z0-9]+)/g)].map((m) => m[1]));
    expect([...tags].sort()).toEqual(['footer', 'h2', 'header', 'img', 'section', 'span', 'table', 'tbody', 'td', 'th', 'thead', 'tr']);
    expect(html).toContain('<img class="pm-logo" src="x&quot; onerror=&quot;alert(1)" alt="">');
    expect(html).toContain('<td>A&lt;B &amp; &quot;C&quot;&gt;</td>');
    const sheet = read(html);
    expect(sheet.sections[0].title).toBe('<b>朵朵</b> 的作息表');
    expect(sheet.sections[0].rows[0]).toEqual([evil, evil, '<i> A<B', evil]);
    expect(sheet.sections[1].rows[0]).toEqual([evil, '</td><script>x()</script>']);
    expect(sheet.brand).toBe('<img src=x>');
    expect(sheet.footer).toBe('&copy; <a>');
  });

  it('shows the custom logo and title; without a title the brand name, without a logo no picture', () => {
    expect(read(buildPrintSheet(data({ logo: 'data:image/png;base64,AAAA', title: '朵朵家' }), ALL)).header).toBe(
      '<img class="pm-logo" src="data:image/png;base64,AAAA" alt=""><span class="pm-brand">朵朵家</span>',
    );
    expect(read(buildPrintSheet(data({ logo: null, title: '  ' }), ALL)).header).toBe('<span class="pm-brand">Lumora</span>');
  });
});

describe('where printing is possible', () => {
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['a plain browser', {}, 'Mozilla/5.0 (X11; Linux x86_64) Chrome/140', false],
    ['the desktop program', { __LUMORA_HOST__: { invoke: () => null } }, 'Mozilla/5.0 AppleWebKit', false],
    ['the phone shell', { __LUMORA_PHONE__: { platform: 'ios' } }, 'Mozilla/5.0 iPhone', true],
    ['a WeChat mini-program', {}, 'Mozilla/5.0 MicroMessenger miniProgram', true],
    ['a Douyin mini-program', {}, 'Mozilla/5.0 toutiaomicroapp', true],
  ])('%s', (_n, win, userAgent, unsupported) => {
    vi.stubGlobal('window', win);
    vi.stubGlobal('navigator', { userAgent });
    expect(printUnsupported()).toBe(unsupported);
  });
});
