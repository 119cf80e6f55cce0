// A family's first weeks with the Meals page, over the service's real catalogue and a moving clock: the
// child's allergies hold everywhere, a menu stays in its calendar week, and breakfasts are meals.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BASE, closeBrowser, expectToast, kindText, openPage, readKind } from './lib.mjs';

after(closeBrowser);

const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const MINE = JSON.stringify({ data: JSON.stringify({ anonId: 'QWERTY23', mode: 'real', firstUseDate: 1, growth: { points: 0, level: 1 } }) });

// The catalogue the service serves, read here on its own to tell which dishes carry peanut or shrimp.
const catalogue = ['breakfast', 'dinner'].flatMap((meal) =>
  JSON.parse(readFileSync(new URL(`../../service/data/recipes-${meal}.json`, import.meta.url), 'utf8')),
);
const byId = new Map(catalogue.map((r) => [r.id, r]));
const sidesOf = (r) => catalogue.filter((s) => s.isSide && s.partner === r.id);
const textOf = (r) => [r, ...sidesOf(r)].map((x) => [x.name, ...(x.allergy ?? []), ...(x.ingredients ?? [])].join(' ')).join(' ');
// Every dish with 花生 or 虾 in its name, allergens or ingredient lines, its side dishes' included.
const UNSAFE = new Set(catalogue.filter((r) => /花生|虾/.test(textOf(r))).map((r) => r.id));
const UNSAFE_NAMES = new Set([...UNSAFE].map((id) => byId.get(id).name));
const DRINKS = new Set(catalogue.filter((r) => r.tags.includes('饮品')).map((r) => r.id));
const PEANUT_MILK = catalogue.find((r) => r.name === '花生牛奶');

const card = (page, name) => page.locator(`[data-card=${name}]`);

/** Records every text drawn on a canvas, so the menu picture can be read. */
async function recordCanvasText(context, page) {
  await context.addInitScript(() => {
    const fillText = CanvasRenderingContext2D.prototype.fillText;
    window.__drawn = [];
    CanvasRenderingContext2D.prototype.fillText = function (text, ...rest) {
      window.__drawn.push(String(text));
      return fillText.call(this, text, ...rest);
    };
  });
  await page.reload();
}

async function menuPictureText(page) {
  await page.evaluate(() => (window.__drawn = []));
  await Promise.all([page.waitForEvent('download'), card(page, 'week').getByRole('button', { name: '📷 保存为图片' }).click()]);
  return page.evaluate(() => window.__drawn.join(''));
}

function idsOf(week) {
  return Object.values(week).flatMap((day) => [...day.breakfast, ...day.dinner]);
}

function checkWeek(week, what) {
  assert.deepEqual(idsOf(week).filter((id) => UNSAFE.has(id)), [], `${what}: no dish with peanut or shrimp`);
  checkBreakfasts(week, what);
}

function checkBreakfasts(week, what) {
  for (const [d, day] of Object.entries(week)) {
    assert.ok(day.breakfast.length > 0, `${what}: day ${d} has a breakfast`);
    assert.ok(day.breakfast.some((id) => !DRINKS.has(id)), `${what}: day ${d}'s breakfast is not drinks only`);
  }
}

describe('a child with peanut and shrimp allergies', () => {
  it('never gets them in twenty weeks, in swaps or in manual lists; a hand-placed 花生牛奶 is marked', async () => {
    assert.ok(PEANUT_MILK && UNSAFE.has(PEANUT_MILK.id) && UNSAFE.size >= 10);
    const MONDAY = '2026-09-14';
    const { page, context } = await openPage('/recipe', {
      time: '2026-09-16T18:00:00+08:00',
      store: {
        ...NO_SAMPLES,
        mp_kind_profile: kindText({ name: '朵朵', allergies: ['花生', '虾'] }),
        mp_kind_recipe: kindText({ health: [], stage: '6-12', weeks: { [MONDAY]: { 0: { breakfast: [PEANUT_MILK.id], dinner: [] } } }, weekOffset: 0, mealRatings: {} }),
      },
    });
    await recordCanvasText(context, page);
    const pick = card(page, 'pick');
    const week = card(page, 'week');
    await pick.locator('.dish-item').first().waitFor();
    assert.match(await pick.locator('.allergy-line').innerText(), /🚫 过敏原：花生、虾/);

    // The dish placed by hand is marked on the table, on the menu picture and in its details.
    const monday = week.locator('tr[data-day="0"] [data-meal=breakfast] .w-dish');
    assert.match(await monday.innerText(), /花生牛奶[\s\S]*含过敏原：花生/);
    assert.ok((await menuPictureText(page)).includes('花生牛奶（含过敏原：花生）'));
    await monday.getByRole('button', { name: '花生牛奶', exact: true }).click();
    assert.match(await page.getByRole('dialog').innerText(), /🚫 含过敏原：花生/);
    await page.getByRole('dialog').getByRole('button', { name: '关闭' }).click();

    // Twenty generated weeks: none holds peanut or shrimp, no breakfast is drinks only, and the toast counts
    // what was kept out.
    let last = '';
    for (let i = 0; i < 20; i++) {
      await pick.getByRole('button', { name: '⚡ 一键生成整周' }).click();
      if (i === 0) {
        const text = await page.locator('.toast').innerText();
        const kept = Number(/^已生成整周，避开 (\d+) 道含过敏原的菜$/.exec(text.trim())?.[1]);
        const inPools = catalogue.filter((r) => UNSAFE.has(r.id) && !r.isSide && (r.meal === 'breakfast' || r.stage?.includes('6-12'))).length;
        assert.ok(kept >= inPools, `the toast counts ${kept} kept out, at least the ${inPools} found here`);
      }
      await page.waitForFunction((prev) => localStorage.getItem('mp_kind_recipe') !== prev, last);
      last = await page.evaluate(() => localStorage.getItem('mp_kind_recipe'));
      checkWeek((await readKind(page, 'recipe')).weeks[MONDAY], `week ${i + 1}`);
    }

    // Swaps bring no peanut or shrimp either.
    for (let i = 0; i < 12; i++) {
      const dish = week.locator(`tr[data-day="${i % 7}"] [data-meal=${i % 2 ? 'dinner' : 'breakfast'}] .w-dish`).first();
      await dish.locator('.swap').click();
      await page.waitForFunction((prev) => localStorage.getItem('mp_kind_recipe') !== prev, last);
      last = await page.evaluate(() => localStorage.getItem('mp_kind_recipe'));
      checkWeek((await readKind(page, 'recipe')).weeks[MONDAY], `swap ${i + 1}`);
    }
    assert.equal(await week.locator('.allergy-mark').count(), 0);

    // Manual lists: every page of both meals, and a search for the food itself.
    for (const meal of ['breakfast', 'dinner']) {
      if (meal === 'dinner') await pick.locator('.meal-switch').click();
      const hidden = Number(/^已隐藏 (\d+) 道含过敏原（花生、虾）的菜$/.exec((await pick.locator('.hidden-line').innerText()).trim())?.[1]);
      assert.ok(hidden > 0, `${meal}: the list says how many it hides`);
      const names = [];
      for (;;) {
        names.push(...(await pick.locator('.dish-item .dish-name').allInnerTexts()));
        const next = pick.locator('.pg.next');
        if ((await next.count()) === 0 || (await next.isDisabled())) break;
        await next.click();
      }
      assert.deepEqual(names.filter((n) => UNSAFE_NAMES.has(n)), [], `${meal}: no listed dish carries peanut or shrimp`);
    }
    await pick.locator('.search').fill('花生');
    await pick.locator('.dish-item').first().waitFor({ state: 'detached' });
    assert.match(await pick.locator('.hidden-line').innerText(), /^已隐藏 \d+ 道含过敏原/);

    // On-demand answers, every batch.
    await pick.getByRole('button', { name: '🤖 智能荐菜' }).click();
    const head = await pick.locator('.od-line').innerText();
    const [, batches, total] = /^第 1 \/ (\d+) 批 · 共 (\d+) 道匹配$/.exec(head.trim()).map(Number);
    const answered = [];
    for (let b = 0; b < batches; b++) {
      await pick.locator('.od-line', { hasText: `第 ${b + 1} / ${batches} 批` }).waitFor();
      answered.push(...(await pick.locator('.dish-item .dish-name').allInnerTexts()));
      await pick.getByRole('button', { name: '🔄 换一批' }).click();
    }
    assert.equal(answered.length, total);
    assert.deepEqual(answered.filter((n) => UNSAFE_NAMES.has(n)), [], 'no on-demand answer carries peanut or shrimp');
    await context.close();
  });
});

describe('the allergies on the profile', () => {
  it('are edited on the settings page, reached from the Meals page, and kept on the child profile', async () => {
    const { page, context } = await openPage('/recipe', { time: '2026-09-16T18:00:00+08:00', store: { ...NO_SAMPLES, mp_mine: MINE } });
    const line = card(page, 'pick').locator('.allergy-line');
    assert.match(await line.innerText(), /还没有记录孩子的过敏原/);
    await line.getByRole('button', { name: '去设置' }).click();
    await page.waitForURL(/\/pages\/settings\/index$/);
    const section = page.locator('[data-card=settings-profile] [data-allergies]');
    const chips = await section.locator('.al-chip').allInnerTexts();
    assert.deepEqual(chips, ['小麦', '虾', '蟹', '鱼', '贝类', '鸡蛋', '花生', '大豆', '牛奶', '坚果', '芝麻', '芒果']);
    await section.getByRole('button', { name: '花生', exact: true }).click();
    await section.getByRole('button', { name: '虾', exact: true }).click();
    const own = section.getByRole('textbox', { name: '其他过敏的食物' });
    await own.fill(' 猕猴桃，菠萝 ');
    await section.getByRole('button', { name: '添加' }).click();
    await section.getByRole('button', { name: '去掉 菠萝' }).click();
    await own.fill('、');
    await section.getByRole('button', { name: '添加' }).click();
    assert.equal(await section.getByRole('alert').innerText(), '请输入过敏的食物');
    assert.deepEqual((await readKind(page, 'profile')).allergies, ['花生', '虾', '猕猴桃']);
    assert.equal(await section.getByRole('button', { name: '花生', exact: true }).getAttribute('aria-pressed'), 'true');

    // Back on the Meals page the planner uses them.
    await page.goto(BASE + '/recipe');
    assert.match(await line.innerText(), /🚫 过敏原：花生、虾、猕猴桃/);
    // Taking every word off leaves the profile without the field, as before any was noted.
    await line.getByRole('button', { name: '修改' }).click();
    for (const w of ['花生', '虾']) await section.getByRole('button', { name: w, exact: true }).click();
    await section.getByRole('button', { name: '去掉 猕猴桃' }).click();
    await page.waitForFunction(() => !('allergies' in JSON.parse(JSON.parse(localStorage.getItem('mp_kind_profile')).data)));
    await context.close();
  });
});

describe('a menu planned on Sunday', () => {
  it('is this week\'s menu on Monday: on the page, the menu picture, the shopping list and through a backup', async () => {
    const { page, context } = await openPage('/recipe', { time: '2026-09-13T20:00:00+08:00', store: { ...NO_SAMPLES, mp_mine: MINE } });
    await recordCanvasText(context, page);
    const week = card(page, 'week');
    const shop = card(page, 'shopping');
    await card(page, 'pick').locator('.dish-item').first().waitFor();

    // Sunday evening: plan next week, and tick something bought for it.
    await week.getByRole('button', { name: '下一周 ▶' }).click();
    assert.equal(await week.locator('.range').innerText(), '第+1周 9月14日 ~ 9月20日');
    await page.getByRole('button', { name: '⚡ 一键生成整周' }).click();
    await expectToast(page, '已生成整周');
    const plan = (await readKind(page, 'recipe')).weeks['2026-09-14'];
    checkBreakfasts(plan, 'the planned week');
    const names = (ids) => ids.map((id) => byId.get(id).name);
    const line = shop.locator('.shop-line').first();
    const key = await line.getAttribute('data-key');
    await line.getByRole('checkbox').check();

    // Its backup file, exported on Sunday.
    await page.goto(BASE + '/pages/settings/index');
    const [download] = await Promise.all([page.waitForEvent('download'), page.locator('[data-card=settings-data]').getByRole('button', { name: '📤 导出', exact: true }).click()]);
    const sundayFile = readFileSync(await download.path(), 'utf8');
    assert.deepEqual(JSON.parse(sundayFile).recipe.weeks['2026-09-14'], plan);

    // Monday morning: the plan is this week's.
    await page.clock.setFixedTime(new Date('2026-09-14T07:30:00+08:00'));
    await page.goto(BASE + '/recipe');
    await week.locator('tbody tr').first().waitFor();
    // The page reopens one week on, as it was left; one step back is this week.
    assert.equal(await week.locator('.range').innerText(), '第+1周 9月21日 ~ 9月27日');
    await week.getByRole('button', { name: '◀ 上一周' }).click();
    assert.equal(await week.locator('.range').innerText(), '本周 9月14日 ~ 9月20日');
    assert.match(await week.locator('tr.today').innerText(), /周一 ·今天/);
    for (let d = 0; d < 7; d++) {
      const shown = await week.locator(`tr[data-day="${d}"] [data-meal=breakfast] .dish-name`).allInnerTexts();
      assert.deepEqual(shown, names(plan[d].breakfast), `day ${d}'s breakfast`);
    }
    const picture = await menuPictureText(page);
    for (const name of names(plan[0].dinner)) assert.ok(picture.includes(name), `the menu picture shows ${name}`);
    assert.match(await card(page, 'today').locator('[data-meal=breakfast]').innerText(), new RegExp(names(plan[0].breakfast)[0]));
    // The shopping list of this week still has Sunday's tick.
    await shop.locator(`.shop-line[data-key="${key}"]`).waitFor();
    assert.equal(await shop.locator(`.shop-line[data-key="${key}"]`).getByRole('checkbox').isChecked(), true);

    // Sunday's backup imported on Monday reads back exactly, and still holds this week's plan.
    await page.goto(BASE + '/pages/settings/index');
    const data = page.locator('[data-card=settings-data]');
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), data.getByRole('button', { name: '📥 导入', exact: true }).click()]);
    await chooser.setFiles({ name: 'sunday.json', mimeType: 'application/json', buffer: Buffer.from(sundayFile) });
    await page.getByRole('dialog').getByRole('button', { name: '确定', exact: true }).click();
    await expectToast(page, '✓ 导入成功，正在刷新');
    // The settings page reopens 800 ms later, before the toast has gone.
    await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
    const [again] = await Promise.all([page.waitForEvent('download'), data.getByRole('button', { name: '📤 导出', exact: true }).click()]);
    const mondayFile = JSON.parse(readFileSync(await again.path(), 'utf8'));
    assert.deepEqual(mondayFile.recipe, JSON.parse(sundayFile).recipe);
    await page.goto(BASE + '/recipe');
    await week.getByRole('button', { name: '◀ 上一周' }).click();
    assert.equal(await week.locator('.range').innerText(), '本周 9月14日 ~ 9月20日');
    assert.deepEqual(await week.locator('tr[data-day="0"] [data-meal=dinner] .dish-name').allInnerTexts(), names(plan[0].dinner));
    await context.close();
  });
});
