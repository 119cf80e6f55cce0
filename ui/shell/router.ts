// Routing: every page under its long and short path; the four navigation operations map onto vue-router.
import { createRouter, createWebHistory, type RouteRecordRaw, type Router } from 'vue-router';
import type { Component } from 'vue';
import { PAGES, START_PAGE } from './pageTable';
import EmptyPage from './EmptyPage.vue';

type Loader = () => Promise<{ default: Component }>;

// Pages are picked up from their folders; one that is not built yet shows the shell around an empty body.
const pageModules = import.meta.glob<{ default: Component }>('../pages/*/index.vue');

function loaderFor(name: string): Loader | Component {
  return (pageModules[`../pages/${name}/index.vue`] as Loader | undefined) ?? EmptyPage;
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

let router: Router | null = null;

export function createAppRouter(): Router {
  router = createRouter({ history: createWebHistory('/'), routes: buildRoutes() });
  return router;
}

export function appRouter(): Router | null {
  return router;
}

/** Opens a page on top of the current one. */
export function navigateTo(path: string): void {
  void router?.push(path);
}

/** Replaces the current page. */
export function redirectTo(path: string): void {
  void router?.replace(path);
}

/** Closes every page and opens one. */
export function reLaunch(path: string): void {
  void router?.replace(path);
}

export function navigateBack(): void {
  if (window.history.length > 1) router?.back();
  else void router?.replace(START_PAGE.path);
}
