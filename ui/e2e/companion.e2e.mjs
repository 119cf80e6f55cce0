// The companion page as a parent uses it. The page clock is installed and paused, so the focus timer moves
// only when a test runs the clock: no real waiting, and every second is accounted for.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { BASE, closeBrowser, kindText, openPage, readKind } from './lib.mjs';

after(closeBrowser);

const T = '2026-08-05T19:00:00+08:00';
// The clock stops here once the page is up; runs started by a click begin at 19:00:10.
const START = Date.parse(T) + 10_000;
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const SEC = 1000;
const MIN = 60 * SEC;

// The clock is stopped on a plain picture of the same origin (which also takes the stored records), before
// the interface runs: a stored run must not tick in real time before the test takes over.
async function openCompanion(opts = {}) {
  const r = await openPage('/icons/icon.svg', { time: T, ...opts, store: { ...NO_SAMPLES, ...(opts.store ?? {}) } });
  await r.page.clock.install({ time: T });
  await r.page.clock.pauseAt(START);
  await r.page.goto(BASE + '/companion');
  await r.page.locator('[data-card=companion-timer]').waitFor();
  return r;
}

const esc = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** Waits for a toast with exactly this text (a newer toast replaces an older one). */
async function toastIs(page, text) {
  await page.locator('.toast', { hasText: new RegExp(`^\\s*${esc(text)}\\s*$`) }).waitFor({ timeout: 5000 });
}

const timer = (page) => page.getByTestId('timer').innerText();
const mode = (page) => page.getByTestId('mode-line').innerText();
const button = (page, name) => page.getByRole('button', { name, exact: true });
const dialogButton = (page, name) => page.getByRole('dialog').getByRole('button', { name, exact: true });
const lines = async (page, testId) => (await page.getByTestId(testId).locator('li').allInnerTexts()).map((s) => s.trim());
const planRows = async (page) => (await page.getByTestId('plan-list').locator('li > span').allInnerTexts()).map((s) => s.trim());

/** Width and height of a PNG from its bytes, after checking its signature. */
function pngSize(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  return [buf.readUInt32BE(16), buf.readUInt32BE(20)];
}

async function addSubject(page, subject, count) {
  if (subject) {
    await page.getByTestId('subject-picker').click();
    await page.getByRole('option', { name: subject, exact: true }).click();
  }
  await page.getByLabel('番茄数').fill(String(count));
  await button(page, '添加').click();
}

const PLAN = [{ subject: '数学', count: 2, done: 0 }, { subject: '英语', count: 1, done: 0 }];
function runningRecord(cursor, extra = {}) {
  return {
    role: '妈妈', icon: '👩', name: '妈妈', plan: PLAN, start: START - 30 * MIN, end: null, score: null, distract: 0,
    note: '', notes: [], focusRefs: [], cursor, ...extra,
  };
}

describe('Companion page', () => {
  it('runs a whole plan: a break after every tomato but the last, also across subjects, then the day record', async () => {
    const { page, context } = await openCompanion();
    assert.equal(await page.title(), '学伴 - Lumora');
    assert.equal(await page.locator('[data-card=companion-record]').count(), 0);
    assert.equal(await timer(page), '25:00');
    assert.equal(await mode(page), '🧸 添加科目后点「开始」，和学伴一起专注');
    assert.deepEqual(
      (await page.locator('[data-card=companion-tips] li').allInnerTexts()).map((s) => s.trim()),
      ['• 专注25分钟，休息5分钟，循环进行', '• 把手机/平板放远一点', '• 休息时起来动一动、喝口水、看看远处', '• 一天完成 4 个番茄就非常棒啦！'],
    );

    await page.locator('[data-role="妈妈"]').click();
    assert.equal(await page.getByTestId('current-companion').innerText(), '当前学伴：👩 妈妈');
    assert.equal(await page.locator('[data-role="妈妈"]').getAttribute('aria-pressed'), 'true');
    await page.getByLabel('番茄数').fill('1');
    await button(page, '增加').click();
    await button(page, '添加').click();
    await addSubject(page, '英语', 1);
    assert.deepEqual(await planRows(page), ['· 数学 × 2 🍅', '· 英语 × 1 🍅']);
    assert.equal(await page.getByTestId('plan-total').innerText(), '共 3 🍅（75 分钟）');

    await button(page, '开始').click();
    assert.equal(await page.getByTestId('state-line').innerText(), '开始时间：2026-08-05 19:00');
    assert.equal(await timer(page), '25:00');
    assert.equal(await mode(page), '📚 专注中 · 数学（第 1 个番茄）');
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '24:59');
    assert.equal((await readKind(page, 'companion')).cursor.remain, 1499);

    // Distractions count down no further than 0.
    await button(page, '分心 -1').click();
    await toastIs(page, '分心 -1（共 0 次）');
    await button(page, '分心 +1').click();
    await toastIs(page, '分心 +1（共 1 次）');
    assert.deepEqual(await lines(page, 'progress'), ['▶️ 数学 0/2', '⬜ 英语 0/1']);

    // Seen phase by phase: study, break, study, break (into the next subject), study, end.
    await page.clock.runFor(1498 * SEC);
    assert.equal(await timer(page), '00:01');
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '05:00');
    assert.equal(await mode(page), '🧸 休息中（5 分钟）');
    assert.deepEqual(await lines(page, 'progress'), ['▶️ 数学 1/2', '⬜ 英语 0/1']);
    await page.clock.runFor(5 * MIN);
    assert.equal(await mode(page), '📚 专注中 · 数学（第 2 个番茄）');
    assert.equal(await timer(page), '25:00');
    await page.clock.runFor(25 * MIN);
    assert.equal(await mode(page), '🧸 休息中（5 分钟）');
    assert.deepEqual(await lines(page, 'progress'), ['▶️ 数学 2/2', '⬜ 英语 0/1']);
    await page.clock.runFor(5 * MIN);
    assert.equal(await mode(page), '📚 专注中 · 英语（第 1 个番茄）');
    assert.deepEqual(await lines(page, 'progress'), ['✅ 数学 2/2', '▶️ 英语 0/1']);
    await page.clock.runFor(25 * MIN - SEC);
    assert.equal(await timer(page), '00:01');
    await page.clock.runFor(SEC);

    // The plan is finished: the run ended by itself, 85 minutes after it started.
    assert.equal(await timer(page), '25:00');
    assert.equal(await page.getByTestId('state-line').innerText(), '上一次：2026-08-05 19:00');
    assert.deepEqual(await lines(page, 'record-lines'), [
      '🤝 学伴：👩 妈妈',
      '📅 日期：2026-08-05',
      '🕒 开始：19:00\u3000结束：20:25',
      '🍅 番茄：3 个（75 分钟）',
      '📝 学科：数学 2、英语 1',
      '💫 分心：1 次',
      '⭐ 评分：★★★★☆ 4/5',
      '🔥 学伴连续打卡 1 天 · 本周 3 🍅 · 本月 3 🍅',
    ]);
    const history = await readKind(page, 'companionHistory');
    assert.deepEqual(history, [{
      date: Date.parse('2026-08-05T00:00:00+08:00'), start: START, end: START + 85 * MIN, total: 3, distract: 1, score: 4, name: '妈妈', note: '',
    }]);

    // In a browser the card downloads as a PNG of 600 × 400.
    const [download] = await Promise.all([page.waitForEvent('download'), button(page, '一键分享').click()]);
    assert.equal(download.suggestedFilename(), 'Lumora分享卡.png');
    assert.deepEqual(pngSize(readFileSync(await download.path())), [600, 400]);
    await page.locator('.toast', { hasText: /^\s*分享成功/ }).waitFor();
    await context.close();
  });

  it('pause holds the time, continue goes on, reset restarts the tomato', async () => {
    const { page, context } = await openCompanion({ store: { mp_kind_companion: kindText(runningRecord({ pi: 0, fi: 0, phase: 'study', remain: 1500 })) } });
    await page.clock.runFor(10 * SEC);
    assert.equal(await timer(page), '24:50');
    await button(page, '⏸️ 暂停').click();
    await page.clock.runFor(MIN);
    assert.equal(await timer(page), '24:50');
    assert.equal((await readKind(page, 'companion')).cursor.remain, 1490);
    await button(page, '▶️ 继续').click();
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '24:49');

    await button(page, '⏸️ 暂停').click();
    await button(page, '↩️ 重置').click();
    await toastIs(page, '已重置当前番茄计时');
    assert.equal(await timer(page), '25:00');
    assert.equal((await readKind(page, 'companion')).cursor.remain, 1500);
    // Reset also ends the pause.
    assert.equal(await button(page, '⏸️ 暂停').count(), 1);
    await page.clock.runFor(2 * SEC);
    assert.equal(await timer(page), '24:58');

    // A break resets to five minutes; the stars set the day's score.
    await page.evaluate((text) => localStorage.setItem('mp_kind_companion', text),
      kindText(runningRecord({ pi: 0, fi: 0, phase: 'break', remain: 100 })));
    await page.reload();
    await button(page, '↩️ 重置').click();
    assert.equal(await timer(page), '05:00');
    await page.getByRole('button', { name: '2 星' }).click();
    assert.equal(await page.locator('.star.on').count(), 2);
    assert.equal((await readKind(page, 'companion')).score, 2);
    await context.close();
  });

  it('keeps ticking under a page opened on top; the bottom navigation stops it without counting the time away', async () => {
    const { page, context } = await openCompanion({ store: { mp_kind_companion: kindText(runningRecord({ pi: 0, fi: 0, phase: 'study', remain: 1500 })) } });
    await page.clock.runFor(5 * SEC);
    assert.equal(await timer(page), '24:55');

    await page.locator('.tm-entry').first().click();
    await page.waitForURL(/\/pages\/timeline\/index$/);
    await page.clock.runFor(MIN);
    assert.equal((await readKind(page, 'companion')).cursor.remain, 1435);
    await page.goBack();
    await page.waitForURL(/\/companion$/);
    assert.equal(await timer(page), '23:55');

    await page.locator('[data-nav-key=today]').click();
    await page.waitForURL(/\/pages\/today\/index$/);
    await page.clock.runFor(2 * MIN);
    assert.equal((await readKind(page, 'companion')).cursor.remain, 1435);
    await page.locator('[data-nav-key=companion]').click();
    await page.waitForURL(/\/pages\/companion\/index$/);
    await page.getByTestId('running-block').waitFor();
    assert.equal(await timer(page), '23:55');
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '23:54');
    await context.close();
  });

  it('a reload in the middle of a tomato continues from the stored time, not paused', async () => {
    const { page, context } = await openCompanion({ store: { mp_kind_companion: kindText(runningRecord({ pi: 1, fi: 0, phase: 'study', remain: 777 })) } });
    assert.equal(await timer(page), '12:57');
    assert.equal(await mode(page), '📚 专注中 · 英语（第 1 个番茄）');
    await button(page, '⏸️ 暂停').click();
    await page.clock.runFor(3 * SEC);
    await button(page, '▶️ 继续').click();
    await page.clock.runFor(100 * SEC);
    assert.equal(await timer(page), '11:17');

    await page.reload();
    await page.getByTestId('running-block').waitFor();
    assert.equal(await timer(page), '11:17');
    assert.equal(await button(page, '⏸️ 暂停').count(), 1);
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '11:16');
    assert.equal((await readKind(page, 'companion')).cursor.remain, 676);
    await context.close();
  });

  it('an unsuitable note keeps a finished plan at 00:00 until "结束学伴"', async () => {
    const rec = runningRecord({ pi: 1, fi: 0, phase: 'study', remain: 2 }, { plan: [{ subject: '数学', count: 2, done: 2 }, { subject: '英语', count: 1, done: 0 }] });
    const { page, context } = await openCompanion({ store: { mp_kind_companion: kindText(rec) } });
    await page.getByPlaceholder('今天一起做了什么、看了什么书（会显示在分享卡片）').fill('今天读书，王八蛋');
    await page.clock.runFor(2 * SEC);
    await toastIs(page, '分享文案包含不合适内容，请修改');
    assert.equal(await timer(page), '00:00');
    await page.clock.runFor(MIN);
    assert.equal(await timer(page), '00:00');
    const stored = await readKind(page, 'companion');
    assert.equal(stored.end, null);
    // The finished tomato is kept even though the run has not ended.
    assert.deepEqual(stored.plan.map((p) => p.done), [2, 1]);
    assert.equal(await readKind(page, 'companionHistory'), null);

    await page.getByPlaceholder('今天一起做了什么、看了什么书（会显示在分享卡片）').fill('一起读了《小王子》');
    await button(page, '结束学伴').click();
    await page.locator('[data-card=companion-record]').waitFor();
    assert.equal(await page.getByRole('dialog').count(), 0);
    assert.equal((await lines(page, 'record-lines')).at(-1), '📖 一起读了《小王子》');
    assert.deepEqual((await readKind(page, 'companionHistory')).map((e) => [e.total, e.note]), [[3, '一起读了《小王子》']]);
    await context.close();
  });

  it('"结束学伴" before the plan is done asks first', async () => {
    const { page, context } = await openCompanion({ store: { mp_kind_companion: kindText(runningRecord({ pi: 0, fi: 1, phase: 'study', remain: 600 }, { plan: [{ subject: '数学', count: 2, done: 1 }, { subject: '英语', count: 1, done: 0 }] })) } });
    await page.getByRole('button', { name: '5 星' }).click();
    await button(page, '结束学伴').click();
    assert.match(await page.getByRole('dialog').innerText(), /结束学伴[\s\S]*本次专注计划还未全部完成，确定结束吗？/);
    await dialogButton(page, '取消').click();
    await page.clock.runFor(SEC);
    assert.equal(await timer(page), '09:59');
    await button(page, '结束学伴').click();
    await dialogButton(page, '确定').click();
    await page.locator('[data-card=companion-record]').waitFor();
    assert.equal(await page.getByTestId('setup-block').count(), 1);
    assert.deepEqual((await readKind(page, 'companionHistory')).map((e) => [e.total, e.score, e.end]), [[1, 5, START + SEC]]);
    // Time no longer moves anything.
    await page.clock.runFor(MIN);
    assert.equal((await readKind(page, 'companion')).cursor.remain, 599);
    await context.close();
  });

  it('set-up: companion, subjects and counts; bad input changes nothing', async () => {
    const { page, context } = await openCompanion();
    await button(page, '开始').click();
    await toastIs(page, '先选一个此刻学伴对象');
    assert.equal(await readKind(page, 'companion'), null);

    // "自定义" with an empty name sets an empty name, which cannot start a run.
    await page.locator('[data-role="自定义"]').click();
    await button(page, '确定').click();
    await page.locator('[data-role="自定义"][aria-pressed=true]').waitFor();
    assert.equal((await readKind(page, 'companion')).name, '');
    await addSubject(page, '数学', 1);
    await button(page, '开始').click();
    await toastIs(page, '先选一个此刻学伴对象');

    const nameField = page.getByPlaceholder('和谁一起专注？如：小书童 / 小熊玩偶…');
    await nameField.fill('小熊玩偶');
    await button(page, '确定').click();
    await page.getByTestId('current-companion').filter({ hasText: '当前学伴：🧸 小熊玩偶' }).waitFor();
    assert.equal(await nameField.inputValue(), '');

    // A name the text check flags, and one longer than the field allows (pasted past its limit), are refused.
    const before = await page.evaluate(() => localStorage.getItem('mp_kind_companion'));
    await nameField.fill('王八蛋');
    await button(page, '确定').click();
    await toastIs(page, '该名称包含不合适内容，请换个名字');
    await nameField.evaluate((el) => el.removeAttribute('maxlength'));
    await nameField.fill('一二三四五六七八九十一二三');
    await button(page, '确定').click();
    await toastIs(page, '学伴名称最多 12 个字');
    assert.equal(await page.evaluate(() => localStorage.getItem('mp_kind_companion')), before);

    // The typed subject: empty counts as "其他", over 8 characters is refused, a flagged one too.
    await addSubject(page, '其他（可自填）', 25);
    await page.getByTestId('plan-list').locator('li').nth(1).waitFor();
    const subjectField = page.getByPlaceholder('如：练琴');
    await subjectField.evaluate((el) => el.removeAttribute('maxlength'));
    await subjectField.fill('钢琴钢琴钢琴钢琴琴');
    await button(page, '添加').click();
    await toastIs(page, '科目名最多 8 个字');
    await subjectField.fill('王八蛋');
    await button(page, '添加').click();
    await toastIs(page, '科目名包含不合适内容，请修改');
    await subjectField.fill('练琴');
    await page.getByLabel('番茄数').fill('0');
    await button(page, '添加').click();
    await page.getByTestId('plan-list').locator('li').nth(2).waitFor();
    assert.equal(await subjectField.inputValue(), '');
    assert.deepEqual(await planRows(page), ['· 数学 × 1 🍅', '· 其他 × 10 🍅', '· 练琴 × 1 🍅']);
    assert.equal(await page.getByTestId('plan-total').innerText(), '共 12 🍅（300 分钟）');

    // The count arrows stay within 1 and 10.
    await page.getByLabel('番茄数').fill('10');
    await button(page, '增加').click();
    assert.equal(await page.getByLabel('番茄数').inputValue(), '10');
    await page.getByLabel('番茄数').fill('1');
    await button(page, '减少').click();
    assert.equal(await page.getByLabel('番茄数').inputValue(), '1');

    // The subject list closes on a click elsewhere.
    await page.getByTestId('subject-picker').click();
    await page.getByRole('listbox').waitFor();
    await page.locator('[data-card=companion-tips]').click();
    assert.equal(await page.getByRole('listbox').count(), 0);

    await page.getByRole('button', { name: '移除第 2 项' }).click();
    assert.deepEqual((await readKind(page, 'companion')).plan.map((p) => p.subject), ['数学', '练琴']);

    await button(page, '清除当前记录').click();
    assert.match(await page.getByRole('dialog').innerText(), /清除记录[\s\S]*清除当前学伴记录，重新制定今日计划？/);
    await dialogButton(page, '取消').click();
    assert.equal((await readKind(page, 'companion')).plan.length, 2);
    await button(page, '清除当前记录').click();
    await dialogButton(page, '确定').click();
    assert.equal(await readKind(page, 'companion'), null);
    assert.equal(await page.getByTestId('plan-list').locator('li').count(), 0);
    assert.equal(await page.getByTestId('current-companion').count(), 0);
    await context.close();
  });

  it('an ended run of yesterday says so; on the desktop the card goes to the host and the reward is not stored here', async () => {
    const yesterday = Date.parse('2026-08-04T20:30:00+08:00');
    const ended = runningRecord({ pi: 1, fi: 0, phase: 'study', remain: 0 }, {
      role: '自定义', icon: '🧸', name: '小熊', start: yesterday, end: yesterday + 80 * MIN, score: 3,
      plan: [{ subject: '数学', count: 2, done: 2 }, { subject: '英语', count: 1, done: 1 }], bookNote: '读了绘本',
    });
    const { page, context } = await openCompanion({ host: true, store: { mp_kind_companion: kindText(ended) } });
    assert.equal(await page.getByTestId('state-line').innerText(), '上一次：2026-08-04 20:30（这是昨天，可清除后重新制定今日计划）');
    assert.equal(await page.locator('[data-role="自定义"]').getAttribute('aria-pressed'), 'true');
    assert.deepEqual((await lines(page, 'record-lines')).slice(-2), ['🔥 学伴连续打卡 0 天 · 本周 0 🍅 · 本月 0 🍅', '📖 读了绘本']);
    const mineBefore = await page.evaluate(() => localStorage.getItem('mp_mine'));

    await button(page, '一键分享').click();
    await page.locator('.toast', { hasText: /^\s*分享成功/ }).waitFor();
    const calls = await page.evaluate(() => window.__hostCalls.filter((c) => c.command === 'share_image'));
    assert.equal(calls.length, 1);
    assert.equal(calls[0].args.text, '我刚专注了 75 分钟，完成 3 个番茄🍅，一起用Lumora养习惯吧~');
    assert.deepEqual(pngSize(Buffer.from(calls[0].args.base64, 'base64')), [600, 400]);
    assert.equal(await page.evaluate(() => localStorage.getItem('mp_mine')), mineBefore);

    // Starting again keeps the plan's done counts.
    await button(page, '开始').click();
    assert.deepEqual(await lines(page, 'progress'), ['▶️ 数学 2/2', '⬜ 英语 1/1']);
    await context.close();
  });
});
