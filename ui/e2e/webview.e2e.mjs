// The article viewer opened from the privacy gate and as a first page. The web edition's site pages come
// from the origin that served it, the test service.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, closeBrowser, openPage } from './lib.mjs';

after(closeBrowser);

describe('Article viewer', () => {
  it('without src shows the privacy policy; as the first page "‹ 返回" lands on Today', async () => {
    const { page, context } = await openPage('/pages/webview/index');
    const frame = page.locator('iframe');
    assert.equal(await frame.getAttribute('src'), `${BASE}/policy/lumora/privacy`);
    await page.getByRole('button', { name: '‹ 返回' }).click();
    await page.waitForURL(/\/pages\/today\/index$/);
    await context.close();
  });

  it('refuses non-web addresses', async () => {
    const { page, context } = await openPage('/webview?src=' + encodeURIComponent('javascript:alert(1)'));
    assert.equal(await page.locator('iframe').getAttribute('src'), `${BASE}/policy/lumora/privacy`);
    await context.close();
  });

  it('the gate links the terms, the privacy policy and the minors\' statement, each coming back to the gate', async () => {
    const { page, context } = await openPage('/', { host: true, store: { mp_first_boot_v1: '{"data":"1"}' } });
    for (const [name, path] of [['《用户协议》', 'terms'], ['《隐私政策》', 'privacy'], ['《未成年人隐私保护声明》', 'minor-statement']]) {
      await page.getByRole('link', { name }).click();
      await page.waitForURL(/\/pages\/webview\/index\?src=/);
      assert.equal(await page.locator('iframe').getAttribute('src'), `${BASE}/policy/lumora/${path}`);
      await page.getByRole('button', { name: '‹ 返回' }).click();
      await page.locator('[data-testid=privacy-gate]').waitFor();
    }
    await context.close();
  });
});
