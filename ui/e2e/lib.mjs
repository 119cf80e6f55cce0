// Helpers shared by the browser end-to-end tests.
import { chromium } from 'playwright-core';

export const BASE = process.env.E2E_BASE || 'http://127.0.0.1:8787';
/** The service address the interface was built with; requests to it are routed to the test service. */
export const BUILT_SERVICE = process.env.E2E_BUILT_SERVICE || 'http://127.0.0.1:8787';

const CHROMIUM_ARGS = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--lang=zh-CN',
];

let browserPromise = null;
export function browser() {
  browserPromise ??= chromium.launch({ executablePath: process.env.CHROMIUM_BIN || '/usr/bin/chromium', args: CHROMIUM_ARGS });
  return browserPromise;
}

export async function closeBrowser() {
  if (browserPromise) (await browserPromise).close();
  browserPromise = null;
}

/**
 * A fresh page in its own context (empty storage).
 * opts.time pins the clock; opts.store pre-fills localStorage (raw texts); opts.host installs a fake desktop bridge.
 */
export async function openPage(path = '/', opts = {}) {
  const b = await browser();
  const context = await b.newContext({
    viewport: opts.viewport ?? { width: 1280, height: 900 },
    acceptDownloads: true,
    locale: 'zh-CN',
    timezoneId: 'Asia/Shanghai',
  });
  if (BASE !== BUILT_SERVICE) {
    await context.route((url) => url.href.startsWith(BUILT_SERVICE + '/'), (route) =>
      route.continue({ url: BASE + route.request().url().slice(BUILT_SERVICE.length) }),
    );
  }
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  if (opts.time) await page.clock.setFixedTime(new Date(opts.time));
  if (opts.store) {
    await context.addInitScript((entries) => {
      if (sessionStorage.getItem('__seeded')) return;
      sessionStorage.setItem('__seeded', '1');
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
    }, opts.store);
  }
  if (opts.host) {
    await context.addInitScript(() => {
      window.__hostCalls = [];
      window.__LUMORA_HOST__ = {
        invoke: (command, args) => {
          window.__hostCalls.push({ command, args });
          return Promise.resolve(command === 'save_image_to_gallery' ? '/home/u/Pictures/Lumora/x.png' : null);
        },
        version: () => Promise.resolve('1.4.0'),
        notify: (n) => window.__hostCalls.push({ command: 'notify', args: n }),
        open: (t) => window.__hostCalls.push({ command: 'open', args: t }),
      };
    });
  }
  await page.goto(BASE + path);
  return { page, context, errors };
}

/** Envelope text of a JSON-text payload, as the interface stores kind records. */
export function kindText(value) {
  return JSON.stringify({ data: JSON.stringify(value) });
}

export async function readKind(page, kind) {
  return page.evaluate((k) => {
    const raw = localStorage.getItem('mp_kind_' + k);
    if (!raw) return null;
    const d = JSON.parse(raw).data;
    return typeof d === 'string' ? JSON.parse(d) : d;
  }, kind);
}

export async function toastText(page) {
  const t = page.locator('.toast');
  await t.waitFor({ state: 'visible', timeout: 5000 });
  return (await t.innerText()).trim();
}
