// Build-time configuration (set through CMake options that become VITE_* variables).
const env = import.meta.env ?? {};

function trimSlash(s: string): string {
  return s.replace(/\/+$/, '');
}

export const config = {
  serviceBase: trimSlash(env.VITE_SERVICE_BASE || 'http://127.0.0.1:8787'),
  siteBase: trimSlash(env.VITE_SITE_BASE || env.VITE_SERVICE_BASE || 'http://127.0.0.1:8787'),
  product: env.VITE_PRODUCT || 'lumora',
  wxAppId: env.VITE_WX_APPID || '',
  dyClientKey: env.VITE_DY_CLIENT_KEY || '',
  version: env.VITE_VERSION || '1.4.0',
  buildId: env.VITE_BUILD_ID || 'dev',
  /** Origin under which the desktop program serves this interface. */
  desktopOrigin: 'lumora://app',
} as const;

export const policyUrls = {
  terms: `${config.siteBase}/policy/${config.product}/terms`,
  privacy: `${config.siteBase}/policy/${config.product}/privacy`,
  minor: `${config.siteBase}/policy/${config.product}/minor-statement`,
  feedback: `${config.siteBase}/feedback`,
  douyinCallback: `${config.siteBase}/api/douyin/callback`,
} as const;
