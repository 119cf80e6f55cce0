// Routing: every page under its long and short path. The four navigation operations map onto vue-router,
// and every completed page change moves the page stack (pageStack.ts) that the root view draws.
import { createRouter, createWebHistory, type RouteLocationNormalizedLoaded, type RouteRecordRaw, type Router } from 'vue-router';
import { shallowRef, type Component } from 'vue';
import { PAGES, START_PAGE } from './pageTable';
import { applyMove, type StackEntry } from './pageStack';

type Loader = () => Promise<{ default: Component }>;

// Pages are picked up from their folders, one folder per entry of the page table.
const pageModules = import.meta.glob<{ default: Component }>('../pages/*/index.vue');

function loaderFor(name: string): Loader {
  const loader = pageModules[`../pages/${name}/index.vue`] as Loader | undefined;
  if (!loader) throw new Error(`page table names "${name}", which has no pages/${name}/index.vue`);
  return loader;
}

export function buildRoutes(): RouteRecordRaw[] {
  const routes: RouteRecordRaw[] = [];
  for (const page of PAGES) {
    const component = loaderFor(page.name);
    const meta = { page };
    routes.push({ path: page.path, name: page.name, component, meta });
    routes.push({ path: page.short, component, meta });
  }
  routes.push({ path: '/', redirect: START_PAGE.path });
  routes.push({ path: '/index.html', redirect: START_PAGE.path });
  routes.push({ path: '/:rest(.*)*', redirect: START_PAGE.path });
  return routes;
}

/** One open page: its stack entry and the route it was opened with (which never changes afterwards). */
export interface OpenPage {
  entry: StackEntry;
  route: RouteLocationNormalizedLoaded;
}

let router: Router | null = null;
let pendingMove: 'push' | 'replace' | 'relaunch' | null = null;
let lastId = 0;

/** The open pages, bottom first; the last one is shown. */
export const openPages = shallowRef<readonly OpenPage[]>([]);

function historyPosition(): number {
  const state = window.history.state as { position?: unknown } | null;
  return typeof state?.position === 'number' ? state.position : 0;
}

function track(r: Router): void {
  r.afterEach((to, _from, failure) => {
    const requested = pendingMove;
    pendingMove = null;
    if (failure) return;
    const current = openPages.value;
    const kind = requested ?? (current.length > 0 ? 'history' : 'relaunch');
    const entries = applyMove(
      current.map((p) => p.entry),
      { kind, fullPath: to.fullPath, position: historyPosition() },
      () => ++lastId,
    );
    const known = new Map(current.map((p) => [p.entry.id, p]));
    openPages.value = entries.map((entry) => known.get(entry.id) ?? { entry, route: { ...to } as RouteLocationNormalizedLoaded });
  });
}

export function createAppRouter(): Router {
  router = createRouter({ history: createWebHistory('/'), routes: buildRoutes() });
  track(router);
  return router;
}

export function appRouter(): Router | null {
  return router;
}

/** Whether the address names the page on top, with the same parameters (a page is never stacked on itself). */
function isTopPage(path: string): boolean {
  const top = openPages.value[openPages.value.length - 1];
  if (!router || !top) return false;
  const target = router.resolve(path);
  return target.meta.page !== undefined && target.meta.page === top.route.meta.page && JSON.stringify(target.query) === JSON.stringify(top.route.query);
}

/** Opens a page on top of the current one, which stays alive below it. */
export function navigateTo(path: string): void {
  if (isTopPage(path)) return;
  pendingMove = 'push';
  void router?.push(path);
}

/** Closes the open pages and opens this one. */
export function redirectTo(path: string): void {
  pendingMove = 'replace';
  void router?.replace(path);
}

/** Closes every page and opens one, fresh and at its top, also when it is the page already shown. */
export function reLaunch(path: string): void {
  if (!router) return;
  pendingMove = 'relaunch';
  // Forced: the same address again is a new page too, where a plain replace would be dropped as a duplicate.
  const { path: to, query, hash } = router.resolve(path);
  void router.replace({ path: to, query, hash, force: true });
}

/** Back to the page below, as it was left; with nothing below, the start page opens. */
export function navigateBack(): void {
  if (openPages.value.length > 1) router?.back();
  else reLaunch(START_PAGE.path);
}
