// The settings page as a family sets things up: every editor card, the pickers, dragging and the sign-in
// dialog of sample mode; the editors are checked in normal and in big-font mode (the page zoomed by 1.2).
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, kindText, openPage, readKind, toastText } from './lib.mjs';

const WED = '2026-08-05T10:00:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
// Real mode: adding goes straight through.
const REAL = { ...NO_SAMPLES, mp_mine: JSON.stringify({ data: JSON.stringify({ mode: 'real', anonId: 'ABCDEFGH' }) }) };
const BIG = { ui_prefs: JSON.stringify({ data: { theme: 'warm', big: true } }) };
const CENSOR_HIT = '文字存在风险，请重新输入';
// A word the service's word list flags.
const BAD = '傻逼';

after(closeBrowser);

const card = (page, key) => page.locator(`[data-card="settings-${key}"]`);
const rows = (page, key) => card(page, key).locator('.ed-rows > li');
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

async function openSettings(store, { big = false, viewport } = {}) {
  const r = await openPage('/settings', { time: WED, store: { ...store, ...(big ? BIG : {}) }, viewport });
  await card(r.page, 'schedule').waitFor();
  return r;
}

/** Waits until the stored kind satisfies the check (edits are saved at once, but the test reads from outside). */
async function stored(page, kind, check) {
  let last;
  for (let i = 0; i < 50; i++) {
    last = await readKind(page, kind);
    if (check(last)) return last;
    await page.waitForTimeout(50);
  }
  assert.fail(`mp_kind_${kind} never matched; last: ${JSON.stringify(last)}`);
}

/** A toast read right after another with the same words could be the old one: wait for it to go. */
async function nextToast(page) {
  const text = await toastText(page);
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
  return text;
}

/**
 * The page's zoom: 1.2 in big-font mode (1.104 in windows at most 480 px wide). Checked against what the
 * browser draws (a box's drawn width over its own width, up to rounding), so the figures below are in the
 * window's pixels for real.
 */
async function zoomOf(page, big, width) {
  const expected = big ? (width <= 480 ? 1.104 : 1.2) : 1;
  const drawn = await page.evaluate(() => {
    const el = document.querySelector('.settings-page');
    return el.getBoundingClientRect().width / el.offsetWidth;
  });
  assert.ok(Math.abs(drawn - expected) < 0.005, `zoom ${drawn}, expected ${expected}`);
  return expected;
}

describe('Settings page: layout', () => {
  it('shows the notice and the editors one under another at 768 px, in three columns from 1,024 px', async () => {
    const order = ['profile', 'schedule', 'tasks', 'goals', 'reading', 'alarms'];
    for (const width of [768, 1024, 1280]) {
      const { page, context } = await openSettings(REAL, { viewport: { width, height: 900 } });
      assert.equal(await page.title(), '设置 - Lumora');
      assert.equal((await page.locator('.settings-notice').innerText()).trim(), '⚙️ 📅每天/💼工作日/🎉节假日/1️⃣单次闹钟');
      assert.equal(await page.locator('.nav-bar [data-nav-key=settings]').getAttribute('aria-current'), 'page');
      const boxes = {};
      for (const key of order) boxes[key] = await card(page, key).boundingBox();
      if (width < 1024) {
        for (let i = 1; i < order.length; i++) {
          assert.ok(boxes[order[i]].y > boxes[order[i - 1]].y, `${order[i]} below ${order[i - 1]} at ${width}`);
          assert.equal(Math.round(boxes[order[i]].x), Math.round(boxes.profile.x));
        }
      } else {
        // Profile | schedule | alarms side by side; the middle column is the widest (1.2 : 2.2 : 1.2).
        assert.ok(boxes.profile.x < boxes.schedule.x && boxes.schedule.x < boxes.alarms.x, `columns at ${width}`);
        assert.ok(Math.abs(boxes.profile.y - boxes.alarms.y) < 2);
        const ratio = boxes.schedule.width / boxes.profile.width;
        assert.ok(ratio > 1.6 && ratio < 2.0, `middle column ratio ${ratio} at ${width}`);
      }
      await context.close();
    }
  });
});

for (const big of [false, true]) {
  const mode = big ? 'big-font mode' : 'normal font';

  describe(`Settings page in sample mode (${mode})`, () => {
    it('every add button opens the sign-in dialog and adds nothing; "继续试玩" closes it', async () => {
      const { page, context } = await openSettings({}, { big });
      const before = {};
      for (const kind of ['schedule', 'tasks', 'shortTermMilestones', 'readingPlans', 'plans', 'alarms']) before[kind] = await readKind(page, kind);
      assert.ok(before.tasks.length > 0, 'the first start wrote samples');
      const dialog = page.getByTestId('login-gate');
      for (const label of ['＋ 添加作息项', '＋ 添加任务', '＋ 添加目标', '＋ 添加书', '＋ 添加计划', '＋ 添加闹钟']) {
        await button(page, label).click();
        await dialog.waitFor();
        assert.match(await dialog.innerText(), /我已阅读并同意《用户协议》、《隐私政策》和《未成年人隐私保护声明》/);
        assert.deepEqual(await dialog.locator('a').allInnerTexts(), ['《用户协议》', '《隐私政策》', '《未成年人隐私保护声明》']);
        // The account box (user name, password) sits above the agreement.
        assert.equal(await dialog.locator('input:not([type=checkbox])').count(), 2);
        await button(dialog, '继续试玩').click();
        await dialog.waitFor({ state: 'detached' });
      }
      // A policy link opens the article viewer above the page; coming back, the dialog is still there.
      await button(page, '＋ 添加任务').click();
      await dialog.getByRole('link', { name: '《未成年人隐私保护声明》' }).click();
      await page.waitForURL((url) => url.pathname === '/pages/webview/index' && /minor-statement/.test(url.searchParams.get('src')));
      await page.goBack();
      await dialog.waitFor();
      await button(dialog, '继续试玩').click();
      for (const kind of Object.keys(before)) assert.deepEqual(await readKind(page, kind), before[kind], kind);
      assert.equal(await rows(page, 'tasks').count(), before.tasks.length);
      await context.close();
    });

    it('"清空示例" asks for the agreement first, then clears the samples and the page shows empty lists', async () => {
      const { page, context } = await openSettings({}, { big });
      await button(page, '＋ 添加任务').click();
      const dialog = page.getByTestId('login-gate');
      await button(dialog, '清空示例').click();
      assert.equal(await nextToast(page), '请先阅读并同意《用户协议》《隐私政策》和《未成年人隐私保护声明》');
      assert.ok((await readKind(page, 'tasks')).length > 0, 'nothing cleared without the agreement');
      await dialog.locator('input[type=checkbox]').check();
      await button(dialog, '清空示例').click();
      await dialog.waitFor({ state: 'detached' });
      for (const key of ['schedule', 'tasks', 'goals', 'alarms']) assert.equal(await rows(page, key).count(), 0, key);
      assert.equal(await card(page, 'reading').locator('.ed-rows > li').count(), 0);
      assert.equal(await page.locator('#pf-name').inputValue(), '');
      assert.deepEqual(await readKind(page, 'tasks'), []);
      const flags = await page.evaluate(() => ({
        mine: JSON.parse(JSON.parse(localStorage.getItem('mp_mine')).data),
        guide: localStorage.getItem('mp_guide_seen'),
      }));
      assert.equal(flags.mine.mode, 'real');
      assert.equal(flags.guide, '{"data":true}');
      // The header follows: no profile line, no shares.
      assert.match((await page.locator('.app-header').textContent()).replace(/\s+/g, ''), /学习0%运动0%娱乐0%休息0%/);
      // Real mode now: adding adds.
      await button(page, '＋ 添加任务').click();
      assert.equal(await rows(page, 'tasks').count(), 1);
      await context.close();
    });
  });

  describe(`Settings editors (${mode})`, () => {
    it('profile: each field is saved at once, the header follows, gender chips toggle, a flagged stage is cleared', async () => {
      const { page, context } = await openSettings(REAL, { big });
      await zoomOf(page, big, 1280);
      const profile = card(page, 'profile');
      await page.locator('#pf-name').fill('朵朵');
      await button(profile, '女').click();
      await page.locator('#pf-birthday').fill('2016-08-06');
      await page.locator('#pf-stage').fill('三年级');
      await page.locator('#pf-start').fill('2026-08-01');
      await stored(page, 'profile', (p) => p?.startDate === '2026-08-01');
      assert.deepEqual(await readKind(page, 'profile'), {
        name: '朵朵', gender: '女', birthday: '2016-08-06', stage: '三年级', startDate: '2026-08-01',
      });
      const header = () => page.locator('.app-header').textContent().then((t) => t.replace(/\s+/g, ' '));
      assert.match(await header(), /🧑 朵朵 · 女 · 9岁 · 三年级/);
      assert.match(await header(), /已记录 5 天/);
      // Tapping the selected chip clears the field; the other one selects.
      await button(profile, '女').click();
      assert.equal((await stored(page, 'profile', (p) => p.gender === '')).gender, '');
      await button(profile, '男').click();
      await stored(page, 'profile', (p) => p.gender === '男');
      assert.equal(await button(profile, '男').getAttribute('aria-pressed'), 'true');
      // Limits.
      assert.equal(await page.locator('#pf-name').getAttribute('maxlength'), '20');
      assert.equal(await page.locator('#pf-stage').getAttribute('maxlength'), '24');

      await page.locator('#pf-stage').fill(`三年级${BAD}`);
      await page.locator('#pf-stage').blur();
      assert.equal(await toastText(page), CENSOR_HIT);
      assert.equal(await page.locator('#pf-stage').inputValue(), '');
      assert.equal((await readKind(page, 'profile')).stage, '');
      assert.equal((await readKind(page, 'profile')).name, '朵朵');
      await context.close();
    });

    it('schedule: summary like the header, add, day, category, content, icon picker and delete', async () => {
      const schedule = [
        { time: '21:00-06:30', content: '睡觉', emoji: '🛌', type: '休息' },
        { time: '08:00-09:00', content: '晨读', emoji: '📖', type: '学习' },
      ];
      const { page, context } = await openSettings({ ...REAL, mp_kind_schedule: kindText(schedule) }, { big });
      const sc = card(page, 'schedule');
      assert.deepEqual(await sc.locator('.sum-item').allInnerTexts(), ['学习 10%', '运动 0%', '娱乐 0%', '休息 90%']);
      assert.deepEqual(await sc.locator('.sum-seg').evaluateAll((els) => els.map((e) => [e.dataset.cat, e.style.width])), [['学习', '10%'], ['休息', '90%']]);
      const header = () => page.locator('.app-header').textContent().then((t) => t.replace(/\s+/g, ''));
      assert.match(await header(), /学习10%运动0%娱乐0%休息90%/);

      // Category: the header follows at once.
      await button(rows(page, 'schedule').nth(1), '运动').click();
      assert.equal((await stored(page, 'schedule', (s) => s[1].type === '运动'))[1].type, '运动');
      assert.match(await header(), /学习0%运动10%娱乐0%休息90%/);
      assert.deepEqual(await sc.locator('.sum-item').allInnerTexts(), ['学习 0%', '运动 10%', '娱乐 0%', '休息 90%']);

      // A slot without a day counts as every day: the first tap sets working days.
      const first = rows(page, 'schedule').nth(0);
      assert.equal((await first.getByRole('button', { name: /^作息日/ }).innerText()).trim(), '📅');
      await first.getByRole('button', { name: /^作息日/ }).click();
      assert.equal((await stored(page, 'schedule', (s) => s[0].day)).at(0).day, '工作日');
      assert.equal((await first.getByRole('button', { name: /^作息日/ }).innerText()).trim(), '💼');

      await button(page, '＋ 添加作息项').click();
      const added = rows(page, 'schedule').nth(2);
      assert.deepEqual((await stored(page, 'schedule', (s) => s.length === 3))[2], { time: '', content: '', emoji: '📌', type: '学习', day: '每天' });
      assert.equal((await added.locator('.sc-time').innerText()).trim(), '时间');
      assert.equal(await button(added, '学习').getAttribute('aria-pressed'), 'true');
      await added.locator('.sc-content').fill('练琴');
      await stored(page, 'schedule', (s) => s[2].content === '练琴');
      assert.equal(await added.locator('.sc-content').getAttribute('maxlength'), '50');

      // Icon picker: forty icons, the current one marked; choosing sets the icon and closes the panel.
      await added.getByRole('button', { name: '选择图标' }).click();
      const picker = page.getByTestId('icon-picker');
      await picker.waitFor();
      assert.match(await picker.innerText(), /^选择图标/);
      assert.equal(await picker.locator('.pk-icon').count(), 40);
      assert.equal(await picker.locator('.pk-icon.on').count(), 0, '📌 is not in the set');
      await picker.getByRole('button', { name: '弹琴' }).click();
      await picker.waitFor({ state: 'detached' });
      assert.equal((await stored(page, 'schedule', (s) => s[2].emoji === '🎹'))[2].emoji, '🎹');
      await added.getByRole('button', { name: '选择图标' }).click();
      assert.deepEqual(await picker.locator('.pk-icon.on').allInnerTexts().then((t) => t.map((x) => x.replace(/\s+/g, ''))), ['🎹弹琴']);
      // The transparent layer closes it without a change.
      await page.getByTestId('picker-layer').click({ position: { x: 5, y: 5 } });
      await picker.waitFor({ state: 'detached' });

      await rows(page, 'schedule').nth(0).getByRole('button', { name: '删除' }).click();
      assert.deepEqual((await stored(page, 'schedule', (s) => s.length === 2)).map((s) => s.content), ['晨读', '练琴']);
      await context.close();
    });

    it('time picker: prefilled, refuses an end equal to the start, stores a point, a range or a night across midnight', async () => {
      const schedule = [{ time: '07:30-08:00', content: '起床', emoji: '🌅', type: '休息' }];
      const { page, context } = await openSettings({ ...REAL, mp_kind_schedule: kindText(schedule) }, { big });
      const row = rows(page, 'schedule').nth(0);
      await row.locator('.sc-time').click();
      const picker = page.getByTestId('time-picker');
      await picker.waitFor();
      assert.equal(await picker.getByLabel('开始').inputValue(), '07:30');
      assert.equal(await picker.getByLabel('结束').inputValue(), '08:00');
      await picker.getByLabel('开始').fill('09:00');
      await picker.getByLabel('结束').fill('09:00');
      await button(picker, '确定').click();
      assert.equal(await nextToast(page), '结束时间不能等于开始时间');
      assert.equal(await picker.isVisible(), true);
      assert.equal((await readKind(page, 'schedule'))[0].time, '07:30-08:00');
      await picker.getByLabel('结束').fill('');
      await button(picker, '确定').click();
      await picker.waitFor({ state: 'detached' });
      assert.equal((await stored(page, 'schedule', (s) => s[0].time !== '07:30-08:00'))[0].time, '09:00');
      assert.equal((await row.locator('.sc-time').innerText()).trim(), '09:00');
      await row.locator('.sc-time').click();
      await picker.getByLabel('结束').fill('10:30');
      await button(picker, '确定').click();
      assert.equal((await stored(page, 'schedule', (s) => s[0].time !== '09:00'))[0].time, '09:00-10:30');
      // A night's sleep: an end before the start is the next morning, said in the picker and on the row.
      await row.locator('.sc-time').click();
      await picker.getByLabel('开始').fill('21:00');
      await picker.getByLabel('结束').fill('07:00');
      assert.equal((await picker.getByTestId('next-day').innerText()).trim(), '次日');
      await button(picker, '确定').click();
      await picker.waitFor({ state: 'detached' });
      assert.equal((await stored(page, 'schedule', (s) => s[0].time !== '09:00-10:30'))[0].time, '21:00-07:00');
      assert.equal((await row.locator('.sc-time').innerText()).trim(), '21:00-次日07:00');
      await context.close();
    });

    it('pickers sit 6 px below their button, and keep 8 px from the window edge', async () => {
      const schedule = [{ time: '07:30-08:00', content: '起床', emoji: '🌅', type: '休息' }];
      for (const viewport of [{ width: 1280, height: 900 }, { width: 360, height: 800 }]) {
        const { page, context } = await openSettings({ ...REAL, mp_kind_schedule: kindText(schedule) }, { big, viewport });
        const z = await zoomOf(page, big, viewport.width);
        // The row near the top of the window: room below for either panel.
        await page.evaluate(() => {
          const el = document.querySelector('[data-card="settings-schedule"] .ed-rows > li');
          window.scrollBy(0, el.getBoundingClientRect().top - 120);
        });
        for (const [opener, testId, width] of [['.sc-icon', 'icon-picker', 320], ['.sc-time', 'time-picker', 230]]) {
          const btn = rows(page, 'schedule').nth(0).locator(opener);
          await btn.click();
          const panel = page.getByTestId(testId);
          await panel.waitFor();
          await page.waitForFunction((id) => getComputedStyle(document.querySelector(`[data-testid=${id}]`)).visibility === 'visible', testId);
          const b = await btn.boundingBox();
          const p = await panel.boundingBox();
          const near = (a, e, what) => assert.ok(Math.abs(a - e) <= 1, `${testId} ${what}: ${a} vs ${e} (${viewport.width} px, zoom ${z})`);
          // Figures in the window's pixels: the page's own 6 and 8 px are zoomed like everything else.
          near(p.y, b.y + b.height + 6 * z, 'top');
          const fits = b.x + width * z <= viewport.width - 8 * z;
          if (fits) near(p.x, b.x, 'left');
          else near(p.x + p.width, viewport.width - 8 * z, 'right edge');
          assert.ok(p.x >= 8 * z - 1, `${testId} left margin`);
          assert.ok(p.width <= width * z + 1, `${testId} width`);
          await page.getByTestId('picker-layer').click({ position: { x: 2, y: viewport.height - 2 } });
          await panel.waitFor({ state: 'detached' });
        }
        await context.close();
      }
    });

    it('a picker near the bottom of the window opens above its button', async () => {
      const schedule = Array.from({ length: 14 }, (_, i) => ({ time: '', content: `项${i}`, emoji: '📌', type: '学习' }));
      const { page, context } = await openSettings({ ...REAL, mp_kind_schedule: kindText(schedule) }, { big, viewport: { width: 1280, height: 700 } });
      const z = await zoomOf(page, big, 1280);
      const btn = rows(page, 'schedule').nth(13).locator('.sc-icon');
      await btn.scrollIntoViewIfNeeded();
      // Bring the row near the window's bottom, above the navigation bar.
      await page.evaluate(() => {
        const el = document.querySelectorAll('[data-card="settings-schedule"] .ed-rows > li')[13];
        window.scrollBy(0, el.getBoundingClientRect().bottom - (window.innerHeight - 120));
      });
      await btn.click();
      const panel = page.getByTestId('icon-picker');
      await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-testid=icon-picker]')).visibility === 'visible');
      const b = await btn.boundingBox();
      const p = await panel.boundingBox();
      assert.ok(Math.abs(p.y + p.height - (b.y - 6 * z)) <= 1, `bottom ${p.y + p.height} vs ${b.y - 6 * z}`);
      assert.ok(p.height <= 340 * z + 1);
      await context.close();
    });

    it('drag by "☰" with the mouse and by touch reorders and saves at once', async () => {
      const schedule = ['甲', '乙', '丙', '丁'].map((content, i) => ({ time: `0${i + 6}:00-0${i + 6}:30`, content, emoji: '📌', type: '学习' }));
      const { page, context } = await openSettings({ ...REAL, mp_kind_schedule: kindText(schedule) }, { big });
      const order = async () => (await readKind(page, 'schedule')).map((s) => s.content);
      const handle = (i) => rows(page, 'schedule').nth(i).locator('.sc-handle');
      const step = async () => {
        const a = await rows(page, 'schedule').nth(0).boundingBox();
        const b = await rows(page, 'schedule').nth(1).boundingBox();
        return b.y - a.y;
      };
      const s = await step();

      // Mouse: 甲 goes down two places in small moves; the dragged row is drawn half transparent meanwhile.
      const h = await handle(0).boundingBox();
      const x = h.x + h.width / 2;
      const y = h.y + h.height / 2;
      await page.mouse.move(x, y);
      await page.mouse.down();
      await page.mouse.move(x, y + s * 0.4, { steps: 4 });
      assert.deepEqual(await order(), ['甲', '乙', '丙', '丁'], 'less than half a row does nothing');
      await page.mouse.move(x, y + s * 2.2, { steps: 12 });
      await page.mouse.up();
      assert.deepEqual(await order(), ['乙', '丙', '甲', '丁']);
      assert.deepEqual(await rows(page, 'schedule').locator('.sc-content').evaluateAll((els) => els.map((e) => e.value)), ['乙', '丙', '甲', '丁']);
      assert.equal(await card(page, 'schedule').locator('.sc-row.dragging').count(), 0);

      // Touch: 丁 goes up to the top.
      const cdp = await context.newCDPSession(page);
      const t = await handle(3).boundingBox();
      const tx = t.x + t.width / 2;
      const ty = t.y + t.height / 2;
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: tx, y: ty }] });
      for (let i = 1; i <= 16; i++) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [{ x: tx, y: ty - (s * 3.3 * i) / 16 }] });
        if (i === 8) assert.equal(await card(page, 'schedule').locator('.sc-row.dragging').count(), 1, 'the dragged row is marked');
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      assert.deepEqual(await order(), ['丁', '乙', '丙', '甲']);
      await context.close();
    });

    it('daily tasks: add with a new id, edit, a flagged target is cleared, delete', async () => {
      const tasks = [{ id: 'read', name: '阅读', target: '30分钟' }];
      const { page, context } = await openSettings({ ...REAL, mp_kind_tasks: kindText(tasks) }, { big });
      await button(page, '＋ 添加任务').click();
      const list = await stored(page, 'tasks', (t) => t.length === 2);
      assert.match(list[1].id, /^[0-9a-z]{12,}$/);
      assert.deepEqual({ ...list[1], id: '' }, { id: '', name: '', target: '' });
      const row = rows(page, 'tasks').nth(1);
      await row.getByPlaceholder('任务名').fill('练字');
      await row.getByPlaceholder('目标，如 1页').fill(`1页${BAD}`);
      await row.getByPlaceholder('目标，如 1页').blur();
      assert.equal(await toastText(page), CENSOR_HIT);
      assert.equal(await row.getByPlaceholder('目标，如 1页').inputValue(), '');
      assert.deepEqual((await readKind(page, 'tasks'))[1], { id: list[1].id, name: '练字', target: '' });
      await rows(page, 'tasks').nth(0).getByRole('button', { name: '删除' }).click();
      assert.deepEqual((await stored(page, 'tasks', (t) => t.length === 1)).map((t) => t.name), ['练字']);
      await context.close();
    });

    it('short-term goals: add, date shown as month-day, name, delete', async () => {
      const goals = [{ date: '2026-08-31', name: '开学准备', pinned: true }];
      const { page, context } = await openSettings({ ...REAL, mp_kind_shortTermMilestones: kindText(goals) }, { big });
      assert.equal((await rows(page, 'goals').nth(0).getByRole('button', { name: '截止日期' }).innerText()).trim(), '08-31');
      await button(page, '＋ 添加目标').click();
      assert.deepEqual((await stored(page, 'shortTermMilestones', (g) => g.length === 2))[1], { date: '', name: '' });
      const row = rows(page, 'goals').nth(1);
      const dateBtn = row.getByRole('button', { name: '截止日期' });
      assert.equal((await dateBtn.innerText()).trim(), '月-日');
      await dateBtn.click();
      // The system picker answers through the hidden date input.
      await row.locator('input[type=date]').evaluate((el) => {
        el.value = '2026-08-15';
        el.dispatchEvent(new Event('change', { bubbles: true }));
      });
      assert.equal((await stored(page, 'shortTermMilestones', (g) => g[1].date))[1].date, '2026-08-15');
      assert.equal((await dateBtn.innerText()).trim(), '08-15');
      await row.getByPlaceholder('目标名称').fill('读完两本书');
      await stored(page, 'shortTermMilestones', (g) => g[1].name === '读完两本书');
      // Editing keeps what the page does not show (the pin).
      await rows(page, 'goals').nth(0).getByPlaceholder('目标名称').fill('开学准备好');
      assert.deepEqual((await stored(page, 'shortTermMilestones', (g) => g[0].name === '开学准备好'))[0], { date: '2026-08-31', name: '开学准备好', pinned: true });
      await rows(page, 'goals').nth(0).getByRole('button', { name: '删除' }).click();
      assert.deepEqual(await stored(page, 'shortTermMilestones', (g) => g.length === 1), [{ date: '2026-08-15', name: '读完两本书' }]);
      await context.close();
    });

    it('reading and universal plans: add, mode cycle, amounts as numbers, start day, flagged book name, delete', async () => {
      const books = [{ id: 'b1', name: '小王子', mode: 'pages', total: -100, finishDate: '2026-07-20' }];
      const { page, context } = await openSettings({ ...REAL, mp_kind_readingPlans: kindText(books) }, { big });
      const reading = card(page, 'reading');
      const bookRows = reading.locator('[data-list=books] > li');
      // A plan finished by reaching its target shows the target; a new total keeps it finished.
      assert.equal(await bookRows.nth(0).getByLabel('总量').inputValue(), '100');
      await bookRows.nth(0).getByLabel('总量').fill('120');
      assert.equal((await stored(page, 'readingPlans', (b) => b[0].total !== -100))[0].total, -120);

      await button(page, '＋ 添加书').click();
      const added = (await stored(page, 'readingPlans', (b) => b.length === 2))[1];
      assert.match(added.id, /^[0-9a-z]{12,}$/);
      assert.deepEqual({ ...added, id: '' }, { id: '', name: '', mode: 'pages', total: 0 });
      const row = bookRows.nth(1);
      const modeBtn = row.getByRole('button', { name: /^单位/ });
      const modes = [];
      for (let i = 0; i < 3; i++) {
        await modeBtn.click();
        modes.push((await stored(page, 'readingPlans', (b) => b[1].mode !== (modes.at(-1) ?? 'pages')))[1].mode + ':' + (await modeBtn.innerText()).trim());
      }
      assert.deepEqual(modes, ['chapters:章回', 'time:分钟', 'pages:页']);

      const daily = row.getByLabel('日量');
      // Text that is not a number changes nothing; leaving the field says why and shows what is stored.
      await daily.pressSequentially('12a');
      assert.equal((await stored(page, 'readingPlans', (b) => b[1].daily === 12))[1].daily, 12);
      await daily.blur();
      assert.equal(await toastText(page), '日量需为数字');
      assert.equal(await daily.inputValue(), '12');
      assert.equal((await readKind(page, 'readingPlans'))[1].daily, 12);
      await page.locator('.toast').waitFor({ state: 'hidden' });
      // Full-width digits and the book's own unit are read.
      await daily.fill('１．５页');
      assert.equal((await stored(page, 'readingPlans', (b) => b[1].daily === 1.5))[1].daily, 1.5);
      await row.getByLabel('总量').fill('300');
      await row.getByLabel('总量').blur();
      assert.equal((await stored(page, 'readingPlans', (b) => b[1].total === 300))[1].total, 300);
      await row.getByLabel('总量').fill('0');
      await row.getByLabel('总量').blur();
      assert.equal((await stored(page, 'readingPlans', (b) => b[1].total === 0))[1].total, 0);
      assert.equal(await row.getByLabel('总量').inputValue(), '', 'shown empty when 0');
      await row.locator('input[type=date]').fill('2026-08-01');
      await stored(page, 'readingPlans', (b) => b[1].startDate === '2026-08-01');
      await row.getByPlaceholder('书名').fill(`西游记${BAD}`);
      await row.getByPlaceholder('书名').blur();
      assert.equal(await toastText(page), CENSOR_HIT);
      assert.equal(await row.getByPlaceholder('书名').inputValue(), '');
      assert.deepEqual({ ...(await readKind(page, 'readingPlans'))[1], id: '' }, { id: '', name: '', mode: 'pages', total: 0, daily: 1.5, startDate: '2026-08-01' });

      // Universal plans below the divider.
      assert.match(await reading.locator('.rd-divider').innerText(), /🧩 万能计划/);
      await button(page, '＋ 添加计划').click();
      const plan = (await stored(page, 'plans', (p) => p.length === 1))[0];
      assert.deepEqual({ ...plan, id: '' }, { id: '', name: '', total: 0 });
      const planRow = reading.locator('[data-list=plans] > li').nth(0);
      await planRow.getByPlaceholder('计划名').fill('钢琴');
      await planRow.getByPlaceholder('单位（如：页）').fill('首');
      await planRow.getByLabel('日量').fill('2');
      await planRow.getByLabel('总量').fill('40');
      assert.deepEqual({ ...(await stored(page, 'plans', (p) => p[0].total === 40))[0], id: '' }, { id: '', name: '钢琴', unit: '首', daily: 2, total: 40 });
      await planRow.getByRole('button', { name: '删除' }).click();
      assert.deepEqual(await stored(page, 'plans', (p) => p.length === 0), []);
      await bookRows.nth(0).getByRole('button', { name: '删除' }).click();
      assert.equal((await stored(page, 'readingPlans', (b) => b.length === 1))[0].startDate, '2026-08-01');
      await context.close();
    });

    it('alarms: listed by time, each row edits its own stored alarm', async () => {
      const alarms = [
        { time: '08:00', content: '上学', enabled: true, repeat: 'daily' },
        { time: '', content: '未定', enabled: true, repeat: 'daily' },
        { time: '07:00', content: '起床', enabled: true, repeat: 'daily' },
      ];
      const { page, context } = await openSettings({ ...REAL, mp_kind_alarms: kindText(alarms) }, { big });
      const shown = () => rows(page, 'alarms').getByPlaceholder('提醒内容').evaluateAll((els) => els.map((e) => e.value));
      assert.deepEqual(await shown(), ['未定', '起床', '上学']);
      assert.match(await card(page, 'alarms').innerText(), /📱 今日作息表中可一键添加闹钟/);

      // The row shown second is the stored third.
      const wake = rows(page, 'alarms').nth(1);
      await wake.getByRole('checkbox', { name: '启用' }).click();
      assert.equal((await stored(page, 'alarms', (a) => a[2].enabled === false))[2].enabled, false);
      assert.equal(await wake.getByRole('checkbox', { name: '启用' }).getAttribute('aria-checked'), 'false');
      await wake.getByRole('checkbox', { name: '启用' }).click();
      assert.equal((await stored(page, 'alarms', (a) => a[2].enabled === true))[2].enabled, true);
      const repeats = [];
      for (let i = 0; i < 4; i++) {
        await wake.getByRole('button', { name: /^重复/ }).click();
        repeats.push((await stored(page, 'alarms', (a) => a[2].repeat !== (repeats.at(-1)?.split(':')[0] ?? 'daily')))[2].repeat + ':' + (await wake.getByRole('button', { name: /^重复/ }).innerText()).trim());
      }
      assert.deepEqual(repeats, ['weekday:💼', 'weekend:🎉', 'once:1️⃣', 'daily:📅']);
      await wake.getByPlaceholder('提醒内容').fill(`起床${BAD}`);
      await wake.getByPlaceholder('提醒内容').blur();
      assert.equal(await toastText(page), CENSOR_HIT);
      assert.deepEqual((await readKind(page, 'alarms')).map((a) => a.content), ['上学', '未定', '']);

      // A new time takes its sorted place once the field is left.
      await rows(page, 'alarms').nth(0).getByLabel('时间').fill('09:30');
      await rows(page, 'alarms').nth(0).getByLabel('时间').blur();
      assert.equal((await stored(page, 'alarms', (a) => a[1].time === '09:30'))[1].time, '09:30');
      assert.deepEqual(await shown(), ['', '上学', '未定']);

      // Deleting the row shown first deletes the stored third alarm.
      await rows(page, 'alarms').nth(0).getByRole('button', { name: '删除' }).click();
      assert.deepEqual((await stored(page, 'alarms', (a) => a.length === 2)).map((a) => a.content), ['上学', '未定']);

      await button(page, '＋ 添加闹钟').click();
      assert.deepEqual((await stored(page, 'alarms', (a) => a.length === 3))[2], { time: '', content: '', enabled: true, repeat: 'daily' });
      assert.deepEqual(await shown(), ['', '上学', '未定'], 'the new alarm has no time: shown first');
      await context.close();
    });
  });
}

describe('Settings page: failures and the guide', () => {
  it('with the text check unreachable the text stays', async () => {
    const { page, context } = await openSettings({ ...REAL, mp_kind_tasks: kindText([{ id: 't', name: '', target: '' }]) });
    let asked = 0;
    await page.route('**/api/mine/text-censor', (route) => {
      asked++;
      return route.abort();
    });
    const warned = page.waitForEvent('console', { predicate: (m) => m.text().includes('[censor]'), timeout: 10000 });
    const name = rows(page, 'tasks').nth(0).getByPlaceholder('任务名');
    await name.fill(BAD);
    await name.blur();
    await warned;
    assert.equal(asked, 1);
    assert.equal(await name.inputValue(), BAD);
    assert.equal((await readKind(page, 'tasks'))[0].name, BAD);
    assert.equal(await page.locator('.toast').count(), 0);
    await context.close();
  });

  it('a write the store refuses says so and keeps the stored list', async () => {
    const { page, context } = await openSettings({ ...REAL, mp_kind_tasks: kindText([{ id: 't', name: '阅读', target: '' }]) });
    await page.evaluate(() => {
      const real = Storage.prototype.setItem;
      Storage.prototype.setItem = function (key, value) {
        if (key === 'mp_kind_tasks') throw new DOMException('full', 'QuotaExceededError');
        return real.call(this, key, value);
      };
    });
    const name = rows(page, 'tasks').nth(0).getByPlaceholder('任务名');
    await name.fill('阅读30分钟');
    assert.equal(await toastText(page), '保存失败，存储空间可能已满');
    assert.deepEqual(await readKind(page, 'tasks'), [{ id: 't', name: '阅读', target: '' }]);
    assert.equal(await name.inputValue(), '阅读');
    await context.close();
  });

  it('"功能引导" runs the main tour over this page, as often as asked', async () => {
    const { page, context } = await openSettings(REAL);
    await button(page, '功能引导').click();
    const tip = page.getByTestId('tour-tip');
    assert.match(await tip.innerText(), /今日一览\s*1\/7/);
    for (let i = 0; i < 6; i++) await button(tip, '下一步').click();
    assert.match(await tip.innerText(), /时光机\s*7\/7/);
    await button(tip, '知道了').click();
    await tip.waitFor({ state: 'detached' });
    await button(page, '功能引导').click();
    await button(tip, '跳过').click();
    await tip.waitFor({ state: 'detached' });
    await context.close();
  });

  it('coming back to the page shows what another page changed meanwhile', async () => {
    const { page, context } = await openSettings({ ...REAL, mp_kind_alarms: kindText([{ time: '07:00', content: '起床' }]) });
    // The header's logo opens the mine page above this one; a change made there is read on coming back.
    await page.locator('[data-tour=logo]').click();
    await page.waitForURL(/\/pages\/mine\/index$/);
    await page.evaluate(() => localStorage.setItem('mp_kind_alarms', JSON.stringify({ data: JSON.stringify([{ time: '06:00', content: '晨跑' }]) })));
    await page.goBack();
    await page.waitForURL(/\/settings$/);
    await page.waitForFunction(() => document.querySelector('[data-card="settings-alarms"] input[placeholder="提醒内容"]')?.value === '晨跑');
    await context.close();
  });
});
