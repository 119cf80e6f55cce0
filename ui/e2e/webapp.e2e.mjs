// The web edition as an installed application: the manifest and Chromium's verdict on it, the install card
// with the browser's real offer, every page reloading from the worker with the service stopped, and a new
// build taken up only after "发现新版本，点此刷新".
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cpSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { chromium } from 'playwright-core';
import { BASE, closeBrowser, expectToast, openPage, readKind } from './lib.mjs';
import { startService } from './run.mjs';

const uiDir = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const builtDist = process.env.E2E_WEB_ROOT ? resolve(process.env.E2E_WEB_ROOT) : join(uiDir, 'dist');

const WED = '2026-08-05T10:29:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };

after(closeBrowser);

/** Width and height from a PNG's header chunk, read from the bytes rather than trusted from the manifest. */
function pngSize(bytes) {
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', 'not a PNG file');
  return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

const workerControls = (page) => page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 20000 });

/** Every request URL the worker's runtime stores hold (the build's own files live in the precache). */
function runtimeCachedUrls(page) {
  return page.evaluate(async () => {
    const urls = [];
    for (const name of await caches.keys()) {
      if (name.includes('precache')) continue;
      const cache = await caches.open(name);
      for (const req of await cache.keys()) urls.push(`${name} ${new URL(req.url).pathname}`);
    }
    return urls.sort();
  });
}

describe('Installing the web edition', () => {
  it('serves a valid manifest with drawn icons; Chromium finds it installable and "立即安装" asks the browser', async () => {
    const res = await fetch(`${BASE}/manifest.webmanifest`);
    assert.equal(res.headers.get('content-type'), 'application/manifest+json');
    const manifest = await res.json();
    assert.equal(manifest.short_name, 'Lumora');
    assert.match(manifest.name, /Lumora/);
    assert.match(manifest.description, /[\u4e00-\u9fff]/, 'the description is in Chinese');
    assert.equal(manifest.start_url, '/');
    assert.equal(manifest.scope, '/');
    assert.equal(manifest.display, 'standalone');
    assert.equal(manifest.theme_color, '#f59e0b');
    assert.equal(manifest.background_color, '#fff7ed');
    const seen = [];
    for (const icon of manifest.icons) {
      const file = await fetch(new URL(icon.src, `${BASE}/manifest.webmanifest`));
      assert.equal(file.status, 200, icon.src);
      assert.equal(file.headers.get('content-type'), icon.type);
      assert.equal(pngSize(Buffer.from(await file.arrayBuffer())), icon.sizes, icon.src);
      seen.push(`${icon.sizes} ${icon.purpose ?? 'any'}`);
    }
    for (const needed of ['192x192 any', '512x512 any', '512x512 maskable']) assert.ok(seen.includes(needed), needed);
    assert.equal((await fetch(`${BASE}/sw.js`)).headers.get('cache-control'), 'no-store');

    // Installation needs a profile of its own (not an incognito context); the engagement heuristic is waived.
    const profile = mkdtempSync(join(tmpdir(), 'lumora-install-'));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.CHROMIUM_BIN || '/usr/bin/chromium',
      args: ['--no-sandbox', '--disable-gpu', '--lang=zh-CN', '--bypass-app-banner-engagement-checks'],
      locale: 'zh-CN',
      timezoneId: 'Asia/Shanghai',
    });
    try {
      const errors = [];
      context.on('page', (p) => p.on('pageerror', (e) => errors.push(e.message)));
      // Counts the card's use of the browser's own offer; the question itself stays open in a headless browser.
      await context.addInitScript(() => {
        window.__prompted = 0;
        const proto = globalThis.BeforeInstallPromptEvent?.prototype;
        if (proto) {
          proto.prompt = function prompt() {
            window.__prompted++;
            return Promise.resolve({ outcome: 'dismissed' });
          };
        }
        localStorage.setItem('mp_first_boot_v1', JSON.stringify({ data: '1' }));
      });
      const page = context.pages()[0] ?? (await context.newPage());
      page.on('pageerror', (e) => errors.push(e.message));
      await page.goto(`${BASE}/pages/today/index`);
      await workerControls(page);
      const cdp = await context.newCDPSession(page);
      assert.deepEqual((await cdp.send('Page.getAppManifest')).errors, []);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);

      // The main tour ends (skipped) and the card offers the browser's installation.
      await page.getByRole('button', { name: '跳过' }).click();
      const card = page.getByTestId('install-card');
      await card.getByRole('button', { name: '立即安装' }).click();
      await card.waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => window.__prompted), 1);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });

  it('the desktop program registers no worker', async () => {
    const { page, context } = await openPage('/today', {
      host: true,
      serviceWorkers: 'allow',
      store: { ...NO_SAMPLES, mp_privacy_gate: JSON.stringify({ data: true }) },
    });
    await page.getByTestId('checkin-card').waitFor();
    // The web edition registers at start-up; give a browser page the same chance before looking.
    const plain = await openPage('/today', { serviceWorkers: 'allow', store: NO_SAMPLES });
    await workerControls(plain.page);
    assert.deepEqual(await page.evaluate(async () => (await navigator.serviceWorker.getRegistrations()).length), 0);
    await plain.context.close();
    await context.close();
  });
});

describe('Offline', () => {
  it('with the service stopped every page reloads, check-ins save, the Meals page plans from the stored catalogue', async () => {
    const svc = await startService();
    let stopped = false;
    const mine = { anonId: 'OFFLINE23', mode: 'real', firstUseDate: 1, username: '', growth: { points: 0, level: 1 } };
    const { page, context } = await openPage('/pages/today/index', {
      base: svc.base,
      time: WED,
      serviceWorkers: 'allow',
      store: { ...NO_SAMPLES, mp_mine: JSON.stringify({ data: JSON.stringify(mine) }) },
    });
    try {
      await workerControls(page);
      // Online: the Meals page fetches the catalogues, an article is read once, and requests that name the
      // user or carry a body go out as they do from the mine and feedback pages.
      await page.goto(`${svc.base}/pages/recipe/index`);
      await page.waitForFunction(() => localStorage.getItem('mp_cache_recipes') !== null, null, { timeout: 15000 });
      const article = `${svc.base}/policy/lumora/privacy`;
      await page.goto(`${svc.base}/pages/webview/index?src=${encodeURIComponent(article)}`);
      const articleText = await page.frameLocator('iframe').locator('body').innerText();
      assert.ok(articleText.trim().length > 20, 'the article showed online');
      await page.evaluate(async () => {
        const headers = { 'Content-Type': 'application/json', 'X-Product': 'lumora', 'x-anon-id': 'OFFLINE23' };
        await fetch('/api/mine/sync', { headers });
        await fetch('/api/feedback', { method: 'POST', headers, body: JSON.stringify({ content: '离线检查' }) });
      });
      await page.waitForFunction(
        async () => (await (await caches.open('lumora-catalogues')).keys()).length === 3,
        null,
        { timeout: 15000 },
      );
      assert.deepEqual(await runtimeCachedUrls(page), [
        'lumora-articles /policy/lumora/privacy',
        'lumora-catalogues /api/ingredients',
        'lumora-catalogues /api/nutrients',
        'lumora-catalogues /api/recipes',
      ]);

      svc.stop();
      stopped = true;
      assert.equal((await fetch(`${svc.base}/`).catch(() => null)) ?? null, null, 'the service still answers');

      const pages = [
        ['/pages/today/index', '今日 - Lumora', '[data-testid=checkin-card]'],
        ['/pages/settings/index', '设置 - Lumora', '[data-testid=settings-page]'],
        ['/pages/plan/index', '计划 - Lumora', '.page-body .card'],
        ['/pages/companion/index', '学伴 - Lumora', '[data-testid=companion-page]'],
        ['/pages/timeline/index', '时光机 - Lumora', '[data-testid=timeline-page]'],
        ['/pages/mine/index', '我的 - Lumora', '[data-testid=mine-page]'],
        ['/pages/recipe/index', '食谱 - Lumora', '[data-card=week]'],
        ['/settings', '设置 - Lumora', '[data-testid=settings-page]'],
      ];
      for (const [path, title, marker] of pages) {
        await page.goto(`${svc.base}${path}`);
        await page.locator(marker).first().waitFor();
        assert.equal(await page.title(), title, path);
      }

      // Today's check-in saves and survives a reload.
      await page.goto(`${svc.base}/pages/today/index`);
      await page.locator('[data-task=read] input').click();
      await page.reload();
      assert.equal(await page.locator('[data-task=read] input').isChecked(), true);
      assert.deepEqual((await readKind(page, 'taskCheck'))['2026-08-05'], { read: true });

      // The Meals page plans a week from the worker's catalogue even when the page's own copy is gone.
      await page.evaluate(() => localStorage.removeItem('mp_cache_recipes'));
      await page.goto(`${svc.base}/pages/recipe/index`);
      await page.getByRole('button', { name: '⚡ 一键生成整周' }).click();
      await expectToast(page, '已生成整周');
      // Weeks are kept under their Monday: the Monday of Wednesday 5 August.
      const week = (await readKind(page, 'recipe')).weeks['2026-08-03'];
      assert.ok(Object.values(week).every((day) => day.breakfast.length > 0 && day.dinner.length > 0), JSON.stringify(week));

      // The article read online opens offline.
      await page.goto(`${svc.base}/pages/webview/index?src=${encodeURIComponent(article)}`);
      assert.equal(await page.frameLocator('iframe').locator('body').innerText(), articleText);

      // Online-only actions say that they need the network, and change nothing.
      await page.goto(`${svc.base}/pages/settings/index`);
      const data = page.locator('[data-card=settings-data]');
      await data.getByRole('button', { name: '📥 从云端拉取' }).click();
      await page.getByRole('dialog').getByRole('button', { name: '确定' }).click();
      await expectToast(page, '网络异常，请检查网络后重试');
      await data.getByRole('button', { name: '☁️ 同步到云端' }).click();
      await page.getByRole('dialog').getByRole('button', { name: '同意并上传' }).click();
      await expectToast(page, '网络异常，请检查网络后重试');
      assert.deepEqual((await readKind(page, 'taskCheck'))['2026-08-05'], { read: true });
    } finally {
      await context.close();
      if (!stopped) svc.stop();
    }
  });
});

describe('A new build', () => {
  it('waits behind "发现新版本，点此刷新" and is taken up whole after the tap', { timeout: 300000 }, async () => {
    const work = mkdtempSync(join(tmpdir(), 'lumora-builds-'));
    const served = join(work, 'served');
    const second = join(work, 'second');
    cpSync(builtDist, served, { recursive: true });
    // The same sources built again at another time: every hashed file and the worker differ.
    await promisify(execFile)('npx', ['vite', 'build', '--outDir', second, '--emptyOutDir', '--logLevel', 'error'], {
      cwd: uiDir,
      env: { ...process.env, VITE_BUILD_TIME: String(Date.UTC(2026, 0, 1)) },
    });
    const svc = await startService({ webRoot: served });
    const { page, context } = await openPage('/pages/settings/index', { base: svc.base, serviceWorkers: 'allow', store: NO_SAMPLES });
    try {
      const built = page.getByTestId('update-built');
      await workerControls(page);
      const firstBuilt = await built.innerText();
      assert.doesNotMatch(firstBuilt, /2026\/1\/1 /);

      rmSync(served, { recursive: true, force: true });
      cpSync(second, served, { recursive: true });
      const banner = page.getByTestId('update-banner');
      // Reloading still shows the first build, whole, while the second one installs and then waits.
      await page.reload();
      await banner.waitFor({ timeout: 30000 });
      assert.equal(await banner.innerText(), '发现新版本，点此刷新');
      assert.equal(await built.innerText(), firstBuilt);
      await page.reload();
      await banner.waitFor({ timeout: 30000 });
      assert.equal(await built.innerText(), firstBuilt, 'the new build ran before the tap');

      await banner.click();
      await page.waitForFunction(() => /2026\/1\/1 /.test(document.querySelector('[data-testid=update-built]')?.textContent ?? ''), null, {
        timeout: 20000,
      });
      assert.equal(await banner.count(), 0);
    } finally {
      await context.close();
      svc.stop();
      rmSync(work, { recursive: true, force: true });
    }
  });
});
