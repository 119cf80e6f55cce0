// Print sheets: the schedule, the daily tasks and the short-term goals as one plain page for the wall.
// The sheet is built as HTML text; every value that comes from the family's records is escaped, so a
// name such as "A<B" prints as written and never turns into markup.
import { getStorePlatform, isTtMpShell, isWxMpShell } from '../core/platform';
import { slotTimeLabel } from '../domain/schedule';

export type PrintModule = 'schedule' | 'tasks' | 'milestones';

/** The modules in their fixed order, with the labels of the check items. */
export const PRINT_MODULES: readonly { key: PrintModule; label: string }[] = [
  { key: 'schedule', label: '作息表' },
  { key: 'tasks', label: '每日任务' },
  { key: 'milestones', label: '短期目标' },
];

export const PRINT_AREA_ID = 'print-module-area';
export const PRINTING_CLASS = 'printing-module';
const STYLE_ID = 'print-module-style';

export interface PrintSheetData {
  /** The child's name; "我" stands in when it is empty. */
  childName: unknown;
  schedule: unknown;
  tasks: unknown;
  milestones: unknown;
  /** The custom logo (an image address) and title of the personal record. */
  logo?: unknown;
  title?: unknown;
  brandName: string;
  footer: string;
}

const ENTITIES: Record<string, string> = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' };

export function escapeHtml(value: unknown): string {
  return text(value).replace(/[&<>"]/g, (c) => ENTITIES[c]);
}

/** A record's value as cell text: texts and numbers as they are, anything else (missing, objects) empty. */
function text(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

function rowsOf(list: unknown): Record<string, unknown>[] {
  if (!Array.isArray(list)) return [];
  return list.filter((e): e is Record<string, unknown> => e !== null && typeof e === 'object' && !Array.isArray(e));
}

function table(head: string[], rows: string[][]): string {
  const th = head.map((h) => `<th>${escapeHtml(h)}</th>`).join('');
  const body = rows.map((r) => `<tr>${r.map((c) => `<td>${escapeHtml(c)}</td>`).join('')}</tr>`).join('');
  return `<table><thead><tr>${th}</tr></thead><tbody>${body}</tbody></table>`;
}

function section(module: PrintModule, title: string, tableHtml: string): string {
  return `<section class="pm-section" data-module="${module}"><h2 class="pm-title">${escapeHtml(title)}</h2>${tableHtml}</section>`;
}

export function printName(childName: unknown): string {
  const n = typeof childName === 'string' ? childName.trim() : '';
  return n || '我';
}

/** The sheet for the chosen modules (always in the order schedule, tasks, goals); "" when none is chosen. */
export function buildPrintSheet(data: PrintSheetData, chosen: Iterable<PrintModule>): string {
  const want = new Set(chosen);
  const name = printName(data.childName);
  const sections: string[] = [];
  if (want.has('schedule')) {
    const rows = rowsOf(data.schedule).map((e) => [
      text(e.day) || '每天',
      slotTimeLabel(text(e.time)),
      [text(e.emoji), text(e.content)].filter((s) => s !== '').join(' '),
      text(e.type),
    ]);
    sections.push(section('schedule', `${name} 的作息表`, table(['重复', '时间', '内容', '分类'], rows)));
  }
  if (want.has('tasks')) {
    const rows = rowsOf(data.tasks).map((e) => [text(e.name), text(e.target)]);
    sections.push(section('tasks', `${name} 的每日任务`, table(['任务', '目标'], rows)));
  }
  if (want.has('milestones')) {
    const rows = rowsOf(data.milestones).map((e) => [text(e.date), text(e.name)]);
    sections.push(section('milestones', `${name} 的短期目标`, table(['截止日期', '目标'], rows)));
  }
  if (sections.length === 0) return '';

  const logo = text(data.logo).trim();
  const title = text(data.title).trim() || data.brandName;
  const header =
    '<header class="pm-header">' +
    (logo ? `<img class="pm-logo" src="${escapeHtml(logo)}" alt="">` : '') +
    `<span class="pm-brand">${escapeHtml(title)}</span></header>`;
  const footer = `<footer class="pm-footer">${escapeHtml(data.footer)}</footer>`;
  return header + sections.join('') + footer;
}

/** Print styles: the area is hidden on screen; in print, while the body is marked, only the sheet shows. */
export function printStyles(accentBg: string): string {
  return `
#${PRINT_AREA_ID}{display:none}
@media print{
body.${PRINTING_CLASS} > :not(#${PRINT_AREA_ID}){display:none !important}
body.${PRINTING_CLASS} #${PRINT_AREA_ID}{display:block;color:#1a1a1a;background:#fff}
#${PRINT_AREA_ID} .pm-header{display:flex;align-items:center;gap:10px;margin-bottom:18px}
#${PRINT_AREA_ID} .pm-logo{width:40px;height:40px;border-radius:10px;object-fit:cover}
#${PRINT_AREA_ID} .pm-brand{font-size:20px;font-weight:800;letter-spacing:1px;color:#1a1a1a}
#${PRINT_AREA_ID} .pm-section{margin-bottom:18px;break-inside:avoid;page-break-inside:avoid}
#${PRINT_AREA_ID} .pm-title{font-size:18px;font-weight:800;color:#1a1a1a;margin:0 0 8px}
#${PRINT_AREA_ID} table{width:100%;border-collapse:collapse;font-size:14px}
#${PRINT_AREA_ID} th,#${PRINT_AREA_ID} td{border:1px solid #ccc;padding:6px 10px;text-align:left}
#${PRINT_AREA_ID} th{font-weight:bold;background:${accentBg};-webkit-print-color-adjust:exact;print-color-adjust:exact}
#${PRINT_AREA_ID} .pm-footer{margin-top:24px;padding-top:12px;border-top:1px solid #ddd;color:#666;font-size:12px;text-align:center}
}`;
}

/** Mini-program shells and the phone shell cannot print; the desktop program and browsers can. */
export function printUnsupported(): boolean {
  const platform = getStorePlatform();
  return isWxMpShell() || isTtMpShell() || platform === 'ios' || platform === 'android';
}

export type PrintOutcome = 'unsupported' | 'nothing-chosen' | 'printed';

export interface PrintEnvironment {
  /** A phone or mini-program shell, where the page cannot print. */
  unsupported: boolean;
  toast(text: string): void;
  /** The header cells' background: the theme's accent background. */
  accentBg: string;
}

// The end-of-printing handler of the print in progress; a new print replaces it, so handlers never pile up
// when a browser does not report the end of a print.
let pendingCleanup: (() => void) | null = null;

function ensureStyles(doc: Document, accentBg: string, extraCss: string): void {
  let style = doc.getElementById(STYLE_ID);
  if (!style) {
    style = doc.createElement('style');
    style.id = STYLE_ID;
    doc.head.appendChild(style);
  }
  style.textContent = printStyles(accentBg) + extraCss;
}

/**
 * Puts the sheet into the print area and opens the print dialog. The shell is checked first: a phone shell
 * refuses even with nothing chosen. The area and the body's mark go away once the print has ended.
 */
export function doPrintModule(data: PrintSheetData, chosen: Iterable<PrintModule>, env: PrintEnvironment): PrintOutcome {
  if (env.unsupported) {
    env.toast('当前环境不支持打印，请在电脑网页版使用');
    return 'unsupported';
  }
  const html = buildPrintSheet(data, chosen);
  if (!html) {
    env.toast('请至少勾选一个要打印的模块');
    return 'nothing-chosen';
  }
  showPrintSheet(html, env.accentBg);
  return 'printed';
}

/**
 * Puts a built sheet into the print area and opens the print dialog; `extraCss` styles a sheet of another
 * layout (inside the print media rule of the caller's own making). The area and the body's mark go away
 * once the print has ended.
 */
export function showPrintSheet(html: string, accentBg: string, extraCss = ''): void {
  const doc = document;
  const win = window;
  pendingCleanup?.();
  ensureStyles(doc, accentBg, extraCss);
  let area = doc.getElementById(PRINT_AREA_ID);
  if (!area) {
    area = doc.createElement('div');
    area.id = PRINT_AREA_ID;
    doc.body.appendChild(area);
  }
  area.innerHTML = html;
  doc.body.classList.add(PRINTING_CLASS);

  const cleanup = (): void => {
    win.removeEventListener('afterprint', cleanup);
    if (pendingCleanup === cleanup) pendingCleanup = null;
    doc.body.classList.remove(PRINTING_CLASS);
    doc.getElementById(PRINT_AREA_ID)?.remove();
  };
  pendingCleanup = cleanup;
  win.addEventListener('afterprint', cleanup);
  win.print();
}
