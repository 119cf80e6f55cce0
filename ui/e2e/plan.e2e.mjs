// The plans page as a person uses it: progress tiles, today's entries, the log lists, finishing and undoing,
// the CSV export read back from the browser's download, and clearing.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { closeBrowser, kindText, openPage, readKind, toastText } from './lib.mjs';

const WED = '2026-08-05T10:00:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };

const BOOKS = [
  { id: 'b1', name: '西游记', mode: 'pages', daily: 20, total: 200, startDate: '2026-08-01' },
  { id: 'b2', name: '三国演义"青少版"', mode: 'chapters', total: 120, startDate: '' },
  { id: 'b3', name: '小王子', mode: 'pages', total: -100, startDate: '2026-07-01', finishDate: '2026-07-20' },
];
// Two entries share a date; one belongs to a book that was deleted.
const READING_LOGS = [
  { bookId: 'b1', date: '2026-08-03', amount: 120 },
  { bookId: 'b2', date: '2026-08-04', amount: 10 },
  { bookId: 'b2', date: '2026-08-04', amount: 20 },
  { bookId: 'gone', date: '2026-08-02', amount: 5 },
];
const PLANS = [
  { id: 'p1', name: '跳绳', unit: '个', daily: 100, total: 1000, startDate: '' },
  { id: 'p2', name: '钢琴', unit: '', total: 30, startDate: '' },
];

const STORE = {
  ...NO_SAMPLES,
  mp_kind_readingPlans: kindText(BOOKS),
  mp_kind_reading: kindText(READING_LOGS),
  mp_kind_plans: kindText(PLANS),
};

const card = (page, key) => page.locator(`[data-card="${key}"]`);
const rowsOf = (page, key) => card(page, key).locator('.log-row').allInnerTexts();
const flat = (texts) => texts.map((t) => t.replace(/\s+/g, ' ').trim());
const storedText = (page, kind) => page.evaluate((k) => localStorage.getItem('mp_kind_' + k), kind);

// A toast read right after another one with the same words could be the old one: wait for it to go.
async function nextToast(page) {
  const text = await toastText(page);
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
  return text;
}

after(closeBrowser);

describe('Plans page', () => {
  it('shows running and finished books, refuses bad amounts and finishes a book at once', async () => {
    const { page, context } = await openPage('/pages/plan/index', { time: WED, store: STORE });
    const reading = card(page, 'reading');
    await reading.waitFor();
    assert.equal(await page.title(), '计划 - Lumora');

    const tile = reading.locator('.tile[data-plan=b1]');
    assert.equal((await tile.locator('.tile-meta').innerText()).trim(), '120 / 200 页（60%）');
    assert.equal((await tile.locator('.tile-line').innerText()).trim(), '每日目标 20页 · 总目标 200页');
    assert.equal(await tile.getByRole('progressbar').getAttribute('aria-valuenow'), '60');
    assert.match(await reading.locator('.tile[data-plan=b2] .tile-line').innerText(), /^每日目标 -章回 · 总目标 120章回$/);
    assert.equal((await reading.locator('.picker-btn').innerText()).replace('▾', '').trim(), '西游记');
    assert.equal((await reading.locator('.hint').innerText()).trim(), '计量单位：页 · 每日目标 20页 · 总目标 200页');
    assert.deepEqual(flat(await rowsOf(page, 'reading')), [
      '08-04 三国演义"青少版" +10章回 ✕',
      '08-04 三国演义"青少版" +20章回 ✕',
      '08-03 西游记 +120页 ✕',
      '08-02 未知书(gone) +5 ✕',
    ]);
    const done = card(page, 'reading-done');
    assert.equal((await done.locator('.tag').innerText()).trim(), '1 本');
    assert.equal(flat(await done.locator('.done-item').allInnerTexts())[0], '🎉 小王子 ↩ 撤标 起：2026-07-01 止：2026-07-20 耗时：20 天');

    // Refused amounts leave the stored logs exactly as they were.
    const before = await storedText(page, 'reading');
    const amount = reading.getByPlaceholder('进度');
    for (const bad of ['0', '100000', '', '页']) {
      await amount.fill(bad);
      await reading.getByRole('button', { name: '＋ 记录' }).click();
      assert.equal(await nextToast(page), '进度需为 1-99999 的数字', `amount ${JSON.stringify(bad)}`);
      assert.equal(await storedText(page, 'reading'), before, `amount ${JSON.stringify(bad)}`);
    }

    // The step buttons stay within 1..99999.
    await amount.fill('99999');
    await reading.getByRole('button', { name: '进度加一' }).click();
    assert.equal(await amount.inputValue(), '99999');
    await amount.fill('');
    await reading.getByRole('button', { name: '进度减一' }).click();
    assert.equal(await amount.inputValue(), '1');

    // Choosing the second book, then the first again; leading digits count: "80页" is 80.
    await reading.locator('.picker-btn').click();
    await reading.getByRole('option', { name: /三国演义/ }).click();
    assert.match(await reading.locator('.hint').innerText(), /章回/);
    await reading.locator('.picker-btn').click();
    assert.equal(await reading.getByRole('option', { name: /三国演义/ }).getAttribute('aria-selected'), 'true');
    await reading.getByRole('option', { name: '西游记' }).click();
    await reading.locator('input[type=date]').fill('2026-08-04');
    await amount.fill('80页');
    await reading.getByRole('button', { name: '＋ 记录' }).click();

    // Reaching the target moves the book to the finished card at once, dated by that last log.
    await done.locator('.done-item[data-plan=b1]').waitFor();
    assert.equal(flat(await done.locator('.done-item[data-plan=b1]').allInnerTexts())[0], '🎉 西游记 ↩ 撤标 起：2026-08-01 止：2026-08-04 耗时：4 天');
    assert.equal((await done.locator('.tag').innerText()).trim(), '2 本');
    assert.equal(await reading.locator('.tile[data-plan=b1]').count(), 0);
    // The picker falls back to the first running book; the inputs are ready for the next entry.
    assert.equal((await reading.locator('.picker-btn').innerText()).replace('▾', '').trim(), '三国演义"青少版"');
    assert.equal(await amount.inputValue(), '');
    assert.equal(await reading.locator('input[type=date]').inputValue(), '2026-08-05');
    assert.deepEqual((await readKind(page, 'reading')).at(-1), { bookId: 'b1', date: '2026-08-04', amount: 80 });
    assert.deepEqual((await readKind(page, 'readingPlans'))[0], { ...BOOKS[0], total: -200, finishDate: '2026-08-04' });
    await context.close();
  });

  it('"✕" deletes the row clicked, also among entries of one date; finishing and undoing by hand', async () => {
    const { page, context } = await openPage('/plan', { time: WED, store: STORE });
    const reading = card(page, 'reading');
    await reading.locator('.log-row').nth(1).getByRole('button', { name: /删除/ }).click();
    assert.deepEqual(flat(await rowsOf(page, 'reading')), [
      '08-04 三国演义"青少版" +10章回 ✕',
      '08-03 西游记 +120页 ✕',
      '08-02 未知书(gone) +5 ✕',
    ]);
    assert.deepEqual((await readKind(page, 'reading')).map((l) => l.amount), [120, 10, 5]);

    // Finished by hand today, its percentage as it was.
    await reading.locator('.tile[data-plan=b2]').getByRole('button', { name: '✅ 标读完' }).click();
    const done = card(page, 'reading-done');
    assert.match(await done.locator('.done-item[data-plan=b2]').innerText(), /止：2026-08-05/);
    assert.deepEqual((await readKind(page, 'readingPlans'))[1], { ...BOOKS[1], finishDate: '2026-08-05' });

    // Undo brings a book without logs back to running with its target positive again.
    await done.locator('.done-item[data-plan=b3]').getByRole('button', { name: '↩ 撤标' }).click();
    assert.equal((await reading.locator('.tile[data-plan=b3] .tile-meta').innerText()).trim(), '0 / 100 页（0%）');
    assert.deepEqual((await readKind(page, 'readingPlans'))[2], { ...BOOKS[2], total: 100, finishDate: '' });
    assert.equal((await done.locator('.tag').innerText()).trim(), '1 本');
    await context.close();
  });

  it('exports the reading log as the exact CSV file, newest first', async () => {
    const { page, context } = await openPage('/plan', { time: WED, store: STORE });
    const reading = card(page, 'reading');
    await reading.waitFor();
    // What the page hands to the browser: the blob's type is not visible on the download itself.
    await page.evaluate(() => {
      const create = URL.createObjectURL.bind(URL);
      URL.createObjectURL = (blob) => {
        window.__blobTypes = [...(window.__blobTypes ?? []), blob.type];
        return create(blob);
      };
    });
    const [download] = await Promise.all([page.waitForEvent('download'), reading.getByRole('button', { name: '📤 导出' }).click()]);
    assert.equal(download.suggestedFilename(), '阅读记录_20260805.csv');
    const bytes = await readFile(await download.path());
    const expected =
      '\uFEFF"日期","书名","计量","当日进度"\n' +
      '"2026-08-04","三国演义""青少版""","章回","10"\n' +
      '"2026-08-04","三国演义""青少版""","章回","20"\n' +
      '"2026-08-03","西游记","页","120"\n' +
      '"2026-08-02","未知书(gone)","","5"';
    assert.deepEqual(bytes, Buffer.from(expected, 'utf8'));
    assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
    assert.deepEqual(await page.evaluate(() => window.__blobTypes), ['text/csv;charset=utf-8']);
    assert.equal(await toastText(page), '已导出到下载目录');
    await context.close();
  });

  it('universal plans: the unit-less hint, step buttons, export and clearing with its confirmation', async () => {
    const { page, context } = await openPage('/plan', { time: WED, store: STORE });
    const plans = card(page, 'plan');
    await plans.waitFor();
    assert.equal((await plans.locator('.card-title').innerText()).trim(), '🧩 万能计划');

    // Nothing to export or clear yet; nothing is written.
    await plans.getByRole('button', { name: '📤 导出' }).click();
    assert.equal(await nextToast(page), '没有记录可导出');
    await plans.getByRole('button', { name: '🗑️ 清空' }).click();
    assert.equal(await nextToast(page), '没有记录可清空');
    assert.equal(await storedText(page, 'planLogs'), null);

    // A press outside the open list closes it.
    await plans.locator('.picker-btn').click();
    await plans.getByRole('listbox').waitFor();
    await page.locator('.card-title').first().click();
    await plans.getByRole('listbox').waitFor({ state: 'detached' });

    await plans.locator('.picker-btn').click();
    await plans.getByRole('option', { name: '钢琴' }).click();
    assert.equal((await plans.locator('.hint').innerText()).trim(), '计量单位：（未设单位） · 每日目标 - · 总量 30');
    await plans.getByRole('button', { name: '进度加一' }).click();
    await plans.getByRole('button', { name: '进度加一' }).click();
    await plans.getByRole('button', { name: '＋ 记录' }).click();
    await plans.locator('.log-row').first().waitFor();
    assert.deepEqual(flat(await rowsOf(page, 'plan')), ['08-05 钢琴 +2 ✕']);
    assert.equal((await plans.locator('.tile[data-plan=p2] .tile-meta').innerText()).trim(), '2 / 30 （7%）');
    assert.deepEqual(await readKind(page, 'planLogs'), [{ planId: 'p2', date: '2026-08-05', amount: 2 }]);

    const [download] = await Promise.all([page.waitForEvent('download'), plans.getByRole('button', { name: '📤 导出' }).click()]);
    assert.equal(download.suggestedFilename(), '万能计划记录_20260805.csv');
    assert.deepEqual(await readFile(await download.path()), Buffer.from('\uFEFF"日期","计划名","计量","当日进度"\n"2026-08-05","钢琴","","2"', 'utf8'));
    await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });

    // Clearing asks first; cancel keeps the logs, confirming empties them and leaves the plans alone.
    const plansBefore = await storedText(page, 'plans');
    await plans.getByRole('button', { name: '🗑️ 清空' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal((await dialog.locator('.dialog-title').innerText()).trim(), '清空计划记录');
    assert.equal((await dialog.locator('.dialog-text').innerText()).trim(), '确定清空全部万能计划进度记录？（计划定义不变，仅清空每日记录）');
    await page.getByRole('button', { name: '取消' }).click();
    assert.equal((await readKind(page, 'planLogs')).length, 1);
    await plans.getByRole('button', { name: '🗑️ 清空' }).click();
    await page.getByRole('button', { name: '确定' }).click();
    await plans.getByText('暂无记录').waitFor();
    assert.deepEqual(await readKind(page, 'planLogs'), []);
    assert.equal(await storedText(page, 'plans'), plansBefore);
    await context.close();
  });

  it('the reading clear dialog has its own words', async () => {
    const { page, context } = await openPage('/plan', { time: WED, store: STORE });
    await card(page, 'reading').getByRole('button', { name: '🗑️ 清空' }).click();
    const dialog = page.getByRole('dialog');
    assert.equal((await dialog.locator('.dialog-title').innerText()).trim(), '清空阅读记录');
    assert.equal((await dialog.locator('.dialog-text').innerText()).trim(), '确定清空全部阅读进度记录？（阅读计划不变，仅清空每日记录）');
    await page.getByRole('button', { name: '确定' }).click();
    await card(page, 'reading').getByText('暂无记录').waitFor();
    assert.deepEqual(await readKind(page, 'reading'), []);
    assert.equal((await readKind(page, 'readingPlans')).length, 3);
    await context.close();
  });

  it('each showing tells the header to redraw: a profile changed meanwhile shows when coming back', async () => {
    const profile = (startDate) => kindText({ name: '朵朵', startDate });
    const { page, context } = await openPage('/plan', { time: WED, store: { ...STORE, mp_kind_profile: profile('2026-08-01') } });
    const header = page.locator('.ui-shell .app-header');
    await card(page, 'reading').waitFor();
    assert.match(await header.textContent(), /已记录 5 天/);
    await page.locator('.tm-entry').first().click();
    await page.waitForURL(/\/pages\/timeline\/index$/);
    // Changed after the page on top was shown, so only the plans page coming back can make it appear.
    await page.evaluate((text) => localStorage.setItem('mp_kind_profile', text), profile('2026-07-27'));
    await page.goBack();
    await page.waitForURL(/\/plan$/);
    const redrawn = await page
      .waitForFunction(() => /已记录 10 天/.test(document.querySelector('.ui-shell .app-header')?.textContent ?? ''), null, { timeout: 5000 })
      .then(() => true, () => false);
    assert.ok(redrawn, `the header still reads: ${await header.textContent()}`);
    await context.close();
  });

  it('without plans, recording points to the settings page and writes nothing', async () => {
    const { page, context } = await openPage('/plan', { time: WED, store: NO_SAMPLES });
    for (const [key, picker, message] of [
      ['reading', '选择书名', '请先在设置页添加阅读计划'],
      ['plan', '选择计划', '请先在设置页添加万能计划'],
    ]) {
      const c = card(page, key);
      assert.equal((await c.locator('.picker-btn').innerText()).replace('▾', '').trim(), picker);
      await c.getByPlaceholder('进度').fill('5');
      await c.getByRole('button', { name: '＋ 记录' }).click();
      assert.equal(await nextToast(page), message);
      assert.equal(await c.locator('.hint').count(), 0);
    }
    assert.equal(await storedText(page, 'reading'), null);
    assert.equal(await storedText(page, 'planLogs'), null);
    await card(page, 'reading').getByRole('button', { name: '去设置 ›' }).click();
    await page.waitForURL(/\/pages\/settings\/index$/);
    await context.close();
  });
});
