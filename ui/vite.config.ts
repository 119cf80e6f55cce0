import { defineConfig } from 'vitest/config';
import vue from '@vitejs/plugin-vue';

// The settings page shows when the build was made. CMake passes its own stamp; a plain `npm run build`
// stamps the time it runs.
if (!/^\d+$/.test(process.env.VITE_BUILD_TIME ?? '')) process.env.VITE_BUILD_TIME = String(Date.now());

export default defineConfig({
  plugins: [vue()],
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
