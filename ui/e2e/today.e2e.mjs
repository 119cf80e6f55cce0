// The Today page as a person uses it.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { BASE, closeBrowser, kindText, openPage, readKind, toastText } from './lib.mjs';

const WED = '2026-08-05T10:29:00+08:00';
// Skip the first-start samples so the defaults show.
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };

after(closeBrowser);

describe('Today page', () => {
  it('shows every card with the defaults and ticks a task with its streak, count and week rate', async () => {
    const { page, context } = await openPage('/', {
      time: WED,
      store: { ...NO_SAMPLES, mp_kind_taskCheck: kindText({ '2026-08-04': { read: true }, '2026-08-03': { read: true } }) },
    });
    await page.waitForSelector('[data-testid=checkin-card]');
    assert.equal(await page.title(), '今日 - Lumora');
    assert.match(await page.locator('[data-testid=pinned-goals]').innerText(), /暂无置顶目标/);
    assert.match(await page.locator('[data-testid=schedule-card] .tag').innerText(), /12 项/);
    assert.match(await page.locator('[data-testid=next-alarm]').innerText(), /户外运动 还有 1 分钟/);

    const read = page.locator('[data-task=read]');
    assert.match(await read.innerText(), /🔥连续 2 天 · 累计 2 次/);
    await read.locator('input').click();
    assert.match(await read.innerText(), /🔥连续 3 天 · 累计 3 次/);
    assert.match(await page.locator('[data-testid=checkin-card] .bar').innerText(), /今日已打卡 1 \/ 6 项/);
    const week = page.locator('[data-testid=week-card]');
    assert.match(await week.innerText(), /本周完成 3\/42 项 · 3 天有打卡/);
    assert.match(await week.innerText(), /🔥 连续打卡 3 天/);
    assert.equal(await week.locator('[data-ds="2026-08-06"] .label').innerText(), '—');
    assert.equal(await week.locator('[data-ds="2026-08-05"] .label').innerText(), '17%');
    assert.deepEqual((await readKind(page, 'taskCheck'))['2026-08-05'], { read: true });

    // Unticking leaves today's entry empty; the streak falls back to yesterday's run.
    await read.locator('input').click();
    assert.match(await read.innerText(), /🔥连续 2 天 · 累计 2 次/);
    await context.close();
  });

  it('reset today asks first: cancel keeps the ticks, confirm clears them', async () => {
    const { page, context } = await openPage('/today', { time: WED, store: NO_SAMPLES });
    await page.locator('[data-task=hw] input').click();
    await page.getByRole('button', { name: '重置今日' }).click();
    assert.match(await page.getByRole('dialog').innerText(), /清空今天的全部打卡记录？/);
    await page.getByRole('button', { name: '取消' }).click();
    assert.equal(await page.locator('[data-task=hw] input').isChecked(), true);
    await page.getByRole('button', { name: '重置今日' }).click();
    await page.getByRole('button', { name: '确定' }).click();
    assert.equal(await toastText(page), '已重置');
    assert.equal(await page.locator('[data-task=hw] input').isChecked(), false);
    assert.equal((await readKind(page, 'taskCheck'))['2026-08-05'], undefined);
    assert.match(await page.locator('[data-testid=week-card]').innerText(), /（今天还没打卡哦）/);
    await context.close();
  });

  it('pins and achieves goals; achieved ones move to the bottom', async () => {
    const { page, context } = await openPage('/', { time: WED, store: NO_SAMPLES });
    const goals = page.locator('[data-testid=goals-card]');
    await goals.locator('li', { hasText: '暑假作业全部完成' }).getByRole('button', { name: '置顶' }).click();
    const pinned = page.locator('[data-testid=pinned-goals]');
    assert.match(await pinned.innerText(), /1 个/);
    assert.match(await pinned.innerText(), /距离暑假作业全部完成还有 20 天/);
    await goals.locator('li', { hasText: '暑假作业完成50%' }).getByRole('button', { name: '达成' }).click();
    const names = await goals.locator('li .name').allInnerTexts();
    assert.deepEqual(names, ['暑假作业全部完成', '开学准备（作息调整+整理书包）', '暑假作业完成50%']);
    assert.match(await goals.locator('li').last().innerText(), /✅ 已达成/);
    await goals.locator('li', { hasText: '暑假作业全部完成' }).getByRole('button', { name: '撤销' }).click();
    assert.match(await pinned.innerText(), /0 个/);
    await context.close();
  });

  it('bells add and remove alarms with their toasts', async () => {
    const { page, context } = await openPage('/', { time: WED, store: NO_SAMPLES });
    const row = (text) => page.locator('[data-testid=schedule-card] li', { hasText: text });
    await row('起床、洗漱、早餐').locator('.bell').click();
    assert.equal(await toastText(page), '已在提醒列表（时间或内容重复）');
    assert.equal(await row('起床、洗漱、早餐').locator('.bell').innerText(), '✓');
    await row('休息、吃水果').locator('.bell').click();
    assert.equal(await toastText(page), '已加入今日提醒');
    assert.match(await page.locator('[data-testid=reminders-card] .tag').innerText(), /7 项/);
    // The next toast is read once this one has gone.
    await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
    await row('休息、吃水果').locator('.bell').click();
    assert.equal(await toastText(page), '已撤销提醒');
    assert.equal(await row('休息、吃水果').locator('.bell').innerText(), '🔔');
    assert.equal((await readKind(page, 'alarms')).length, 6);
    await context.close();
  });

  it('a working-day slot is absent on Saturday', async () => {
    const schedule = [
      { time: '08:00-09:00', content: '上学', type: '学习', day: '工作日' },
      { time: '09:00-10:00', content: '爬山', type: '运动', day: '节假日' },
    ];
    const store = { ...NO_SAMPLES, mp_kind_schedule: kindText(schedule) };
    const sat = await openPage('/', { time: '2026-08-08T09:00:00+08:00', store });
    await sat.page.locator('[data-testid=schedule-card] li .content').first().waitFor();
    assert.deepEqual(await sat.page.locator('[data-testid=schedule-card] li .content').allInnerTexts(), ['📌 爬山']);
    await sat.context.close();
    const mon = await openPage('/', { time: '2026-08-10T09:00:00+08:00', store });
    await mon.page.locator('[data-testid=schedule-card] li .content').first().waitFor();
    assert.deepEqual(await mon.page.locator('[data-testid=schedule-card] li .content').allInnerTexts(), ['📌 上学']);
    await mon.context.close();
  });
});

describe('Shell', () => {
  it('keeps the theme and big-font mode across page changes and reloads', async () => {
    const { page, context } = await openPage('/', { time: WED, store: NO_SAMPLES });
    await page.getByRole('button', { name: '凉爽' }).click();
    await page.getByRole('button', { name: '大字模式' }).click();
    assert.equal(await page.locator('.ui-shell').getAttribute('class'), 'ui-shell theme-cool big');
    await page.getByRole('button', { name: /食谱/ }).click();
    await page.waitForURL(/\/pages\/recipe\/index$/);
    assert.equal(await page.title(), '食谱 - Lumora');
    assert.match(await page.locator('.ui-shell').getAttribute('class'), /theme-cool big/);
    assert.equal(await page.evaluate(() => document.documentElement.classList.contains('big')), true);
    await page.reload();
    assert.match(await page.locator('.ui-shell').getAttribute('class'), /theme-cool big/);
    assert.equal(await page.evaluate(() => localStorage.getItem('ui_prefs')), '{"data":{"theme":"cool","big":true}}');
    await context.close();
  });

  it('shows the header figures: day count, shares, profile line and the live clock', async () => {
    const profile = { name: '朵朵', gender: '女', birthday: '2016-08-06', stage: '三年级', startDate: '2026-08-01' };
    const { page, context } = await openPage('/', { time: WED, store: { ...NO_SAMPLES, mp_kind_profile: kindText(profile) } });
    const text = (await page.locator('.app-header').textContent()).replace(/\s+/g, ' ');
    assert.match(text, /已记录 5 天/);
    assert.match(text, /10:29/);
    assert.match(text, /🧑 朵朵 · 女 · 9岁 · 三年级/);
    assert.match(text, /学习34% ?运动10% ?娱乐26% ?休息30%/);
    await context.close();
  });
});

// The eight pages, each with the selector of its own main content.
const PAGES = [
  { name: 'today', title: '今日 - Lumora', nav: 'today', content: '[data-testid=checkin-card]' },
  { name: 'recipe', title: '食谱 - Lumora', nav: 'recipe', content: '[data-card=week]' },
  { name: 'webview', title: 'Lumora', bare: true, content: 'iframe.frame' },
  { name: 'companion', title: '学伴 - Lumora', nav: 'companion', content: '[data-card=companion-timer]' },
  { name: 'plan', title: '计划 - Lumora', nav: 'plan', content: '[data-card=reading]' },
  { name: 'settings', title: '设置 - Lumora', nav: 'settings', content: '[data-card=settings-schedule]' },
  { name: 'mine', title: '我的 - Lumora', nav: '', content: '[data-card=mine-account]' },
  { name: 'timeline', title: '时光机 - Lumora', nav: '', content: '[data-testid=timeline-page]' },
];

async function waitForTitle(page, title) {
  await page.waitForFunction((t) => document.title === t, title, { timeout: 5000 }).catch(() => {});
  assert.equal(await page.title(), title);
}

describe('Pages', () => {
  for (const p of PAGES) {
    const what = p.bare ? 'without the shell' : 'inside the shell';
    it(`${p.name}: long and short path, window title, ${what}, its own content`, async () => {
      const { page, context } = await openPage(`/pages/${p.name}/index`, { time: WED, store: NO_SAMPLES });
      for (const path of [`/pages/${p.name}/index`, `/${p.name}`]) {
        if (path !== `/pages/${p.name}/index`) await page.goto(BASE + path);
        await page.locator(p.content).first().waitFor({ timeout: 5000 });
        await waitForTitle(page, p.title);
        if (p.bare) {
          assert.equal(await page.locator('.ui-shell').count(), 0, path);
        } else {
          const shell = page.locator('.ui-shell');
          await shell.waitFor();
          assert.equal(await shell.getAttribute('data-nav'), p.nav, path);
          assert.equal(await page.locator('.app-header').count(), 1, path);
          assert.equal(await page.locator('.nav-bar [data-nav-key]').count(), 5, path);
        }
        // Still on its own route once drawn: an unknown path is redirected to the start page.
        assert.equal(new URL(page.url()).pathname, path);
      }
      await context.close();
    });
  }
});

describe('Privacy gate in the desktop program', () => {
  it('is never shown in a browser', async () => {
    const { page, context } = await openPage('/', { time: WED, store: NO_SAMPLES });
    await page.waitForSelector('[data-testid=checkin-card]');
    assert.equal(await page.locator('[data-testid=privacy-gate]').count(), 0);
    await context.close();
  });

  it('"不同意" asks the host to quit; "同意" records consent and closes the gate', async () => {
    const { page, context } = await openPage('/', { time: WED, store: NO_SAMPLES, host: true });
    const gate = page.locator('[data-testid=privacy-gate]');
    await gate.waitFor();
    assert.match(await gate.innerText(), /欢迎使用“Lumora”。我们非常重视您的个人信息和隐私保护。/);
    await gate.getByRole('button', { name: '不同意' }).click();
    assert.deepEqual(await page.evaluate(() => window.__hostCalls.map((c) => c.command)), ['exit_app']);
    await gate.getByRole('button', { name: '同意', exact: true }).click();
    await gate.waitFor({ state: 'detached' });
    const mine = await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('mp_mine')).data));
    assert.equal(mine.mode, 'sample');
    assert.match(mine.anonId, /^[A-HJ-NP-Z2-9]{8}$/);
    await page.reload();
    await page.waitForSelector('[data-testid=checkin-card]');
    assert.equal(await gate.count(), 0);
    await context.close();
  });
});
