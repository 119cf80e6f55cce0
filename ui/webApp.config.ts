// What a browser needs to install the web edition as an application: the manifest and the icon set that the
// build draws from the logo (public/icons/icon.svg).
import type { Preset } from '@vite-pwa/assets-generator/config';
import type { ManifestOptions } from 'vite-plugin-pwa';

/** The warm theme's page background and accent, so the splash screen and title bar match the first page. */
const WARM_BACKGROUND = '#fff7ed';
const WARM_ACCENT = '#f59e0b';

export const webManifest: Partial<ManifestOptions> = {
  id: '/',
  name: 'Lumora - 家长的养育成长助手',
  short_name: 'Lumora',
  description: '作息打卡、每周食谱、番茄钟、阅读计划和成长时光机，数据保存在本机，不联网也能用。',
  lang: 'zh-CN',
  start_url: '/',
  scope: '/',
  display: 'standalone',
  orientation: 'any',
  theme_color: WARM_ACCENT,
  background_color: WARM_BACKGROUND,
  categories: ['education', 'lifestyle', 'productivity'],
  // Drawn by the build from the logo (installAssetsPreset below), beside it in icons/.
  icons: [
    { src: 'icons/pwa-64x64.png', sizes: '64x64', type: 'image/png' },
    { src: 'icons/pwa-192x192.png', sizes: '192x192', type: 'image/png' },
    { src: 'icons/pwa-512x512.png', sizes: '512x512', type: 'image/png' },
    { src: 'icons/maskable-icon-512x512.png', sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};

/**
 * Icons of 64, 192 and 512 pixels on a clear ground; a maskable 512 whose logo sits inside the safe circle on
 * the warm background (phones cut it to their own shape); a 180 pixel icon for iOS home screens; a favicon.
 */
export const installAssetsPreset: Preset = {
  transparent: {
    sizes: [64, 192, 512],
    favicons: [[48, 'favicon.ico']],
  },
  maskable: {
    sizes: [512],
    padding: 0.3,
    resizeOptions: { background: WARM_BACKGROUND },
  },
  apple: {
    sizes: [180],
    padding: 0.3,
    resizeOptions: { background: WARM_BACKGROUND },
  },
};
