// The page stack as a person meets it: a page opened on top leaves the page below exactly as it was;
// the bottom navigation starts afresh.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, closeBrowser, openPage } from './lib.mjs';

after(closeBrowser);

const SEARCH = '想吃什么？搜菜名/食材，如「鱼」';

// A property set on the page's element survives only if the very same page instance comes back.
const mark = (page, selector) => page.evaluate((s) => { document.querySelector(s).__stackMark = 'kept'; }, selector);
const marked = (page, selector) => page.evaluate((s) => document.querySelector(s)?.__stackMark ?? null, selector);

describe('page stack', () => {
  it('the Meals page keeps its typed text under the time machine and comes back with browser back', async () => {
    const { page, context } = await openPage('/recipe');
    await page.getByPlaceholder(SEARCH).fill('鸡蛋');
    await page.getByPlaceholder('如 135').fill('141');
    await mark(page, '.recipe-page');

    await page.locator('.tm-entry').first().click();
    await page.waitForURL(/\/pages\/timeline\/index$/);
    assert.equal(await page.title(), '时光机 - Lumora');
    assert.equal(await page.locator('.recipe-page').isVisible(), false);
    // The time machine is not stacked on itself: one step back is the Meals page again.
    await page.locator('.tm-entry').first().click();

    await page.goBack();
    await page.waitForURL(/\/recipe$/);
    assert.equal(await page.title(), '食谱 - Lumora');
    assert.equal(await page.getByPlaceholder(SEARCH).inputValue(), '鸡蛋');
    assert.equal(await page.getByPlaceholder('如 135').inputValue(), '141');
    assert.equal(await marked(page, '.recipe-page'), 'kept');
    await context.close();
  });

  it('the privacy gate is still open after reading a policy on top of it', async () => {
    const { page, context } = await openPage('/today', { host: true });
    const gate = page.getByTestId('privacy-gate');
    await gate.waitFor();
    await mark(page, '[data-testid=privacy-gate]');

    await page.getByText('《隐私政策》').click();
    await page.waitForURL(/\/pages\/webview\/index\?src=/);
    // The web edition's site pages come from the origin that served it.
    assert.equal(await page.locator('iframe.frame').getAttribute('src'), `${BASE}/policy/lumora/privacy`);
    assert.equal(await gate.isVisible(), false);

    await page.getByRole('button', { name: '‹ 返回' }).click();
    await page.waitForURL(/\/today$/);
    await gate.waitFor();
    assert.equal(await marked(page, '[data-testid=privacy-gate]'), 'kept');
    await context.close();
  });

  it('the bottom navigation drops the page it leaves', async () => {
    const { page, context } = await openPage('/recipe');
    await page.getByPlaceholder(SEARCH).fill('鸡蛋');
    await mark(page, '.recipe-page');
    await page.locator('[data-nav-key=today]').click();
    await page.waitForURL(/\/pages\/today\/index$/);
    await page.locator('[data-nav-key=recipe]').click();
    await page.waitForURL(/\/pages\/recipe\/index$/);
    await page.getByPlaceholder(SEARCH).waitFor();
    assert.equal(await page.getByPlaceholder(SEARCH).inputValue(), '');
    assert.equal(await marked(page, '.recipe-page'), null);
    await context.close();
  });
});
