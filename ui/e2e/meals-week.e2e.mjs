// The week's shopping list and the week's nutrition on the Meals page, over the service's real catalogue.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BASE, closeBrowser, kindText, openPage, toastText } from './lib.mjs';

// A Wednesday: the week runs from Monday 3 August to Sunday 9 August 2026.
const WED = '2026-08-05T10:29:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };

after(closeBrowser);

const card = (page, name) => page.locator(`[data-card=${name}]`);

function plan(week, stage = '6-12') {
  return kindText({ health: [], stage, weeks: { 0: week }, weekOffset: 0, mealRatings: {} });
}

const EMPTY_DAY = { breakfast: [], dinner: [] };

// Dishes of the service's catalogue (service/data):
//  b020 番茄鸡蛋面  挂面 200克, 番茄 2个, 鸡蛋 2个, 小油菜 2棵, 葱 1根, 盐 少许, 食用油 10毫升
//  d001 番茄炒蛋    番茄 2个, 鸡蛋 3个, 葱 1根, 白糖 3克, 盐 1克, 食用油 15毫升
//  b021 青菜肉丝面  面条 250克, 猪里脊 100克, 小油菜 3棵, 生抽 5毫升, 姜 2片, 葱 1根, 淀粉 5克, 食用油 10毫升, 盐 少许
//  d020 豉汁蒸排骨  猪小排 400克, 豆豉 10克, 蒜 4瓣, 生抽 10毫升, 淀粉 10克, 白糖 3克, 食用油 10毫升
//       with its side dish d187 香葱拌嫩豆腐: 内酯豆腐 1盒, 小葱 3根, 生抽 10毫升, 香油 3毫升, 盐 1克
//  d031 清蒸鲈鱼 (Saturday), d011 红烧肉 (Monday, already past)
const SHOP_WEEK = {
  0: { breakfast: [], dinner: ['d011'] },
  1: EMPTY_DAY,
  2: { breakfast: ['b020'], dinner: ['d001'] },
  3: { breakfast: ['b021'], dinner: ['d020'] },
  4: EMPTY_DAY,
  5: { breakfast: [], dinner: ['d031'] },
  6: EMPTY_DAY,
};

// Wednesday and Thursday merged, in the catalogue's amounts for three. Aliases join their food's line:
// 小油菜 → 油菜, 小葱 → 葱, 挂面 → 面条, 猪小排 → 排骨, 内酯豆腐 → 嫩豆腐.
const WED_THU = [
  ['蔬果', '番茄', '4个'], // 2 + 2
  ['蔬果', '油菜', '5棵'], // 小油菜 2 + 3
  ['蔬果', '葱', '6根'], // 1 + 1 + 1 + 小葱 3
  ['蔬果', '姜', '2片'],
  ['蔬果', '蒜', '4瓣'],
  ['肉食', '猪里脊', '100克'],
  ['肉食', '排骨', '400克'],
  ['禽蛋', '鸡蛋', '5个'], // 2 + 3
  ['菌豆', '嫩豆腐', '1盒'],
  ['谷物', '面条', '450克'], // 挂面 200 + 面条 250
  ['调味', '盐', '2克 + 少许'], // 少许, 1克, 少许, 1克
  ['调味', '食用油', '45毫升'], // 10 + 15 + 10 + 10
  ['调味', '白糖', '6克'],
  ['调味', '生抽', '25毫升'], // 5 + 10 + 10
  ['调味', '淀粉', '15克'],
  ['调味', '豆豉', '10克'],
  ['调味', '香油', '3毫升'],
];

async function shoppingRows(shop) {
  return shop.locator('.shop-group').evaluateAll((groups) =>
    groups.flatMap((g) =>
      [...g.querySelectorAll('.shop-line')].map((li) => [
        g.querySelector('.group-title').textContent.trim(),
        li.querySelector('.s-name').textContent.trim(),
        li.querySelector('.s-amount')?.textContent.trim() ?? '',
      ]),
    ),
  );
}

async function toastIs(page, text) {
  assert.equal(await toastText(page), text);
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
}

describe('shopping list of the week', () => {
  it('merges two chosen days, keeps ticks over a reload, exports, prints and copies', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: { ...NO_SAMPLES, mp_kind_recipe: plan(SHOP_WEEK) } });
    await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: BASE });
    const shop = card(page, 'shopping');
    // The catalogue comes from the service; the list fills once it has arrived.
    await shop.locator('.shop-line', { hasText: '鲈鱼' }).waitFor();

    // Today (Wednesday) to Sunday are chosen at first: Saturday's fish is in, Monday's pork belly is not.
    const chosen = await shop.locator('.day-chip').evaluateAll((els) => els.filter((e) => e.getAttribute('aria-pressed') === 'true').map((e) => e.dataset.day));
    assert.deepEqual(chosen, ['2', '3', '4', '5', '6']);
    assert.equal(await shop.locator('.shop-line', { hasText: '五花肉' }).count(), 0);

    // Two days: Wednesday and Thursday.
    for (const d of ['4', '5', '6']) await shop.locator(`.day-chip[data-day="${d}"]`).click();
    await shop.locator('.shop-line', { hasText: '鲈鱼' }).waitFor({ state: 'detached' });
    assert.deepEqual(await shoppingRows(shop), WED_THU);
    assert.match(await shop.locator('.summary').innerText(), /^周三至周四（8月5日 ~ 8月6日） · 4 道菜 · 17 样/);
    assert.match(await shop.locator('.shop-line', { hasText: '面条' }).innerText(), /（含挂面）/);
    // At a tablet's width every name and amount stays on one line; the notes go below them.
    await page.setViewportSize({ width: 768, height: 900 });
    const wrapped = await shop.locator('.s-name, .s-amount').evaluateAll((els) =>
      els.filter((el) => el.getBoundingClientRect().height > parseFloat(getComputedStyle(el).fontSize) * 1.9).map((el) => el.textContent),
    );
    assert.deepEqual(wrapped, []);
    await page.setViewportSize({ width: 1280, height: 900 });

    // Four people: 5 eggs for three are 6.67, bought as 7; 450 g noodles are 600 g.
    const people = shop.locator('.in-people');
    await people.fill('4');
    await shop.locator('.shop-line', { hasText: '鸡蛋' }).locator('.s-amount', { hasText: '7个' }).waitFor();
    assert.equal(await shop.locator('.shop-line', { hasText: '面条' }).locator('.s-amount').innerText(), '600克');
    await people.fill('0');
    assert.equal(await shop.locator('.people-error').innerText(), '人数需为 1-20 的整数');
    // A refused number leaves the list as it was.
    assert.equal(await shop.locator('.shop-line', { hasText: '鸡蛋' }).locator('.s-amount').innerText(), '7个');
    // Leaving the field with a number that is not 1–20 puts back the number in use.
    for (const bad of ['999', 'abc', '-2']) {
      await people.fill(bad);
      await people.blur();
      await toastIs(page, '人数需为 1-20 的整数，仍按 4 人计');
      assert.equal(await people.inputValue(), '4');
      assert.equal(await shop.locator('.people-error').count(), 0);
    }
    await people.fill('3');
    await shop.locator('.people-error').waitFor({ state: 'detached' });

    // Ticking a line stores it under the week's Monday, beside the week's number of people.
    await shop.locator('.shop-line', { hasText: '鸡蛋' }).getByRole('checkbox').check();
    const stored = await page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('mp_shopping_ticks')).data));
    assert.deepEqual(Object.keys(stored), ['2026-08-03', 'people', 'lastPeople']);
    assert.deepEqual(stored.people, { '2026-08-03': 3 });
    assert.equal(stored['2026-08-03'].length, 1);
    assert.match(stored['2026-08-03'][0], /^ing:/);

    // The file: every line of the two days, bought marked, formula-safe quoted cells.
    const [download] = await Promise.all([page.waitForEvent('download'), shop.getByRole('button', { name: '📤 导出' }).click()]);
    assert.equal(download.suggestedFilename(), '购物清单_20260805.csv');
    const csv = readFileSync(await download.path(), 'utf8');
    const rows = csv.replace(/^\uFEFF/, '').split('\n');
    assert.equal(rows[0], '"分类","食材","数量","已买","用于"');
    assert.deepEqual(
      rows.slice(1).map((r) => r.split('","').slice(0, 4).map((c) => c.replace(/^"|"$/g, ''))),
      WED_THU.map(([g, n, a]) => [g, n, a, n === '鸡蛋' ? '是' : '']),
    );
    assert.match(rows.find((r) => r.includes('"生抽"')), /"青菜肉丝面、豉汁蒸排骨"$/);
    await toastIs(page, '已导出到下载目录');

    // Copy as text.
    await shop.getByRole('button', { name: '📋 复制' }).click();
    await toastIs(page, '已复制购物清单');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    const copiedLines = copied.split('\n');
    assert.equal(copiedLines[0], '购物清单 · 周三至周四 · 3 人');
    assert.equal(copiedLines[1], '【蔬果】');
    assert.ok(copiedLines.includes('· 番茄 4个'));
    assert.ok(copiedLines.includes('✓ 鸡蛋 5个（已买）'));
    assert.ok(copiedLines.includes('· 盐 2克 + 少许'));

    // Print: the sheet goes into the print area, and the print dialog is asked for once.
    await page.evaluate(() => {
      window.__prints = 0;
      window.print = () => {
        window.__prints++;
      };
    });
    await shop.getByRole('button', { name: '🖨️ 打印' }).click();
    assert.equal(await page.evaluate(() => window.__prints), 1);
    assert.equal(await page.evaluate(() => document.body.classList.contains('printing-module')), true);
    const area = page.locator('#print-module-area');
    const sheet = await area.evaluate((el) => ({
      groups: [...el.querySelectorAll('.sl-group-title')].map((h) => h.textContent),
      lines: [...el.querySelectorAll('.sl-line')].map((li) => li.textContent),
      meta: el.querySelector('.sl-meta').textContent,
      brand: el.querySelector('.pm-brand').textContent,
    }));
    assert.deepEqual(sheet.groups, ['蔬果', '肉食', '禽蛋', '菌豆', '谷物', '调味']);
    assert.deepEqual(sheet.lines, WED_THU.map(([, n, a]) => `${n === '鸡蛋' ? '☑' : '☐'}${n} ${a}`));
    assert.equal(sheet.meta, '周三至周四（8月5日 ~ 8月6日） · 3 人 · 4 道菜 · 17 样');
    assert.equal(sheet.brand, 'Lumora');

    // A store that refuses the write keeps the line unticked and says so.
    await page.evaluate(() => {
      const setItem = Storage.prototype.setItem;
      window.__restoreStore = () => (Storage.prototype.setItem = setItem);
      Storage.prototype.setItem = function (key, value) {
        if (key === 'mp_shopping_ticks') throw new DOMException('The quota has been exceeded.', 'QuotaExceededError');
        return setItem.call(this, key, value);
      };
    });
    const tomato = shop.locator('.shop-line', { hasText: '番茄' }).getByRole('checkbox');
    await tomato.click();
    assert.match(await toastText(page), /^保存失败：/);
    assert.equal(await tomato.isChecked(), false);
    await page.evaluate(() => window.__restoreStore());

    // After a reload the days start again from today; the tick and the number of people are still there.
    await people.fill('5');
    await page.waitForFunction(() => JSON.parse(JSON.parse(localStorage.getItem('mp_shopping_ticks')).data).people['2026-08-03'] === 5);
    await page.reload();
    await shop.locator('.shop-line', { hasText: '鲈鱼' }).waitFor();
    assert.equal(await shop.locator('.shop-line', { hasText: '鸡蛋' }).getByRole('checkbox').isChecked(), true);
    assert.equal(await people.inputValue(), '5');
    assert.equal(await shop.locator('.shop-line.done').count(), 1);
    await context.close();
  });

  it('prints a generated full week on one A4 page', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: NO_SAMPLES });
    await card(page, 'pick').locator('.dish-item').first().waitFor();
    await page.getByRole('button', { name: '⚡ 一键生成整周' }).click();
    await toastIs(page, '已生成整周');
    const shop = card(page, 'shopping');
    await shop.getByRole('button', { name: '整周' }).click();
    assert.match(await shop.locator('.summary').innerText(), /^周一至周日（8月3日 ~ 8月9日） · 3\d 道菜 · \d+ 样/);
    await page.evaluate(() => {
      window.print = () => {};
    });
    await shop.getByRole('button', { name: '🖨️ 打印' }).click();
    const lineCount = await page.locator('#print-module-area .sl-line').count();
    assert.ok(lineCount > 50, `a full week lists ${lineCount} foods`);
    const pdf = await page.pdf({ format: 'A4' });
    const pages = pdf.toString('latin1').match(/\/Type\s*\/Page(?!s)/g) ?? [];
    assert.equal(pages.length, 1, `the sheet of ${lineCount} lines took ${pages.length} pages`);
    await context.close();
  });

  it('says so when the chosen days hold no dishes', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: { ...NO_SAMPLES, mp_kind_recipe: plan({ 0: { breakfast: [], dinner: ['d011'] } }) } });
    const shop = card(page, 'shopping');
    await card(page, 'pick').locator('.dish-item').first().waitFor();
    assert.match(await shop.innerText(), /所选日子还没有安排菜/);
    await shop.getByRole('button', { name: '📤 导出' }).click();
    await toastIs(page, '清单是空的，先选好日子和菜');
    await context.close();
  });
});

// Thursday: b001 小米南瓜粥 (小米 80克, 南瓜 200克, 清水) and d130 莲藕排骨汤 (猪排骨 500克, 粉藕 1节, 姜 3片,
// 红枣 4颗, 盐 3克). Friday: b016 牛奶燕麦粥 (燕麦 60克, 牛奶 500毫升, 香蕉 1根, 蓝莓 30克) and d144 绿豆南瓜汤
// (绿豆 60克, 南瓜 300克, 冰糖 10克, 清水). A child of stage 6-12 eats 1/4 of each dish.
const NUTRI_WEEK = {
  0: EMPTY_DAY,
  1: EMPTY_DAY,
  2: EMPTY_DAY,
  3: { breakfast: ['b001'], dinner: ['d130'] },
  4: { breakfast: ['b016'], dinner: ['d144'] },
  5: EMPTY_DAY,
  6: EMPTY_DAY,
};
// A girl of 7 (born 1 July 2019): 1550 kcal, 40 g protein, 800 mg calcium, 12 mg iron a day; the two
// meals' 60 % share is 930 kcal, 24 g, 480 mg, 7.2 mg.
const GIRL = { name: '朵朵', gender: '女', birthday: '2019-07-01' };

async function bars(nutri) {
  return nutri.locator('.bar-row').evaluateAll((rows) =>
    rows.map((r) => [r.dataset.bar, r.dataset.tone, r.querySelector('.bar-value').textContent.trim(), r.querySelector('.bar-pct').textContent.trim()]),
  );
}

describe('nutrition of the week', () => {
  it('sets each day and the week against the two meals’ share of a 7-year-old girl’s needs', async () => {
    const { page, context } = await openPage('/recipe', {
      time: WED,
      store: { ...NO_SAMPLES, mp_kind_recipe: plan(NUTRI_WEEK), mp_kind_profile: kindText(GIRL) },
    });
    const nutri = card(page, 'nutrition');
    assert.match(await nutri.locator('.meals-note').innerText(), /午餐和加餐不在其中.*早餐 25–30% \+ 正餐 30–35%，按中值共 60% 计/);
    assert.match(await nutri.innerText(), /7 岁女孩，身体活动水平中等（PAL II）每日需要：能量 1550 kcal · 蛋白质 40 g · 钙 800 mg · 铁 12 mg/);
    assert.match(await nutri.innerText(), /6-12 岁阶段按每道菜的 1\/4 计/);

    // Friday, per whole dish: 牛奶 500 g 325 kcal, 16.5 g, 535 mg, 1.5 mg; 香蕉 100 g 93, 1.4, 7, 0.4;
    // 绿豆 60 g 197.4, 12.96, 48.6, 3.9; 南瓜 300 g 69, 2.1, 48, 1.2. A quarter of the breakfast:
    // 104.5 kcal; of the dinner 66.6 kcal → 171.1 kcal of 930 (18 %); protein 8.24 g of 24 (34 %);
    // calcium 159.65 mg of 480 (33 %); iron 1.75 mg of 7.2 (24 %).
    await nutri.locator('[data-tab="4"]').click();
    await nutri.locator('[data-bar=kcal] .bar-value', { hasText: '171 / 930 kcal' }).waitFor();
    assert.deepEqual(await bars(nutri), [
      ['kcal', 'off', '171 / 930 kcal', '18%'],
      ['p', 'off', '8.2 / 24 g', '34%'],
      ['ca', 'off', '160 / 480 mg', '33%'],
      ['fe', 'off', await nutri.locator('[data-bar=fe] .bar-value').innerText(), '24%'],
    ]);
    assert.equal(await nutri.locator('[data-bar=kcal] .bar-meals').innerText(), '早餐 105 · 正餐 67');
    assert.equal(
      await nutri.locator('[data-bar=kcal] .fill.dinner').evaluate((e) => getComputedStyle(e).backgroundColor),
      'rgb(245, 158, 11)',
    );
    // Foods the nutrient catalogue does not hold are named, not guessed; water is not listed.
    assert.equal(await nutri.locator('.u-row[data-reason="no-data"]').innerText(), '没有营养数据：燕麦（60克）、蓝莓（30克）、冰糖（10克）');
    assert.doesNotMatch(await nutri.locator('.uncounted').innerText(), /清水/);

    // Thursday's protein: 猪排骨 500 g 84 g + 藕 220 g 2.64 + 姜 9 g 0.117 + 红枣 32 g 1.024 + 小米 80 g 7.2 +
    // 南瓜 200 g 1.4 = 96.381 g, a quarter 24.1 g of 24: on target, green.
    await nutri.locator('[data-tab="3"]').click();
    const protein = nutri.locator('[data-bar=p]');
    await protein.locator('.bar-value', { hasText: '24.1 / 24 g' }).waitFor();
    assert.equal(await protein.getAttribute('data-tone'), 'ok');
    assert.equal(await protein.locator('.bar-pct').innerText(), '100%');
    assert.equal(await protein.locator('.fill.dinner').evaluate((e) => getComputedStyle(e).backgroundColor), 'rgb(16, 185, 129)');
    assert.equal(await nutri.locator('.u-row[data-reason="no-data"]').innerText(), '没有营养数据：盐（3克）');

    // The week: the average of the two planned days. Energy: Thursday 2005.66 / 4 = 501.415, Friday 171.1
    // → 336.26 kcal (36 %).
    await nutri.locator('[data-tab="week"]').click();
    assert.match(await nutri.locator('.scope').innerText(), /按已排菜的 2 天平均/);
    assert.equal(await nutri.locator('[data-bar=kcal] .bar-value').innerText(), '336 / 930 kcal');
    assert.equal(await nutri.locator('[data-bar=kcal] .bar-pct').innerText(), '36%');
    await nutri.locator('[data-tab="0"]').click();
    assert.match(await nutri.innerText(), /这天还没有安排菜/);
    await context.close();
  });

  it('asks for the birthday and gender instead of guessing the needs', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: { ...NO_SAMPLES, mp_kind_recipe: plan(NUTRI_WEEK) } });
    const nutri = card(page, 'nutrition');
    await nutri.locator('[data-tab="4"]').click();
    assert.equal(await nutri.locator('.need-missing').innerText(), '在个人档案中填写孩子的生日和性别后，才能对照每日需要量');
    assert.equal(await nutri.locator('.bar-row').count(), 0);
    // The figures still show, without a comparison.
    await nutri.locator('[data-figure=kcal]', { hasText: '能量 171 kcal' }).waitFor();
    await context.close();
  });
});
