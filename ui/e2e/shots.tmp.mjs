import { openPage, closeBrowser } from './lib.mjs';
const list = (process.env.SHOTS || 'today').split(',');
for (const big of [false, true]) {
  const { page, context } = await openPage('/pages/today/index', { viewport: { width: 360, height: 640 }, time: '2026-08-05T10:29:00+08:00', store: { ui_prefs: JSON.stringify({ data: { theme: 'warm', big } }) } });
  for (const p of list) {
    await page.goto(process.env.E2E_BASE + '/pages/' + p + '/index');
    await page.waitForLoadState('networkidle');
    if (process.env.SCROLL) await page.locator(process.env.SCROLL).first().scrollIntoViewIfNeeded();
    await page.screenshot({ path: `/tmp/phone/${p}-${big ? 'big' : 'normal'}.png` });
  }
  await context.close();
}
await closeBrowser();
