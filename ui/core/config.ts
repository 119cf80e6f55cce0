// Configuration, the one place the interface reads it from. Build-time values come through VITE_* variables;
// the service address is settled once at load, before the first request:
//   1. the desktop program hands over the address it was started with (flag, environment, its build default);
//   2. a web edition built with an explicit address uses that;
//   3. a web edition otherwise talks to the origin that served it (the service serves the web edition);
//   4. anything else (a page opened from a file) falls back to the build default.
import { hostServiceBase } from './host';

const env = import.meta.env ?? {};

const BUILD_DEFAULT_SERVICE = 'http://127.0.0.1:8787';

/** "https://Example.org:8443/" → "https://example.org:8443"; null for anything but an http(s) origin. */
export function httpOrigin(text: unknown): string | null {
  if (typeof text !== 'string' || text.trim() === '') return null;
  try {
    const url = new URL(text.trim());
    if (url.protocol !== 'http:' && url.protocol !== 'https:') return null;
    if (url.username || url.password || url.search || url.hash || (url.pathname !== '/' && url.pathname !== '')) return null;
    return url.origin;
  } catch {
    return null;
  }
}

/** The build time in milliseconds since the epoch (digits only), or null when none was given. */
export function parseBuildTime(text: unknown): number | null {
  if (typeof text !== 'string' || !/^\d{1,15}$/.test(text.trim())) return null;
  const ms = Number(text.trim());
  return ms > 0 ? ms : null;
}

export interface ServiceSources {
  fromHost: string | null;
  fromBuild: string | undefined;
  pageOrigin: string | undefined;
  buildDefault: string | undefined;
}

export function resolveServiceBase(s: ServiceSources): string {
  return (
    httpOrigin(s.fromHost) ??
    httpOrigin(s.fromBuild) ??
    httpOrigin(s.pageOrigin) ??
    httpOrigin(s.buildDefault) ??
    BUILD_DEFAULT_SERVICE
  );
}

function pageOrigin(): string | undefined {
  return typeof location === 'undefined' ? undefined : location.origin;
}

const serviceBase = resolveServiceBase({
  fromHost: hostServiceBase(),
  fromBuild: env.VITE_SERVICE_BASE,
  pageOrigin: pageOrigin(),
  buildDefault: env.VITE_DEFAULT_SERVICE_BASE,
});

export const config = {
  serviceBase,
  /** The maker's site pages (policies, feedback, the Douyin callback); the service's origin unless built apart. */
  siteBase: httpOrigin(env.VITE_SITE_BASE) ?? serviceBase,
  product: env.VITE_PRODUCT || 'lumora',
  wxAppId: env.VITE_WX_APPID || '',
  dyClientKey: env.VITE_DY_CLIENT_KEY || '',
  version: env.VITE_VERSION || '1.4.0',
  buildId: env.VITE_BUILD_ID || 'dev',
  /** When this build was made (ms since the epoch); the build stamps it, so null only for a broken value. */
  buildTime: parseBuildTime(env.VITE_BUILD_TIME),
  /** Origin under which the desktop program serves this interface. */
  desktopOrigin: 'lumora://app',
  /** WeChat's resource host, which serves the web-login (QR) script. */
  wxResourceHost: httpOrigin(env.VITE_WX_RES_HOST) ?? 'https://res.wx.qq.com',
  /** Douyin's open-platform host, which serves the authorisation page. */
  dyOpenHost: httpOrigin(env.VITE_DY_OPEN_HOST) ?? 'https://open.douyin.com',
} as const;

/** The platforms' sign-in pages, on their configured hosts. */
export const signInUrls = {
  wxLoginScript: `${config.wxResourceHost}/connect/zh_CN/htmledition/js/wxLogin.js`,
  dyAuthorize: `${config.dyOpenHost}/platform/oauth/connect/`,
} as const;

export const policyUrls = {
  terms: `${config.siteBase}/policy/${config.product}/terms`,
  privacy: `${config.siteBase}/policy/${config.product}/privacy`,
  minor: `${config.siteBase}/policy/${config.product}/minor-statement`,
  feedback: `${config.siteBase}/feedback`,
  douyinCallback: `${config.siteBase}/api/douyin/callback`,
} as const;
