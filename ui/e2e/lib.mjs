// Helpers shared by the browser end-to-end tests.
import assert from 'node:assert/strict';
import { afterEach } from 'node:test';
import { chromium } from 'playwright-core';

/** The test service, which also serves the web edition: the interface talks to its own origin. */
export const BASE = process.env.E2E_BASE || 'http://127.0.0.1:8787';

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
  const pending = browserPromise;
  browserPromise = null;
  if (pending) await (await pending).close();
}

// Every context opened by openPage, until the test closes it.
const openContexts = new Set();

function pageErrorReport(record) {
  return `uncaught page error${record.errors.length > 1 ? 's' : ''} on ${record.path}:\n  ${record.errors.join('\n  ')}`;
}

// Uncaught page errors fail the test. The check runs when a test closes its context, and again here
// after every test, so a test that forgets to close (or stops early) cannot let an error slip by.
afterEach(async (t) => {
  const left = [...openContexts];
  openContexts.clear();
  const problems = [];
  for (const record of left) {
    await record.closeContext().catch(() => {});
    if (t.passed) problems.push(`the page opened at ${record.path} was left open: close its context in the test`);
    if (!record.expectErrors && record.errors.length > 0) problems.push(pageErrorReport(record));
  }
  if (problems.length > 0) throw new Error(problems.join('\n'));
});

/**
 * A fresh page in its own context (empty storage).
 * opts.time pins the clock; opts.store pre-fills localStorage (raw texts); opts.host installs a fake desktop bridge;
 * opts.tour lets the guided tour start by itself (otherwise both flows count as seen); opts.serviceWorkers 'allow' lets
 * the offline worker register; opts.base opens the page on another service than the shared one.
 * Any uncaught error on a page of the context fails the test when the context closes, unless
 * opts.expectErrors is true: the test then reads `errors` (messages, in order) and checks them itself.
 */
export async function openPage(path = '/', opts = {}) {
  const b = await browser();
  const context = await b.newContext({
    viewport: opts.viewport ?? { width: 1280, height: 900 },
    acceptDownloads: true,
    locale: 'zh-CN',
    timezoneId: 'Asia/Shanghai',
    // The web edition's offline worker answers some service requests itself, out of reach of page.route;
    // tests about other things run without it (webapp.e2e.mjs checks the worker).
    serviceWorkers: opts.serviceWorkers ?? 'block',
  });
  const errors = [];
  const record = { path, errors, expectErrors: opts.expectErrors === true, closeContext: context.close.bind(context) };
  openContexts.add(record);
  context.on('page', (p) => p.on('pageerror', (e) => errors.push(e.message)));
  context.close = async (options) => {
    openContexts.delete(record);
    await record.closeContext(options);
    if (!record.expectErrors && errors.length > 0) throw new Error(pageErrorReport(record));
  };
  const page = await context.newPage();
  if (opts.time) await page.clock.setFixedTime(new Date(opts.time));
  // The guided tour dims the page after 700 ms on Today and 1.2 s on the settings page until its flows have
  // been seen; tests about other things start with both seen (on every load, so a wiped store stays quiet
  // too). opts.tour lets the tour run.
  if (opts.tour !== true) {
    await context.addInitScript((key) => {
      // Frames of other origins (a sandboxed sign-in page) may not touch storage at all.
      if (window !== window.top) return;
      try {
        if (localStorage.getItem(key) === null) localStorage.setItem(key, JSON.stringify({ data: JSON.stringify(['main', 'settings']) }));
      } catch {
        /* no storage here */
      }
    }, 'mp_tour_seen_flows_v1');
  }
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
  await page.goto((opts.base ?? BASE) + path);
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

/** The personal record as stored (null when there is none). */
export async function mineRecord(page) {
  return page.evaluate(() => {
    const raw = localStorage.getItem('mp_mine');
    if (!raw) return null;
    const d = JSON.parse(raw).data;
    return typeof d === 'string' ? JSON.parse(d) : d;
  });
}

/** Waits until the personal record satisfies the check. */
export async function recordWhere(page, check, what) {
  try {
    await page.waitForFunction(
      (src) => {
        const raw = localStorage.getItem('mp_mine');
        if (!raw) return false;
        const d = JSON.parse(raw).data;
        return new Function('m', `return (${src})(m);`)(typeof d === 'string' ? JSON.parse(d) : d);
      },
      check.toString(),
      { timeout: 8000 },
    );
  } catch {
    assert.fail(`personal record never ${what}: ${JSON.stringify(await mineRecord(page))}`);
  }
  return mineRecord(page);
}

/** Waits for a toast with exactly this text. */
export async function expectToast(page, text) {
  try {
    await page.waitForFunction((t) => document.querySelector('.toast')?.textContent.trim() === t, text, { timeout: 8000 });
  } catch {
    const seen = await page.locator('.toast').textContent().catch(() => null);
    assert.fail(`toast "${text}" was not shown; the toast reads ${JSON.stringify(seen)}`);
  }
}
