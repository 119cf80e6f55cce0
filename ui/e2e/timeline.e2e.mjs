// The time machine as a person uses it, over a prepared store on a pinned clock.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, kindText, openPage } from './lib.mjs';

after(closeBrowser);

const NOW = '2026-06-15T10:00:00+08:00';
const DAY = '2026-06-03';

// 2026-06-03 carries six entries, one of each kind but the start; 2026-05-20 one check-in; the start lies in 2025.
const STORE = {
  mp_first_boot_v1: JSON.stringify({ data: '1' }),
  mp_kind_profile: kindText({ startDate: '2025-09-01', name: '朵朵' }),
  mp_kind_tasks: kindText([{ id: 'read', name: '阅读', target: '' }, { id: 'math', name: '口算', target: '' }]),
  mp_kind_taskCheck: kindText({
    [DAY]: { read: true, math: true },
    '2026-05-20': { read: true },
    '2026-06-20': { read: true }, // still ahead: not shown
  }),
  mp_kind_shortTermMilestones: kindText([{ date: DAY, name: '背完古诗' }]),
  mp_kind_milestoneDone: kindText({ [`${DAY}||背完古诗`]: { done: true, date: DAY } }),
  mp_kind_recipe: kindText({ health: [{ date: DAY, height: '120', weight: '22' }] }),
  mp_kind_companionHistory: kindText([{ date: `${DAY}T19:00:00`, total: 3, distract: 1, score: 4, name: '妈妈' }]),
  mp_kind_readingPlans: kindText([{ id: 'b1', name: '小王子', mode: 'pages', total: -120, startDate: '2026-05-25', finishDate: DAY }]),
  mp_kind_reading: kindText([]),
  mp_kind_plans: kindText([{ id: 'p1', name: '跳绳', total: -30, startDate: '2026-06-01', finishDate: DAY }]),
  mp_kind_planLogs: kindText([]),
};

// The six entries of DAY in the order they are built.
const DAY_TITLES = ['目标达成：背完古诗', '任务打卡 ×2', '身高体重记录', '学伴 · 妈妈', '读完《小王子》', '完成计划：跳绳'];

async function openTimeline(opts = {}) {
  const opened = await openPage('/timeline', { time: NOW, store: STORE, ...opts });
  await opened.page.locator('[data-testid=timeline-page]').waitFor();
  return opened;
}

const cards = (page) => page.locator('[data-testid=tm-box] .tm-card');
const tl = (page) => page.locator('[data-testid=tm-timeline]');
const btn = (scope, name) => scope.getByRole('button', { name, exact: true });

/** Decoded SVG of the path picture behind the entries. */
async function pathSvg(page) {
  const src = await page.locator('[data-testid=tm-box] img.tm-path').getAttribute('src');
  const prefix = 'data:image/svg+xml;charset=utf-8,';
  assert.ok(src.startsWith(prefix), src.slice(0, 60));
  return decodeURIComponent(src.slice(prefix.length));
}

describe('time machine', () => {
  it('shows the year oldest first along the winding path, laid out for the measured width', async () => {
    const { page, context } = await openTimeline();
    assert.equal(await page.title(), '时光机 - Lumora');
    assert.match(await page.locator('[data-testid=timeline-page] .card-title').innerText(), /🕰️ 时光机/);
    assert.equal(await page.locator('[data-testid=tm-title]').innerText(), '2026 年');
    await cards(page).first().waitFor();

    // Oldest first; the entries of one day in the reverse of their build order.
    const heads = await cards(page).locator('.tm-head').allInnerTexts();
    const icons = ['✅', '🏆', '📚', '🤝', '📏', '✅', '🎯'];
    assert.deepEqual(heads, ['任务打卡 ×1', ...[...DAY_TITLES].reverse()].map((t, i) => icons[i] + t));
    const first = cards(page).first();
    assert.equal(await first.locator('.tm-date').innerText(), '2026-05-20');
    assert.equal(await first.locator('.tm-sub').innerText(), '阅读');
    assert.match(await cards(page).last().innerText(), /🎯\s*目标达成：背完古诗[\s\S]*原定 2026-06-03/);
    assert.match(await page.locator('.tm-card[data-type=companion]').innerText(), /专注 3 个番茄 · 走神 1 次 · 评分 ★★★★☆/);

    // Positions from the layout rules, worked out here from the measured width.
    const W = await page.locator('.tm-body').evaluate((el) => el.clientWidth);
    const s = Math.max(2, Math.floor((W - 38) / 180));
    const u = (W - 38) / s;
    const cw = Math.min(180, u - 17);
    const n = 7;
    const boxSize = await page.locator('[data-testid=tm-box]').evaluate((el) => [el.style.width, el.style.height]);
    assert.deepEqual(boxSize, [`${W}px`, `${19 + (Math.floor((n + 1) / s) + 1) * 216 + 19}px`]);
    const at = await cards(page).evaluateAll((els) => els.map((el) => [parseFloat(el.style.left), parseFloat(el.style.top)]));
    at.forEach(([left, top], i) => {
      const row = Math.floor(i / s);
      const col = row % 2 === 1 ? s - 1 - (i % s) : i % s;
      assert.ok(Math.abs(left - (19 + u * (col + 0.5) - cw / 2)) < 0.01, `card ${i} left ${left}`);
      assert.equal(top, 19 + 216 * row + 55 + 14, `card ${i} top`);
    });
    const svg = await pathSvg(page);
    assert.match(svg, new RegExp(`^<svg xmlns="http://www.w3.org/2000/svg" width="${W}" `));
    assert.match(svg, /stroke="#f59e0b" stroke-width="4" stroke-linecap="round" opacity="0.5"/);
    await page.locator('[data-testid=tm-marker]').waitFor();

    // A narrower window lays the path out again for the new width.
    await page.setViewportSize({ width: 420, height: 900 });
    await page.waitForFunction(() => {
      const box = document.querySelector('[data-testid=tm-box]');
      const body = document.querySelector('.tm-body');
      return box && body && box.style.width === `${body.clientWidth}px`;
    });
    const W2 = await page.locator('.tm-body').evaluate((el) => el.clientWidth);
    assert.ok(W2 < W && W2 < 418, `narrow width ${W2}`);
    // Two columns now: the third card starts the second row on the right.
    const x = await cards(page).evaluateAll((els) => els.slice(0, 3).map((el) => parseFloat(el.style.left)));
    assert.ok(x[0] < x[1] && Math.abs(x[1] - x[2]) < 0.01, `columns ${x}`);
    await context.close();
  });

  it('steps years and months, returns to today, and filters by the legend', async () => {
    const { page, context } = await openTimeline();
    const view = tl(page);
    const title = page.locator('[data-testid=tm-title]');
    await cards(page).first().waitFor();

    await btn(view, '‹').click();
    assert.equal(await title.innerText(), '2025 年');
    assert.deepEqual(await cards(page).locator('.tm-sub').allInnerTexts(), ['朵朵 开始使用']);
    await btn(view, '›').click();
    await btn(view, '›').click();
    assert.equal(await title.innerText(), '2027 年');
    assert.equal(await view.locator('.tm-empty').innerText(), '本类暂无记录');
    await btn(view, '今天').click();
    assert.equal(await title.innerText(), '2026 年');

    await btn(view, '月').click();
    assert.equal(await title.innerText(), '2026 年 6 月');
    assert.equal(await btn(view, '月').getAttribute('aria-pressed'), 'true');
    assert.equal(await cards(page).count(), 6);
    await btn(view, '‹').click();
    assert.equal(await title.innerText(), '2026 年 5 月');
    assert.deepEqual(await cards(page).locator('.tm-date').allInnerTexts(), ['2026-05-20']);
    await btn(view, '‹').click();
    await btn(view, '‹').click();
    await btn(view, '‹').click();
    await btn(view, '‹').click();
    await btn(view, '‹').click();
    assert.equal(await title.innerText(), '2025 年 12 月');
    await btn(view, '年').click();
    assert.equal(await title.innerText(), '2026 年');

    // The legend: a chip shows one category; the same chip again shows all.
    const chip = view.locator('.chip[data-type=health]');
    assert.equal(await chip.innerText(), '身高体重');
    await chip.click();
    assert.equal(await chip.getAttribute('aria-pressed'), 'true');
    assert.deepEqual(await cards(page).locator('.tm-sub').allInnerTexts(), ['身高 120 cm · 体重 22 kg']);
    await view.locator('.chip[data-type=enable]').click();
    assert.equal(await view.locator('.tm-empty').innerText(), '本类暂无记录');
    assert.equal(await chip.getAttribute('aria-pressed'), 'false');
    await view.locator('.chip[data-type=enable]').click();
    assert.equal(await cards(page).count(), 7);
    assert.deepEqual(await view.locator('.chip').allInnerTexts(), [
      '启用', '目标达成', '置顶目标达成', '任务打卡', '身高体重', '学伴', '读完一本书', '完成计划',
    ]);
    await context.close();
  });

  it('the calendar counts every entry of a day whatever the legend shows, and opens the day', async () => {
    const { page, context } = await openTimeline();
    // A filter set on the timeline must not thin out the calendar.
    await tl(page).locator('.chip[data-type=health]').click();
    await page.getByRole('tab', { name: '日历牌' }).click();
    const cal = page.locator('[data-testid=tm-calendar]');
    await cal.waitFor();
    assert.equal(await tl(page).isVisible(), false);
    assert.equal(await cal.locator('[data-testid=cal-title]').innerText(), '2026年6月');
    assert.deepEqual(await cal.locator('.cal-wd').allInnerTexts(), ['一', '二', '三', '四', '五', '六', '日']);
    // June 2026 begins on a Monday: no blank cells.
    assert.equal(await cal.locator('.cal-blank').count(), 0);
    const day = cal.locator(`.cal-day[data-date="${DAY}"]`);
    assert.equal(await day.locator('.cal-icons').innerText(), '🎯✅📏🤝');
    assert.equal(await day.locator('.cal-more').innerText(), '+2');
    assert.equal(await cal.locator('.cal-day.today').getAttribute('data-date'), '2026-06-15');
    assert.equal(await cal.locator('.cal-day[data-date="2026-06-20"] .cal-icons').innerText(), '');

    await day.click();
    const dlg = page.locator('[data-testid=tm-day]');
    assert.equal(await dlg.locator('.day-head').innerText(), '2026-06-03 · 共 6 条');
    assert.deepEqual(await dlg.locator('.day-title').allInnerTexts(), DAY_TITLES);
    assert.deepEqual(await dlg.locator('.day-icon').allInnerTexts(), ['🎯', '✅', '📏', '🤝', '📚', '🏆']);
    assert.match(await dlg.innerText(), /起 2026-05-25 · 共 10 天 · 120 页/);
    assert.match(await dlg.innerText(), /起 2026-06-01 · 共 3 天 · 30 次/);
    await dlg.getByRole('button', { name: '关闭' }).click();
    assert.equal(await dlg.count(), 0);

    await cal.locator('.cal-day[data-date="2026-06-04"]').click();
    assert.equal(await dlg.locator('.day-none').innerText(), '这一天没有记录');
    // A click on the dimmed background closes it.
    await page.locator('[data-testid=tm-day-mask]').click({ position: { x: 5, y: 5 } });
    assert.equal(await dlg.count(), 0);

    await btn(cal, '‹').click();
    assert.equal(await cal.locator('[data-testid=cal-title]').innerText(), '2026年5月');
    // May 2026 begins on a Friday: four blank cells.
    assert.equal(await cal.locator('.cal-blank').count(), 4);
    assert.equal(await cal.locator('.cal-day[data-date="2026-05-20"] .cal-icons').innerText(), '✅');
    for (let i = 0; i < 8; i++) await btn(cal, '›').click();
    assert.equal(await cal.locator('[data-testid=cal-title]').innerText(), '2027年1月');
    await btn(cal, '今天').click();
    assert.equal(await cal.locator('[data-testid=cal-title]').innerText(), '2026年6月');

    // Back on the timeline, its filter is as it was left.
    await page.getByRole('tab', { name: '时间线' }).click();
    assert.equal(await cards(page).count(), 1);
    await context.close();
  });

  it('coming back from a page above re-reads the records, tells the header, and takes the new theme colour', async () => {
    const { page, context } = await openPage('/today', { time: NOW, store: STORE });
    await page.locator('.tm-entry').first().click();
    await page.waitForURL(/\/pages\/timeline\/index$/);
    await cards(page).first().waitFor();
    assert.match(await pathSvg(page), /stroke="#f59e0b"/);
    const days = async () => (await page.locator('.tm-entry .day-count').first().innerText()).trim();
    assert.equal(await days(), '288');

    // The Mine page on top: pick another theme there and move the start date.
    await page.locator('.brand').first().click();
    await page.waitForURL(/\/pages\/mine\/index$/);
    await page.getByRole('button', { name: '凉爽' }).click();
    await page.evaluate((v) => localStorage.setItem('mp_kind_profile', v), kindText({ startDate: '2026-06-05', name: '朵朵' }));

    await page.goBack();
    await page.waitForURL(/\/pages\/timeline\/index$/);
    await page.waitForFunction(() => decodeURIComponent(document.querySelector('img.tm-path')?.src ?? '').includes('stroke="#0ea5e9"'));
    // Only the time machine's own "ui:changed" can have redrawn its header since the store changed.
    assert.equal(await days(), '11');
    assert.equal(await page.locator('.tm-card[data-type=enable]').getAttribute('data-date'), '2026-06-05');

    // The back control returns to the page it was opened from.
    await page.getByRole('button', { name: '‹ 返回' }).click();
    await page.waitForURL(/\/today$/);
    assert.equal(await page.title(), '今日 - Lumora');
    await context.close();
  });
});
