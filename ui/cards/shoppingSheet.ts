// The shopping list as a print sheet: one A4 page to take to the market, sections of the market with a
// box per line, bought lines struck through. Every value is escaped like the other print sheets, so a food
// written as "A<B" prints as written.
import { amountText, type ShoppingList } from '../domain/meals';
import { escapeHtml, PRINT_AREA_ID, PRINTING_CLASS, showPrintSheet } from './printSheet';

export interface ShoppingSheetData {
  list: ShoppingList;
  people: number;
  ticked: ReadonlySet<string>;
  /** "周三至周日（8月5日 ~ 8月9日）". */
  daysText: string;
  logo?: unknown;
  title?: unknown;
  brandName: string;
  footer: string;
}

/** Columns that keep a whole week's list on one page: one for a short list, up to four for a long one. */
export function sheetColumns(lineCount: number): number {
  if (lineCount <= 24) return 1;
  if (lineCount <= 60) return 2;
  if (lineCount <= 150) return 3;
  return 4;
}

/** Beyond this many lines the sheet's type gets smaller, so even a very varied week fits the page. */
export const DENSE_LINES = 96;

export function buildShoppingSheet(data: ShoppingSheetData): string {
  const { list, people, ticked } = data;
  const logo = typeof data.logo === 'string' ? data.logo.trim() : '';
  const title = (typeof data.title === 'string' ? data.title.trim() : '') || data.brandName;
  const header =
    '<header class="pm-header">' +
    (logo ? `<img class="pm-logo" src="${escapeHtml(logo)}" alt="">` : '') +
    `<span class="pm-brand">${escapeHtml(title)}</span></header>`;
  const meta = `${data.daysText} · ${people} 人 · ${list.dishCount} 道菜 · ${list.lineCount} 样`;
  const groups = list.groups
    .map((g) => {
      const items = g.lines
        .map((l) => {
          const done = ticked.has(l.key);
          const amount = amountText(l, people);
          return (
            `<li class="sl-line${done ? ' sl-done' : ''}"><span class="sl-box">${done ? '☑' : '☐'}</span>` +
            `<span class="sl-name">${escapeHtml(l.name)}</span>` +
            (amount ? ` <span class="sl-amount">${escapeHtml(amount)}</span>` : '') +
            '</li>'
          );
        })
        .join('');
      return `<section class="sl-group"><h3 class="sl-group-title">${escapeHtml(g.group)}</h3><ul>${items}</ul></section>`;
    })
    .join('');
  const body =
    `<section class="pm-section sl-sheet sl-cols-${sheetColumns(list.lineCount)}${list.lineCount > DENSE_LINES ? ' sl-dense' : ''}" data-module="shopping">` +
    `<h2 class="pm-title">🛒 购物清单</h2><p class="sl-meta">${escapeHtml(meta)}</p>${groups}</section>`;
  const footer = `<footer class="pm-footer">${escapeHtml(data.footer)}</footer>`;
  return header + body + footer;
}

/** The sheet's own print styles: an A4 page, compact lines, groups never split across columns. */
export function shoppingSheetStyles(): string {
  const a = `#${PRINT_AREA_ID}`;
  return `
@media print{
@page{size:A4;margin:12mm}
body.${PRINTING_CLASS} ${a} .sl-sheet{break-inside:auto;page-break-inside:auto;column-gap:18px;font-size:12px}
${a} .sl-cols-2{column-count:2}
${a} .sl-cols-3{column-count:3}
${a} .sl-cols-4{column-count:4}
body.${PRINTING_CLASS} ${a} .sl-dense{font-size:10.5px}
${a} .sl-dense .sl-line{line-height:1.35}
${a} .sl-dense .sl-group{margin-bottom:5px}
${a} .sl-sheet .pm-title{column-span:all}
${a} .sl-meta{column-span:all;margin:0 0 10px;color:#444}
${a} .sl-group{break-inside:avoid;page-break-inside:avoid;margin-bottom:8px}
${a} .sl-group-title{font-size:13px;font-weight:800;margin:0 0 3px;padding-bottom:2px;border-bottom:1px solid #ccc}
${a} .sl-group ul{list-style:none;margin:0;padding:0}
${a} .sl-line{line-height:1.55}
${a} .sl-box{display:inline-block;width:1.3em}
${a} .sl-amount{color:#444}
${a} .sl-done .sl-name,${a} .sl-done .sl-amount{text-decoration:line-through;color:#888}
}`;
}

export type ShoppingPrintOutcome = 'unsupported' | 'empty' | 'printed';

export interface ShoppingPrintEnvironment {
  unsupported: boolean;
  toast(text: string): void;
  accentBg: string;
}

/** Prints the list; a phone shell and an empty list are refused with a message. */
export function printShoppingList(data: ShoppingSheetData, env: ShoppingPrintEnvironment): ShoppingPrintOutcome {
  if (env.unsupported) {
    env.toast('当前环境不支持打印，请在电脑网页版使用');
    return 'unsupported';
  }
  if (data.list.lineCount === 0) {
    env.toast('清单是空的，先选好日子和菜');
    return 'empty';
  }
  showPrintSheet(buildShoppingSheet(data), env.accentBg, shoppingSheetStyles());
  return 'printed';
}
