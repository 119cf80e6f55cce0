// The guided tour as a new family meets it: the main flow on Today, the settings flow, "功能引导" restarting
// the main flow, and the ring drawn over the lit control in both font sizes (big-font mode zooms the page).
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, openPage } from './lib.mjs';

after(closeBrowser);

const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const BIG = { ui_prefs: JSON.stringify({ data: { theme: 'warm', big: true } }) };
const SEEN = 'mp_tour_seen_flows_v1';

const tip = (page) => page.getByTestId('tour-tip');
const ring = (page) => page.getByTestId('tour-ring');
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

/** Title and counter of the tip on show. */
async function tipHead(page) {
  const t = tip(page);
  await t.waitFor();
  return [await t.locator('.tip-title').innerText(), await t.locator('.tip-count').innerText()];
}

/** Waits until the ring lies on the control (within 2 px each side) and returns the largest difference. */
async function ringOn(page, selector) {
  let last = null;
  for (let i = 0; i < 60; i++) {
    const [r, c] = await Promise.all([ring(page).boundingBox().catch(() => null), page.locator(selector).first().boundingBox()]);
    if (r && c) {
      last = Math.max(Math.abs(r.x - c.x), Math.abs(r.y - c.y), Math.abs(r.width - c.width), Math.abs(r.height - c.height));
      if (last <= 2) return last;
    }
    await page.waitForTimeout(50);
  }
  assert.fail(`the ring never lay on ${selector} (last difference ${last} px)`);
}

const MAIN = [
  ['今日一览', '[data-nav-key="today"]'],
  ['膳食助手', '[data-nav-key="recipe"]'],
  ['学伴专注', '[data-nav-key="companion"]'],
  ['万能计划', '[data-nav-key="plan"]'],
  ['设置项目', '[data-nav-key="settings"]'],
  ['我的', '[data-tour="logo"]'],
];

describe('The main tour on Today', () => {
  for (const { name, viewport, big } of [
    { name: '1,280 px', viewport: { width: 1280, height: 900 }, big: false },
    { name: '768 px in big-font mode', viewport: { width: 768, height: 900 }, big: true },
    { name: '375 px', viewport: { width: 375, height: 667 }, big: false },
  ]) {
    it(`walks the seven steps with the ring on each control (${name})`, async () => {
      const { page, context } = await openPage('/today', { tour: true, viewport, store: { ...NO_SAMPLES, ...(big ? BIG : {}) } });
      for (let i = 0; i < MAIN.length; i++) {
        const [title, selector] = MAIN[i];
        assert.deepEqual(await tipHead(page), [title, `${i + 1}/7`]);
        await ringOn(page, selector);
        await button(tip(page), '下一步').click();
      }
      assert.deepEqual(await tipHead(page), ['时光机', '7/7']);
      const wide = viewport.width >= 768;
      await ringOn(page, wide ? '[data-tour="timemachine"]' : '[data-tour="header-strip"]');
      assert.equal(
        await tip(page).locator('.tip-hint').innerText(),
        wide ? '点这里进入时光机，记录重要节点' : '左右滑动这里，可打开时光机',
      );
      await button(tip(page), '知道了').click();
      await tip(page).waitFor({ state: 'detached' });
      await context.close();
    });
  }

  it('starts after 700 ms, dims the rest of the page, and after "跳过" never starts by itself again', async () => {
    const { page, context } = await openPage('/today', { tour: true, store: NO_SAMPLES });
    const shownAt = await page.evaluate(
      () =>
        new Promise((res) => {
          // Milliseconds since the document started loading: the 700 ms start after the page is shown.
          const check = () => (document.querySelector('[data-testid=tour-tip]') ? res(performance.now()) : requestAnimationFrame(check));
          check();
        }),
    );
    assert.ok(shownAt >= 700, `the tip came ${shownAt} ms after the document started loading`);
    // The bands take the clicks meant for the page around the lit control.
    const hit = await page.evaluate(() => document.elementFromPoint(innerWidth / 2, innerHeight / 3)?.className ?? '');
    assert.match(String(hit), /band/);
    await button(tip(page), '跳过').click();
    await tip(page).waitFor({ state: 'detached' });
    assert.equal(
      await page.evaluate((k) => localStorage.getItem(k), SEEN),
      JSON.stringify({ data: JSON.stringify(['main']) }),
    );
    await page.reload();
    await page.getByTestId('checkin-card').waitFor();
    await page.waitForTimeout(1200);
    assert.equal(await tip(page).count(), 0);
    await context.close();
  });
});

describe('The settings tour and "功能引导"', () => {
  it('lights the print card, then the data card; "功能引导" runs the main flow on the settings page', async () => {
    const { page, context } = await openPage('/settings', {
      tour: true,
      store: { ...NO_SAMPLES, [SEEN]: JSON.stringify({ data: JSON.stringify(['main']) }) },
    });
    assert.deepEqual(await tipHead(page), ['一键打印', '1/2']);
    await ringOn(page, '[data-tour="打印"]');
    await button(tip(page), '下一步').click();
    assert.deepEqual(await tipHead(page), ['数据管理', '2/2']);
    await ringOn(page, '[data-tour="数据"]');
    await button(tip(page), '知道了').click();
    await tip(page).waitFor({ state: 'detached' });

    await page.evaluate(() => scrollTo(0, 0));
    await button(page, '功能引导').click();
    assert.deepEqual(await tipHead(page), ['今日一览', '1/7']);
    await ringOn(page, '[data-nav-key="today"]');
    await button(tip(page), '跳过').click();
    assert.equal(
      await page.evaluate((k) => localStorage.getItem(k), SEEN),
      JSON.stringify({ data: JSON.stringify(['main', 'settings']) }),
    );
    await context.close();
  });
});

describe('The desktop first start', () => {
  it('asks the privacy question first; the tour starts only once it is answered', async () => {
    const { page, context } = await openPage('/today', { tour: true, host: true });
    const agree = button(page, '同意');
    await agree.waitFor();
    await page.waitForTimeout(1200);
    assert.equal(await tip(page).count(), 0, 'the tour started over the privacy question');
    await agree.click();
    assert.deepEqual(await tipHead(page), ['今日一览', '1/7']);
    await context.close();
  });
});

describe('The install card', () => {
  /** A browser that offers installation: the offer event comes once the page has loaded. */
  const offerInstall = () => {
    window.__prompted = 0;
    addEventListener('load', () => {
      const e = new Event('beforeinstallprompt', { cancelable: true });
      e.prompt = () => {
        window.__prompted++;
        return Promise.resolve({ outcome: 'accepted' });
      };
      dispatchEvent(e);
    });
  };
  const card = (page) => page.getByTestId('install-card');

  it('opens in a plain browser when the main flow ends; "立即安装" uses the browser\'s offer once', async () => {
    const { page, context } = await openPage('/today', { tour: true, store: NO_SAMPLES });
    await context.addInitScript(offerInstall);
    await page.reload();
    await tip(page).waitFor();
    assert.equal(await card(page).count(), 0);
    await button(tip(page), '跳过').click();
    await card(page).waitFor();
    assert.equal(await card(page).locator('.ic-title').innerText(), '添加到主屏幕');
    await button(card(page), '立即安装').click();
    await card(page).waitFor({ state: 'detached' });
    assert.equal(await page.evaluate(() => window.__prompted), 1);
    await context.close();
  });

  it('without an offer it only says "以后再说"; the desktop program never shows it', async () => {
    const plain = await openPage('/today', { tour: true, store: NO_SAMPLES });
    await button(tip(plain.page), '跳过').click();
    await card(plain.page).waitFor();
    assert.equal(await button(card(plain.page), '立即安装').count(), 0);
    await button(card(plain.page), '以后再说').click();
    await card(plain.page).waitFor({ state: 'detached' });
    await plain.context.close();

    const desk = await openPage('/today', {
      tour: true,
      host: true,
      store: { ...NO_SAMPLES, mp_privacy_gate: JSON.stringify({ data: true }) },
    });
    await desk.context.addInitScript(offerInstall);
    await desk.page.reload();
    await button(tip(desk.page), '跳过').click();
    await tip(desk.page).waitFor({ state: 'detached' });
    await desk.page.waitForTimeout(300);
    assert.equal(await card(desk.page).count(), 0);
    await desk.context.close();
  });
});
