// Every page as a phone shows it, at 360 × 640 (the desktop window's narrowest, too) and 375 × 812, in normal
// and big-font mode, filled with the first-start samples: no sideways scrolling, no text field too narrow for
// six characters, no tap target under 44 px or covered by another, no text cut off with no way to read it.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, closeBrowser, openPage } from './lib.mjs';
import { measurePhonePage } from './phoneMeasure.mjs';

const WED = '2026-08-05T10:29:00+08:00';

after(closeBrowser);

// Each page with what shows that it has drawn its content (the Meals page waits for its sample week).
const PAGES = [
  ['/pages/today/index', '[data-testid=checkin-card]'],
  ['/pages/recipe/index', '[data-card=week] .w-dish'],
  ['/pages/companion/index', '[data-testid=companion-page]'],
  ['/pages/plan/index', '.plan-page .log-row'],
  ['/pages/settings/index', '[data-card=settings-schedule] .sc-row'],
  ['/pages/mine/index', '[data-testid=mine-page]'],
  ['/pages/timeline/index', '[data-testid=timeline-page] .tm-sub'],
  ['/pages/webview/index', 'iframe'],
];

const SCREENS = [
  { width: 360, height: 640 },
  { width: 375, height: 812 },
];

describe('Phone-sized screens', () => {
  for (const viewport of SCREENS) {
    for (const big of [false, true]) {
      it(`every page at ${viewport.width} × ${viewport.height}${big ? ' in big-font mode' : ''}`, async () => {
        const { page, context } = await openPage('/pages/today/index', {
          viewport,
          time: WED,
          store: { ui_prefs: JSON.stringify({ data: { theme: 'warm', big } }) },
        });
        // The sample week is drawn once the catalogue has come; wait for it before leaving the first page.
        await page.waitForFunction(
          () => {
            const raw = localStorage.getItem('mp_kind_recipe');
            const data = raw ? JSON.parse(raw).data : null;
            const plan = typeof data === 'string' ? JSON.parse(data) : data;
            // Weeks are kept under their Monday: the Monday of Wednesday 5 August.
            return Object.values(plan?.weeks?.['2026-08-03'] ?? {}).some((day) => day.breakfast.length > 0);
          },
          null,
          { timeout: 20000 },
        );
        const found = [];
        for (const [path, drawn] of PAGES) {
          await page.goto(BASE + path);
          await page.locator(drawn).first().waitFor();
          await page.evaluate(() => document.fonts.ready);
          // The article viewer stands outside the shell, which is what sets big-font mode.
          if (path !== '/pages/webview/index') {
            assert.equal(await page.evaluate(() => document.documentElement.classList.contains('big')), big, path);
          }
          for (const problem of await page.evaluate(measurePhonePage)) found.push(`${path}: ${problem}`);
        }
        assert.deepEqual(found, []);
        await context.close();
      });
    }
  }
});
