// The Meals page as a parent uses it.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { closeBrowser, kindText, openPage, readKind, toastText } from './lib.mjs';
import { fixtureCaches } from './recipe.fixture.mjs';

const WED = '2026-08-05T10:29:00+08:00';
const TODAY = '2026-08-05';
// Weeks are stored under their Monday's date.
const MONDAY = '2026-08-03';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const FIXTURE = { ...NO_SAMPLES, ...fixtureCaches() };

after(closeBrowser);

async function openRecipe(opts = {}) {
  const r = await openPage('/recipe', { time: WED, ...opts, store: { ...FIXTURE, ...(opts.store ?? {}) } });
  await r.page.waitForSelector('[data-card=week] tbody tr');
  return r;
}

const card = (page, name) => page.locator(`[data-card=${name}]`);
const ADULT_HINT = ' · 按成人标准，在个人档案填写生日和性别后按儿童标准评估';

async function toastIs(page, text) {
  assert.equal(await toastText(page), text);
  // Let the toast go so the next one is read fresh.
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
}

/** Width and height of a PNG from its bytes. */
function pngSize(buf) {
  assert.equal(buf.subarray(1, 4).toString('latin1'), 'PNG');
  return [buf.readUInt32BE(16), buf.readUInt32BE(20)];
}

describe('Meals page', () => {
  it('grades a child by age and sex once the profile has a birthday and a gender', async () => {
    // A healthy 7-year-old girl: thin by the adult thresholds, normal by the school-age standard.
    const { page, context } = await openRecipe({
      store: {
        mp_kind_profile: kindText({ name: '朵朵', gender: '女', birthday: '2019-07-01' }),
        mp_kind_recipe: kindText({ health: [{ date: '2026-07-01', height: '122', weight: '23' }], stage: '6-12', weeks: {}, weekOffset: 0, mealRatings: {} }),
      },
    });
    const health = card(page, 'health');
    assert.equal(await health.locator('.grade').innerText(), '最新 2026-07-01 · BMI 15.5 · 正常（均衡推荐） · 按儿童标准 WS/T 586-2018、WS/T 456-2014');
    assert.match(await health.locator('.history-row').first().innerText(), /BMI 15.5 正常/);
    await context.close();
  });

  it('records height and weight with validation, grades, curve and history', async () => {
    const { page, context } = await openRecipe({
      store: { mp_kind_recipe: kindText({ health: [{ date: '2026-07-01', height: '138', weight: '31' }], stage: '6-12', weeks: {}, weekOffset: 0, mealRatings: {} }) },
    });
    assert.equal(await page.title(), '食谱 - Lumora');
    const health = card(page, 'health');
    const grade = health.locator('.grade');
    assert.equal(await grade.innerText(), '最新 2026-07-01 · BMI 16.3 · 偏瘦（推荐偏高热量菜）' + ADULT_HINT);
    assert.match(await health.innerText(), /至少 2 条记录才能画曲线/);

    const record = health.getByRole('button', { name: '记录', exact: true });
    const h = health.locator('.in-height');
    const w = health.locator('.in-weight');
    for (const [hv, wv, text] of [
      ['', '', '至少填身高或体重'],
      ['19.9', '', '身高需在 20-250 cm 之间'],
      ['', '0.4', '体重需在 0.5-200 kg 之间'],
    ]) {
      await h.fill(hv);
      await w.fill(wv);
      await record.click();
      await toastIs(page, text);
    }
    assert.equal((await readKind(page, 'recipe')).health.length, 1);

    await h.fill('170');
    await w.fill('70.04');
    await record.click();
    assert.equal(await grade.innerText(), `最新 ${TODAY} · BMI 24.2 · 超重（推荐清淡低卡菜）${ADULT_HINT}`);
    assert.equal(await h.inputValue(), '');
    assert.equal(await health.locator('polyline.line-weight').count(), 1);
    assert.equal(await health.locator('polyline.line-height').count(), 1);
    const rows = health.locator('.history-row');
    assert.match(await rows.first().innerText(), new RegExp(`${TODAY}[\\s\\S]*身高 170[\\s\\S]*体重 70[\\s\\S]*BMI 24.2 超重`));

    // A second record on the same day replaces the first whole: the empty weight stays empty.
    await h.fill('135');
    await record.click();
    assert.equal(await grade.innerText(), '记录后计算 BMI 档');
    assert.deepEqual((await readKind(page, 'recipe')).health.find((r) => r.date === TODAY), { date: TODAY, height: '135', weight: '' });
    // Height line only: the newest record has no weight.
    assert.equal(await health.locator('polyline.line-weight').count(), 0);
    assert.equal(await health.locator('polyline.line-height').count(), 1);

    await rows.first().getByRole('button').click();
    await rows.first().getByRole('button').click();
    assert.match(await health.innerText(), /暂无记录/);
    assert.deepEqual((await readKind(page, 'recipe')).health, []);
    await context.close();
  });

  it('switches stage, shows its guide and looks up nutrients', async () => {
    const { page, context } = await openRecipe();
    const stage = card(page, 'stage');
    await stage.getByRole('button', { name: '12-15 岁' }).click();
    assert.equal((await readKind(page, 'recipe')).stage, '12-15');
    assert.match(await stage.innerText(), /12-15 岁（初中·青春期）[\s\S]*🔥 1800-2400 千卡\/天[\s\S]*🥩 55-75 g\/天[\s\S]*· 青春期启动，热量需求陡增/);
    assert.match(await stage.innerText(), /数据来自《中国食物成分表标准版第6版》/);
    const q = stage.locator('.nutri-q');
    await q.fill('鸡蛋');
    assert.equal(await stage.locator('.nutri-row').count(), 20);
    assert.match(await stage.locator('.nutri-row').first().innerText(), /鸡蛋0[\s\S]*🔥 140 kcal[\s\S]*🥩 蛋白 13 g[\s\S]*🧈 脂肪 9 g[\s\S]*🍚 碳水 2 g[\s\S]*来源：中国食物成分表/);
    await q.fill('大米');
    assert.match(await stage.locator('.nutri-row').innerText(), /🧈 脂肪 - g/);
    await q.fill('榴莲');
    assert.match(await stage.innerText(), /没找到「榴莲」的营养数据/);

    await stage.getByRole('button', { name: '📖 膳食指南' }).click();
    const dlg = page.getByRole('dialog', { name: '膳食指南' });
    assert.match(await dlg.innerText(), /平衡膳食八准则/);
    assert.equal(await dlg.locator('table').count(), 3);
    assert.equal(await dlg.locator('table').first().locator('tbody tr').count(), 13);
    await dlg.locator('.pagoda-head').first().click(); // inside the box: stays open
    assert.equal(await dlg.count(), 1);
    await page.locator('.dlg-mask').click({ position: { x: 5, y: 5 } });
    assert.equal(await dlg.count(), 0);
    await context.close();
  });

  it('filters the manual list with counts, pages of ten, batches and the meal switch', async () => {
    const { page, context } = await openRecipe();
    const pick = card(page, 'pick');
    const value = (v) => pick.locator('.facet-values .value', { hasText: v });
    // 水产: 4 breakfasts + 3 dinners of the stage; the list itself shows one meal.
    assert.match(await value('水产').innerText(), /水产 7/);
    assert.match(await pick.locator('.pager').innerText(), /第 1 \/ 3 页（共 23 道）/);
    assert.equal(await pick.locator('.dish-item').count(), 10);
    // The allergy tag is red, not the plain tag look.
    const allergy = pick.locator('.dish-item', { hasText: '早点5号' }).locator('.tag.allergy');
    assert.equal(await allergy.innerText(), '过敏:花生');
    assert.equal(await allergy.evaluate((e) => getComputedStyle(e).color), 'rgb(192, 57, 43)');
    await pick.getByRole('button', { name: '下一页 ›' }).click();
    await pick.getByRole('button', { name: '下一页 ›' }).click();
    assert.equal(await pick.locator('.dish-item').count(), 3);
    assert.equal(await pick.getByRole('button', { name: '下一页 ›' }).isDisabled(), true);

    // Batch 0 is the catalogue order; a reshuffle is stable per batch and returns to page 1.
    await pick.getByRole('button', { name: '🔄 换一批' }).click();
    assert.match(await pick.locator('.pager').innerText(), /第 1 \/ 3 页/);
    const batch1 = await pick.locator('.dish-item .dish-name').allInnerTexts();
    assert.notDeepEqual(batch1, Array.from({ length: 10 }, (_, i) => `早点${i}号`));
    await pick.locator('.meal-switch').click();
    assert.match(await pick.locator('.pager').innerText(), /共 16 道/);
    await pick.locator('.meal-switch').click();
    assert.deepEqual(await pick.locator('.dish-item .dish-name').allInnerTexts(), batch1);

    await value('水产').click();
    await value('禽蛋').click();
    await pick.getByRole('tab', { name: '功效' }).click();
    await value('补脑益智').click();
    assert.match(await pick.getByRole('tab', { name: '主材' }).innerText(), /主材2/);
    assert.deepEqual((await pick.locator('.dish-item .dish-name').allInnerTexts()).sort(), ['早点0号', '早点8号']);
    assert.equal(await pick.locator('.pager').count(), 0);
    await pick.locator('.tag.clear', { hasText: '清除筛选(3)' }).click();
    assert.match(await pick.locator('.pager').innerText(), /共 23 道/);

    // A leftward swipe shows dinner; the click that ends the swipe does not flip it back.
    await pick.locator('.meal-switch').evaluate((el) => {
      const touch = (x) => new Touch({ identifier: 1, target: el, clientX: x, clientY: 10 });
      el.dispatchEvent(new TouchEvent('touchstart', { touches: [touch(200)], changedTouches: [touch(200)], bubbles: true }));
      el.dispatchEvent(new TouchEvent('touchend', { touches: [], changedTouches: [touch(160)], bubbles: true }));
      el.click();
    });
    assert.match(await pick.locator('.pos.on').innerText(), /正餐/);
    // Taps within 400 ms of a swipe belong to it; move the page clock past that window.
    await page.clock.runFor(400);
    await pick.locator('.meal-switch').click();
    assert.match(await pick.locator('.pos.on').innerText(), /早餐/);

    await pick.locator('.search').fill('zzz');
    assert.match(await pick.innerText(), /该阶段暂无早餐菜/);
    await context.close();
  });

  it('recommends on demand in batches of twelve with match and reason, and adds to the chosen day', async () => {
    const { page, context } = await openRecipe();
    const pick = card(page, 'pick');
    await pick.getByRole('button', { name: '🤖 智能荐菜' }).click();
    const line = pick.locator('.od-line');
    assert.equal(await line.innerText(), '第 1 / 4 批 · 共 39 道匹配');
    for (const b of [2, 3, 4, 1]) {
      await pick.getByRole('button', { name: '🔄 换一批' }).click();
      assert.match(await line.innerText(), new RegExp(`^第 ${b} / 4 批`));
    }
    await pick.locator('.value', { hasText: '补脑益智' }).click();
    const first = pick.locator('.dish-item').first();
    assert.match(await first.innerText(), /匹配度 99%[\s\S]*💡 匹配「补脑益智」/);
    assert.equal(await first.locator('.tag.match').evaluate((e) => getComputedStyle(e).color), 'rgb(10, 143, 110)');
    assert.match(await pick.locator('.dish-item').last().innerText(), /匹配度 0%[\s\S]*💡 未命中所选需求，按体质\/评分推荐/);

    await pick.locator('.exclude-row .value', { hasText: '水产' }).click();
    assert.match(await line.innerText(), /共 32 道匹配/);
    await pick.locator('.keywords').fill('花生，虾 鱼');
    // 早点5号 (peanut) and 清蒸鲈鱼 (fish, shrimp) drop out.
    assert.match(await line.innerText(), /共 30 道匹配/);

    // A dinner dish goes into the dinner slot of the chosen day, whatever the manual switch shows.
    await pick.locator('.keywords').fill('');
    await pick.locator('.day-cell').click();
    await pick.getByRole('option', { name: '周五' }).click();
    const dinner = pick.locator('.dish-item', { hasText: '晚菜2号' });
    // 39 matches come in 4 batches, so the dish shows within four presses.
    for (let presses = 0; presses < 4 && (await dinner.count()) === 0; presses++) {
      await pick.getByRole('button', { name: '🔄 换一批' }).click();
    }
    assert.equal(await dinner.count(), 1, '晚菜2号 is in one of the four batches');
    await dinner.getByRole('button', { name: '加入本周' }).click();
    await toastIs(page, '已加入周五');
    await dinner.getByRole('button', { name: '加入本周' }).click();
    await toastIs(page, '已加入周五');
    assert.deepEqual((await readKind(page, 'recipe')).weeks[MONDAY]['4'], { breakfast: [], dinner: ['d2'] });
    assert.match(await page.locator('[data-card=week] tr[data-day="4"] [data-meal=dinner]').innerText(), /晚菜2号/);
    await context.close();
  });

  it('generates the week, swaps, removes and clears, and moves between weeks', async () => {
    const { page, context } = await openRecipe();
    const week = card(page, 'week');
    assert.equal(await week.locator('.range').innerText(), '本周 8月3日 ~ 8月9日');
    assert.match(await week.locator('tr.today').innerText(), /周三 ·今天/);
    assert.equal(await week.locator('tr.today td').first().evaluate((td) => getComputedStyle(td).backgroundColor), 'rgb(255, 251, 235)');
    await page.getByRole('button', { name: '⚡ 一键生成整周' }).click();
    await toastIs(page, '已生成整周');
    const w = (await readKind(page, 'recipe')).weeks[MONDAY];
    const soups = new Set(['d0', 'd4', 'd8', 'd12']);
    for (let d = 0; d < 7; d++) {
      assert.equal(w[d].breakfast.length, 2);
      assert.equal(w[d].dinner.length, 3);
      assert.ok(soups.has(w[d].dinner[0]), `day ${d} starts with a soup`);
      assert.ok(!w[d].dinner.includes('d16'), 'a 3-6 dish never lands in a 6-12 week');
    }
    const monBreakfast = week.locator('tr[data-day="0"] [data-meal=breakfast]');
    assert.equal(await monBreakfast.locator('.w-dish').count(), 2);

    const before = w[0].breakfast[0];
    await monBreakfast.locator('.w-dish').first().locator('.swap').click();
    const after1 = (await readKind(page, 'recipe')).weeks[MONDAY];
    assert.notEqual(after1[0].breakfast[0], before);
    assert.equal(after1[0].breakfast.length, 2);

    await monBreakfast.locator('.w-dish').first().locator('.remove').click();
    assert.equal((await readKind(page, 'recipe')).weeks[MONDAY][0].breakfast.length, 1);
    // Clearing a slot asks first; "取消" keeps it.
    await monBreakfast.getByRole('button', { name: '清空' }).click();
    const ask = page.getByRole('dialog', { name: '清空周一早餐' });
    assert.match(await ask.innerText(), /确定清空周一的早餐吗？/);
    await ask.getByRole('button', { name: '取消' }).click();
    assert.equal(await monBreakfast.locator('.w-dish').count(), 1);
    await monBreakfast.getByRole('button', { name: '清空' }).click();
    await ask.getByRole('button', { name: '清空', exact: true }).click();
    assert.match(await monBreakfast.innerText(), /早餐：\s*—/);

    await week.getByRole('button', { name: '下一周 ▶' }).click();
    assert.equal(await week.locator('.range').innerText(), '第+1周 8月10日 ~ 8月16日');
    assert.equal(await week.locator('tr.today').count(), 0);
    assert.match(await week.locator('tr[data-day="2"]').innerText(), /早餐：\s*—/);
    await week.getByRole('button', { name: '◀ 上一周' }).click();
    await week.getByRole('button', { name: '◀ 上一周' }).click();
    assert.equal(await week.locator('.range').innerText(), '第-1周 7月27日 ~ 8月2日');
    assert.equal((await readKind(page, 'recipe')).weekOffset, -1);
    await week.getByRole('button', { name: '下一周 ▶' }).click();
    const dishesLeft = await week.locator('.w-dish').count();
    await week.getByRole('button', { name: '🗑 清空本周' }).click();
    const askWeek = page.getByRole('dialog', { name: '清空本周' });
    assert.match(await askWeek.innerText(), /确定清空「本周 8月3日 ~ 8月9日」的全部菜吗？/);
    await askWeek.getByRole('button', { name: '取消' }).click();
    assert.equal(await week.locator('.w-dish').count(), dishesLeft);
    await week.getByRole('button', { name: '🗑 清空本周' }).click();
    await askWeek.getByRole('button', { name: '清空', exact: true }).click();
    await week.locator('.w-dish').first().waitFor({ state: 'detached' });
    assert.deepEqual((await readKind(page, 'recipe')).weeks[MONDAY][6], { breakfast: [], dinner: [] });

    // The page reopens on the week and stage last chosen.
    await week.getByRole('button', { name: '下一周 ▶' }).click();
    await page.reload();
    await page.waitForSelector('[data-card=week] tbody tr');
    assert.match(await week.locator('.range').innerText(), /^第\+1周/);
    await context.close();
  });

  it('rates today’s dishes and lists favourites', async () => {
    const store = {
      mp_kind_recipe: kindText({
        health: [],
        stage: '6-12',
        weeks: { 0: { 2: { breakfast: ['b1', 'b2'], dinner: ['d0', 'd3', 'gone'] } }, 1: { 2: { breakfast: ['b7'], dinner: [] } } },
        weekOffset: 0,
        mealRatings: { '2026-08-01': { b2: 5 } },
      }),
    };
    const { page, context } = await openRecipe({ store });
    const today = card(page, 'today');
    const fav = card(page, 'fav');
    assert.match(await fav.innerText(), /早点2号\s*★★★★★\s*1次/);
    const row = today.locator('.rate-row', { hasText: '早点1号' });
    // A picture shows as a 48 × 48 thumbnail; a blank address shows none.
    assert.deepEqual(await row.locator('img.thumb').evaluate((img) => [img.width, img.height]), [48, 48]);
    assert.equal(await today.locator('.rate-row', { hasText: '早点2号' }).locator('img').count(), 0);
    assert.equal(await card(page, 'week').locator('tr[data-day="2"] img.thumb').count(), 1);
    await row.getByRole('radio', { name: '4 星' }).click();
    assert.equal((await readKind(page, 'recipe')).mealRatings[TODAY].b1, 4);
    assert.deepEqual(
      await row.locator('.star').evaluateAll((els) => els.map((e) => getComputedStyle(e).color)),
      ['rgb(245, 158, 11)', 'rgb(245, 158, 11)', 'rgb(245, 158, 11)', 'rgb(245, 158, 11)', 'rgb(209, 213, 219)'],
    );
    assert.deepEqual(await fav.locator('.fav-row .dish-name').allInnerTexts(), ['早点2号', '早点1号']);
    assert.match(await today.locator('[data-meal=dinner]').innerText(), /晚菜0号\s*汤/);

    // Week 1 holds other dishes for today's weekday; a rating there is still stored under today's date.
    await card(page, 'week').getByRole('button', { name: '下一周 ▶' }).click();
    assert.match(await today.locator('[data-meal=dinner]').innerText(), /正餐：今天还没安排，去「一键生成整周」或手动加入/);
    await today.locator('.rate-row', { hasText: '早点7号' }).getByRole('radio', { name: '5 星' }).click();
    assert.equal((await readKind(page, 'recipe')).mealRatings[TODAY].b7, 5);
    await context.close();
  });

  it('opens dish and ingredient details and the algorithm explanation', async () => {
    const store = {
      mp_kind_recipe: kindText({ health: [], stage: '6-12', weeks: { 0: { 0: { breakfast: [], dinner: ['d1'] } } }, weekOffset: 0, mealRatings: {} }),
    };
    const { page, context } = await openRecipe({ store });
    await card(page, 'week').getByRole('button', { name: '清蒸鲈鱼', exact: true }).click();
    const dlg = page.getByRole('dialog');
    const text = await dlg.innerText();
    assert.match(text, /清蒸鲈鱼\s*菜\s*正餐/);
    assert.match(text, /⏱ 20分钟/);
    assert.match(text, /⚠ 过敏提示：鱼/);
    assert.match(text, /1\.\s*鲈鱼洗净划刀。/);
    assert.match(text, /💡 小贴士\s*蒸鱼时间别太长。/);
    assert.match(text, /🥣 葱油汁（同时做）/);
    // "鸡蛋" is one link (the longer term wins); "蛋" in "蛋清" is its own food.
    assert.deepEqual(await dlg.locator('.ing-link').allInnerTexts(), ['鲈鱼', '鸡蛋', '蛋']);
    await dlg.locator('.ing-link', { hasText: '鸡蛋' }).click();
    const ing = await dlg.innerText();
    assert.match(ing, /← 返回菜谱/);
    assert.match(ing, /鸡蛋\s*食材/);
    assert.match(ing, /别名：\s*鸡子/);
    assert.match(ing, /适用者\s*一般人群/);
    assert.doesNotMatch(ing, /不适用者/);
    assert.match(ing, /选购贮存\s*蛋壳完整\s*冷藏/);
    await dlg.getByRole('button', { name: '← 返回菜谱' }).click();
    assert.match(await dlg.innerText(), /🥬 配料/);
    await dlg.getByRole('button', { name: '关闭' }).click();
    assert.equal(await page.getByRole('dialog').count(), 0);

    await page.getByRole('button', { name: '🧠 算法说明' }).click();
    assert.match(await page.getByRole('dialog').innerText(), /Lumora · 智能推荐是怎么帮你想的[\s\S]*⑤ 🔄 换一道/);
    await page.getByRole('button', { name: '关闭' }).click();
    await context.close();
  });

  it('downloads the menu picture in a browser at 1440 × 1148', async () => {
    const { page, context } = await openRecipe();
    await page.getByRole('button', { name: '⚡ 一键生成整周' }).click();
    await toastIs(page, '已生成整周');
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: '📷 保存为图片' }).click()]);
    assert.equal(download.suggestedFilename(), '本周食谱_6-12岁.png');
    const path = await download.path();
    assert.deepEqual(pngSize(readFileSync(path)), [1440, 1148]);
    assert.equal(await toastText(page), '食谱图片已下载');
    await context.close();
  });

  it('saves the menu picture through the desktop program', async () => {
    const { page, context } = await openRecipe({ host: true });
    await page.getByRole('button', { name: '📷 保存为图片' }).click();
    assert.equal(await toastText(page), '食谱图片已保存到图片文件夹');
    const calls = await page.evaluate(() => window.__hostCalls.filter((c) => c.command === 'save_image_to_gallery'));
    assert.equal(calls.length, 1);
    assert.equal(calls[0].args.fileName, '本周食谱_6-12岁.png');
    assert.deepEqual(pngSize(Buffer.from(calls[0].args.base64, 'base64')), [1440, 1148]);
    await context.close();
  });

  it('lays the cards out in one column, two flowing columns, and the fixed grid', async () => {
    const { page, context } = await openRecipe({ viewport: { width: 600, height: 900 } });
    const box = async (name) => card(page, name).boundingBox();
    const xs = await Promise.all(['health', 'stage', 'pick', 'week', 'today', 'fav'].map(async (n) => (await box(n)).x));
    assert.equal(new Set(xs).size, 1);
    await page.setViewportSize({ width: 800, height: 900 });
    const two = await Promise.all(['health', 'stage', 'pick', 'week', 'today', 'fav'].map(async (n) => (await box(n)).x));
    assert.equal(new Set(two.map(Math.round)).size, 2);
    await page.setViewportSize({ width: 1100, height: 900 });
    const [h, s, p, w] = await Promise.all(['health', 'stage', 'pick', 'week'].map(box));
    assert.equal(Math.round(h.y), Math.round(s.y));
    assert.equal(Math.round(p.y), Math.round(w.y));
    assert.ok(s.x > h.x && p.y > h.y);
    await page.setViewportSize({ width: 1900, height: 900 });
    const pageBox = await page.locator('.recipe-page').boundingBox();
    assert.ok(pageBox.width <= 1600);
    assert.ok(Math.abs(pageBox.x + pageBox.width / 2 - 1900 / 2) < 20);
    await context.close();
  });

  it('fetches the catalogue from the service and caches it', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: NO_SAMPLES });
    const pick = card(page, 'pick');
    await pick.locator('.dish-item').first().waitFor();
    assert.ok((await pick.locator('.dish-item').count()) > 0);
    const cache = (key) => page.evaluate((k) => JSON.parse(JSON.parse(localStorage.getItem(k)).data), key);
    assert.ok((await cache('mp_cache_recipes')).list.length > 0);
    // The nutrient and ingredient catalogues arrive too: the lookup finds foods and dish details link them.
    await page.waitForFunction(() => localStorage.getItem('mp_cache_nutrients') && localStorage.getItem('mp_cache_ingredients'));
    assert.ok((await cache('mp_cache_ingredients')).list.length > 0);
    await card(page, 'stage').locator('.nutri-q').fill('米');
    assert.ok((await card(page, 'stage').locator('.nutri-row').count()) > 0);
    await pick.locator('.dish-item .dish-name').first().click();
    assert.ok((await page.getByRole('dialog').locator('.ing-link').count()) > 0);
    await context.close();
  });
});
