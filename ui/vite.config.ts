import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';
import { VitePWA } from 'vite-plugin-pwa';
import { installAssetsPreset, webManifest } from './webApp.config.ts';
import { workerOptions } from './offlineWorker.config.ts';

// The settings page shows when the build was made. CMake passes its own stamp; a plain `npm run build`
// stamps the time it runs.
if (!/^\d+$/.test(process.env.VITE_BUILD_TIME ?? '')) process.env.VITE_BUILD_TIME = String(Date.now());

export default defineConfig({
  plugins: [
    vue(),
    // The web edition as an installable application that opens without the service: the manifest, its icons
    // drawn from the logo at build time, and the worker that keeps each build's files. The page registers the
    // worker itself (shell/offlineWorker.ts), and only in a browser: the desktop window never does.
    VitePWA({
      registerType: 'prompt',
      injectRegister: false,
      manifestFilename: 'manifest.webmanifest',
      manifest: webManifest,
      pwaAssets: {
        image: 'public/icons/icon.svg',
        preset: installAssetsPreset,
        // The logo lives in public/icons/, so the drawn icons land beside it and are addressed from there.
        integration: { baseUrl: '/icons/' },
      },
      workbox: workerOptions,
    }),
  ],
  base: '/',
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    target: 'es2022',
    assetsInlineLimit: 4096,
    chunkSizeWarningLimit: 800,
  },
  test: {
    include: ['{core,services,domain,cards,shell,pages}/**/*.test.ts', 'test/**/*.test.ts'],
    environment: 'node',
    setupFiles: ['test/setup.ts'],
    benchmark: { include: ['bench/**/*.bench.ts'] },
  },
});
