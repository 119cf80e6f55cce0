// How the web edition's worker keeps the program usable without the service.
//  - Every file of a build is stored before the build takes over and served from that store, so one build's
//    page never runs with another build's files; the next build waits until the user asks for it.
//  - Client-side routes open the stored page.
//  - The three catalogues are answered from the store at once and refreshed behind it.
//  - The maker's articles are fetched fresh and kept, so an article read once opens offline.
//  - Nothing else of the service is kept: sign-in, the account, cloud copies, feedback and every request with
//    a body go to the network each time. Only GETs are matched, and only complete 200 answers are stored.
// The matchers below are copied into the worker script as text: they may use only their arguments.
import type { VitePWAOptions } from 'vite-plugin-pwa';

type WorkerOptions = NonNullable<VitePWAOptions['workbox']>;

export const CATALOGUE_CACHE = 'lumora-catalogues';
export const ARTICLE_CACHE = 'lumora-articles';

export const workerOptions: WorkerOptions = {
  globPatterns: ['**/*.{js,css,html,svg,png,ico,webp,jpg,woff,woff2,ttf,mp3,wav}'],
  navigateFallback: 'index.html',
  // Pages the service itself draws (articles, feedback, sign-in callbacks) are not the program's routes.
  navigateFallbackDenylist: [/\/api\//, /\/policy\//, /\/feedback\/?$/],
  cleanupOutdatedCaches: true,
  // The first worker takes the open page at once, so it already reloads offline; a later build waits
  // (no skipWaiting) until the page asks for it after "发现新版本，点此刷新".
  clientsClaim: true,
  skipWaiting: false,
  runtimeCaching: [
    {
      urlPattern: ({ url, request }) =>
        request.method === 'GET' && /\/api\/(recipes|nutrients|ingredients)$/.test(url.pathname),
      handler: 'StaleWhileRevalidate',
      options: { cacheName: CATALOGUE_CACHE, cacheableResponse: { statuses: [200] } },
    },
    {
      urlPattern: ({ url, request }) =>
        request.method === 'GET' &&
        (/\/api\/docs\/articles$/.test(url.pathname) || /\/policy\/[^/]+\/[^/]+$/.test(url.pathname)),
      handler: 'NetworkFirst',
      options: { cacheName: ARTICLE_CACHE, networkTimeoutSeconds: 8, cacheableResponse: { statuses: [200] } },
    },
  ],
};
