// The eight pages: paths, short paths, window titles and navigation keys.
export type NavKey = 'today' | 'recipe' | 'companion' | 'plan' | 'settings' | '';

export interface PageDef {
  name: string;
  path: string;
  short: string;
  title: string;
  label: string;
  navKey: NavKey;
  /** Drawn without the shell (the article viewer). */
  bare?: boolean;
}

export const PAGES: readonly PageDef[] = [
  { name: 'today', path: '/pages/today/index', short: '/today', title: '今日 - Lumora', label: '今日', navKey: 'today' },
  { name: 'recipe', path: '/pages/recipe/index', short: '/recipe', title: '食谱 - Lumora', label: '食谱', navKey: 'recipe' },
  { name: 'companion', path: '/pages/companion/index', short: '/companion', title: '学伴 - Lumora', label: '学伴', navKey: 'companion' },
  { name: 'plan', path: '/pages/plan/index', short: '/plan', title: '计划 - Lumora', label: '计划', navKey: 'plan' },
  { name: 'settings', path: '/pages/settings/index', short: '/settings', title: '设置 - Lumora', label: '设置', navKey: 'settings' },
  { name: 'mine', path: '/pages/mine/index', short: '/mine', title: '我的 - Lumora', label: '我的', navKey: '' },
  { name: 'timeline', path: '/pages/timeline/index', short: '/timeline', title: '时光机 - Lumora', label: '时光机', navKey: '' },
  { name: 'webview', path: '/pages/webview/index', short: '/webview', title: 'Lumora', label: '', navKey: '', bare: true },
];

export const START_PAGE = PAGES[0];

export interface NavButton {
  key: Exclude<NavKey, ''>;
  icon: string;
  label: string;
  path: string;
}

export const NAV_BUTTONS: readonly NavButton[] = [
  { key: 'today', icon: '🏠', label: '今日', path: '/pages/today/index' },
  { key: 'recipe', icon: '🍱', label: '食谱', path: '/pages/recipe/index' },
  { key: 'companion', icon: '🤝', label: '学伴', path: '/pages/companion/index' },
  { key: 'plan', icon: '📋', label: '计划', path: '/pages/plan/index' },
  { key: 'settings', icon: '⚙️', label: '设置', path: '/pages/settings/index' },
];

/** "/pages/recipe/index" → "/recipe"; short paths stay as they are; a trailing "/" is dropped. */
export function shortPath(path: string): string {
  let p = path.replace(/^\/?pages\//, '/').replace(/\/index$/, '');
  if (p.length > 1 && p.endsWith('/')) p = p.slice(0, -1);
  return p.startsWith('/') ? p : '/' + p;
}

/** The window title for a path: the page label, " - " and the brand name; the fallback title otherwise. */
export function windowTitle(path: string, brand: string, fallback: string): string {
  const page = PAGES.find((p) => p.short === shortPath(path));
  return page && page.label ? `${page.label} - ${brand}` : fallback;
}
