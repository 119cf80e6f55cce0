// The mine page's second half against the real service: the notifications (one and three), feedback from the
// first word to the maker's reply (and the service refusing it when it comes too often), the features list
// with its vote bars, the invitation code between two accounts, the growth rules, and the rating prompt on
// the 7th and 8th day of use by a pinned clock, in the browser and on the desktop.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { randomBytes, randomUUID } from 'node:crypto';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { closeBrowser, expectToast, kindText, mineRecord, openPage, recordWhere } from './lib.mjs';
import { startService } from './run.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const DATA = resolve(here, '..', '..', 'service', 'data');
const MINE = '/pages/mine/index';
const DAY = 86_400_000;
const ADMIN_TOKEN = randomUUID();
const DESKTOP_READY = { mp_privacy_gate: JSON.stringify({ data: true }) };
const NO_LIMITS = ['--rate-limit', 'sign-in=0/1m', '--rate-limit', 'new-account=0/1h', '--rate-limit', 'read=0/1m'];

// Two services of this file's own: the main one with the shipped notifications (three) and no per-address
// limits in the way, and a small one with a single notification that takes one feedback per ten minutes.
let svc;
let small;
let smallData;
before(async () => {
  // The feedback review call answers only with an admin token, which the service reads from its environment.
  process.env.LUMORA_ADMIN_TOKEN = ADMIN_TOKEN;
  svc = await startService({ extraArgs: NO_LIMITS });
  smallData = mkdtempSync(join(tmpdir(), 'lumora-small-'));
  cpSync(DATA, smallData, { recursive: true });
  writeFileSync(join(smallData, 'notifications.json'), JSON.stringify([{ id: 'only', title: '唯一的通知', content: '只有这一条。' }]));
  small = await startService({ dataDir: smallData, extraArgs: [...NO_LIMITS, '--rate-limit', 'feedback=1/10m'] });
  delete process.env.LUMORA_ADMIN_TOKEN;
});
after(async () => {
  await closeBrowser();
  svc?.stop();
  small?.stop();
  if (smallData) rmSync(smallData, { recursive: true, force: true });
});

const ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';
/** A fresh anonymous identifier of the program's own form. */
const newAnonId = () => Array.from(randomBytes(8), (b) => ALPHABET[b & 31]).join('');

let serial = 0;
const newName = (prefix = 'mom') => `${prefix}${Date.now().toString(36).slice(-5)}${++serial}`;

async function api(base, path, { body, anonId, headers = {} } = {}) {
  const res = await fetch(`${base}/api/${path}`, {
    method: body ? 'POST' : 'GET',
    headers: { 'Content-Type': 'application/json', 'X-Product': 'lumora', ...(anonId ? { 'x-anon-id': anonId } : {}), ...headers },
    body: body ? JSON.stringify(body) : undefined,
  });
  const json = await res.json().catch(() => null);
  return { status: res.status, json };
}

/** An account with a user name, made at the service; its state (invitation code, account number) as the service holds it. */
async function makeAccount(base = svc.base) {
  const anonId = newAnonId();
  const username = newName();
  const made = await api(base, 'mine/bind', { body: { anonId, username, password: 'abc123' }, anonId });
  assert.equal(made.status, 200, JSON.stringify(made.json));
  const state = await api(base, 'mine/sync', { anonId });
  return { anonId, username, ...state.json };
}

const section = (page, key) => page.locator(`[data-card="mine-${key}"]`);
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

/** The mine page of a service, with the personal record and other keys given as values. */
async function openMine(base, { record, store = {}, ...opts } = {}) {
  const seeded = { ...store };
  if (record) seeded.mp_mine = kindText(record);
  const r = await openPage('/icons/icon.svg', { ...opts, store: seeded });
  await r.page.goto(base + MINE);
  await section(r.page, 'account').waitFor();
  return r;
}

/** Waits for an element's text to read exactly so (blanks folded). */
async function textIs(locator, expected, what) {
  const norm = (s) => s.replace(/\s+/g, ' ').trim();
  try {
    await locator.page().waitForFunction(
      ([el, want]) => el && el.innerText.replace(/\s+/g, ' ').trim() === want,
      [await locator.elementHandle(), norm(expected)],
      { timeout: 8000 },
    );
  } catch {
    assert.fail(`${what} reads ${JSON.stringify(norm(await locator.innerText()))}, expected ${JSON.stringify(norm(expected))}`);
  }
}

/** Requests to one endpoint, as they leave the page. */
function watchRequests(page, endpoint) {
  const seen = [];
  page.on('request', (r) => {
    if (new URL(r.url()).pathname === '/api/' + endpoint) seen.push(r);
  });
  return seen;
}

describe('Notifications', () => {
  const shipped = JSON.parse(readFileSync(join(DATA, 'notifications.json'), 'utf8'));

  it('three: the row names two and "等 3 条…"; the dialog opens one at a time; a failed load reads as none', async () => {
    assert.equal(shipped.length, 3, 'the shipped data holds three notifications');
    const { page, context } = await openMine(svc.base);
    const row = page.getByTestId('notify-row');
    const desc = row.getByTestId('notify-desc');
    await textIs(desc, `${shipped[0].title} ${shipped[1].title} 等 3 条…`, 'the notifications row');
    const lines = await desc.locator('.line').allInnerTexts();
    assert.deepEqual(lines, [shipped[0].title, shipped[1].title, '等 3 条…'], 'one title per line');
    // The count line is drawn in the accent colour (the one the vote bars are filled with).
    const [moreColour, accent] = await page.evaluate(() => [
      getComputedStyle(document.querySelector('[data-testid=notify-desc] .more')).color,
      getComputedStyle(document.querySelector('.bar-fill')).backgroundColor,
    ]);
    assert.equal(moreColour, accent);

    await row.click();
    const dialog = page.getByTestId('notify-dialog');
    await dialog.waitFor();
    assert.equal(await dialog.getByRole('heading').innerText(), '通知');
    const items = dialog.getByTestId('notify-item');
    assert.deepEqual(await items.locator('button').allInnerTexts(), shipped.map((n) => '· ' + n.title));
    assert.equal(await dialog.getByTestId('notify-content').count(), 0);
    await items.nth(0).locator('button').click();
    assert.equal(await items.nth(0).getByTestId('notify-content').innerText(), shipped[0].content);
    await items.nth(2).locator('button').click();
    assert.equal(await dialog.getByTestId('notify-content').count(), 1, 'one item open at a time');
    assert.equal(await items.nth(2).getByTestId('notify-content').innerText(), shipped[2].content);
    await items.nth(2).locator('button').click();
    assert.equal(await dialog.getByTestId('notify-content').count(), 0, 'a second tap hides it');
    await page.mouse.click(5, 5);
    await dialog.waitFor({ state: 'detached' });

    // Opening the dialog loads the list again; when that fails there are none.
    await page.route('**/api/notifications*', (route) => route.abort());
    await row.click();
    await dialog.getByText('暂无通知').waitFor();
    await button(dialog, '关闭').click();
    await textIs(desc, '暂无通知', 'the notifications row after a failed load');
    await context.close();
  });

  it('one: its title and no count line', async () => {
    const { page, context } = await openMine(small.base);
    const desc = page.getByTestId('notify-desc');
    await textIs(desc, '唯一的通知', 'the notifications row');
    assert.equal(await desc.locator('.more').count(), 0);
    await page.getByTestId('notify-row').click();
    const items = page.getByTestId('notify-dialog').getByTestId('notify-item');
    assert.deepEqual(await items.locator('button').allInnerTexts(), ['· 唯一的通知']);
    await context.close();
  });
});

describe('Feedback', () => {
  async function openFeedback(page) {
    await page.getByTestId('feedback-row').click();
    const dialog = page.getByTestId('feedback-dialog');
    await dialog.waitFor();
    return {
      dialog,
      content: dialog.getByPlaceholder('想说点什么…（2-1000 字）'),
      contact: dialog.getByPlaceholder('邮箱/微信，方便回访'),
      send: button(dialog, '提交反馈'),
      msg: dialog.getByTestId('feedback-msg'),
    };
  }

  it('too short, then sent trimmed with its type and contact; the maker\'s reply shows once the page is shown again', async () => {
    const { page, context } = await openMine(svc.base);
    const { anonId } = await recordWhere(page, (m) => m.anonId !== '', 'got an identifier');
    const sent = watchRequests(page, 'feedback');
    const checked = watchRequests(page, 'mine/text-censor');
    await textIs(page.getByTestId('feedback-desc'), '还没有提交过，点此反馈', 'the feedback row');

    const f = await openFeedback(page);
    assert.equal(await f.dialog.getByRole('heading').innerText(), '💬 我的反馈');
    await textIs(f.dialog.getByTestId('feedback-last'), '还没有提交过反馈', 'the last feedback');

    // The type menu: four kinds, the current one marked; a tap beside it closes it unchanged.
    const type = f.dialog.getByTestId('feedback-type');
    assert.match(await type.innerText(), /^建议/);
    await type.click();
    const options = f.dialog.getByRole('option');
    assert.deepEqual((await options.allInnerTexts()).map((t) => t.replace(/\s+/g, '')), ['✓建议', 'Bug', '好评', '其他']);
    await f.dialog.getByTestId('feedback-type-shield').click({ position: { x: 5, y: 5 } });
    assert.equal(await options.count(), 0);
    assert.match(await type.innerText(), /^建议/);
    await type.click();
    await options.filter({ hasText: 'Bug' }).click();
    assert.equal(await options.count(), 0);
    assert.match(await type.innerText(), /^Bug/);

    await f.content.fill('  好  ');
    await f.send.click();
    await textIs(f.msg, '内容至少 2 字', 'the message line');
    assert.match(await f.msg.getAttribute('class'), /error/);
    assert.equal(sent.length, 0, 'nothing is sent');

    await f.content.fill('  希望增加暗色主题，晚上用眼睛舒服一点  ');
    await f.contact.fill(' mom@example.com ');
    const reply = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/feedback');
    await f.send.click();
    const { id } = await (await reply).json();
    await textIs(f.msg, '已提交，感谢反馈！', 'the message line');
    assert.deepEqual(sent.at(-1).postDataJSON(), {
      content: '希望增加暗色主题，晚上用眼睛舒服一点',
      type: 'bug',
      contact: 'mom@example.com',
      anonId,
      productSlug: 'lumora',
    });
    assert.equal(checked.at(-1).postDataJSON().text, '希望增加暗色主题，晚上用眼睛舒服一点\nmom@example.com', 'the contact is checked too');
    assert.equal(await f.content.inputValue(), '', 'the content is cleared');
    assert.equal(await f.contact.inputValue(), ' mom@example.com ', 'the contact stays');
    await textIs(f.dialog.getByTestId('feedback-last'), '最后一条 待处理 希望增加暗色主题，晚上用眼睛舒服一点', 'the last feedback');
    await button(f.dialog, '关闭').click();
    await textIs(page.getByTestId('feedback-desc'), '待处理 · 希望增加暗色主题，晚上用', 'the feedback row');

    // The maker accepts it and answers.
    const review = await api(svc.base, 'admin/feedback/review', {
      body: { id, status: 'approved', reply: '谢谢，已排期' },
      headers: { Authorization: `Bearer ${ADMIN_TOKEN}` },
    });
    assert.equal(review.status, 200, JSON.stringify(review.json));

    // "去反馈页 ›" opens the maker's feedback page in the article viewer; back again, the page loads afresh.
    const g = await openFeedback(page);
    await button(g.dialog, '去反馈页 ›').click();
    await page.waitForURL('**/pages/webview/index?src=*');
    assert.equal(new URL(page.url()).searchParams.get('src'), `${svc.base}/feedback`);
    assert.equal(await page.locator('iframe').getAttribute('src'), `${svc.base}/feedback`);
    await page.getByRole('button', { name: '‹ 返回' }).click();
    await page.waitForURL('**' + MINE);
    const row = page.getByTestId('feedback-desc');
    await textIs(row, '已采纳 · 希望增加暗色主题，晚上用', 'the feedback row after the review');
    assert.equal(await row.evaluate((el) => getComputedStyle(el).color), 'rgb(21, 128, 61)', 'accepted reads green');
    const h = await openFeedback(page);
    await textIs(h.dialog.getByTestId('feedback-status'), '已采纳', 'the status label');
    await textIs(h.dialog.getByTestId('feedback-reply'), '官方回复：谢谢，已排期', 'the reply');
    await context.close();
  });

  it('a text the check flags is not sent; a lost connection says so', async () => {
    const { page, context } = await openMine(svc.base);
    const sent = watchRequests(page, 'feedback');
    const f = await openFeedback(page);
    await f.content.fill('你们这个傻逼软件');
    await f.send.click();
    await expectToast(page, '文字存在风险，请重新输入');
    assert.equal(sent.length, 0);
    assert.equal(await f.msg.count(), 0, 'the message line does not claim a submission is under way');
    assert.equal(await f.content.inputValue(), '你们这个傻逼软件');

    await page.route('**/api/feedback', (route) => route.abort());
    await f.content.fill('导出的文件找不到');
    await f.send.click();
    await textIs(f.msg, '网络错误，请稍后重试', 'the message line');
    assert.equal(await f.content.inputValue(), '导出的文件找不到', 'the content stays for another try');
    await context.close();
  });

  it('refused by the service for coming too often: says so, not that the network failed', async () => {
    const { page, context } = await openMine(small.base);
    const f = await openFeedback(page);
    await f.content.fill('第一条反馈');
    await f.send.click();
    await textIs(f.msg, '已提交，感谢反馈！', 'the message line');
    await f.content.fill('第二条反馈');
    const refused = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/feedback');
    await f.send.click();
    assert.equal((await refused).status(), 429);
    await textIs(f.msg, '操作太频繁，请稍后再试', 'the message line');
    assert.match(await f.msg.getAttribute('class'), /error/);
    await expectToast(page, '操作太频繁，请稍后再试');
    assert.equal(await f.content.inputValue(), '第二条反馈');
    await textIs(f.dialog.getByTestId('feedback-last'), '最后一条 待处理 第一条反馈', 'the last feedback');
    await context.close();
  });
});

describe('Features and votes', () => {
  /** Each feature's bar as the page draws it, in percent. */
  const barWidths = (page) =>
    page.evaluate(() =>
      Object.fromEntries(
        [...document.querySelectorAll('[data-feature]')].map((row) => [row.dataset.feature, row.querySelector('.bar-fill').style.width]),
      ),
    );

  /** The bars the counts call for: votes ÷ the largest count (at least 1), in whole percent, halves up. */
  async function expectedWidths() {
    const { json } = await api(svc.base, 'mine/features');
    const max = Math.max(1, ...json.features.map((f) => f.votes));
    return Object.fromEntries(json.features.map((f) => [f.id, `${Math.round((f.votes * 100) / max)}%`]));
  }

  it('without a user name a vote asks for an account and sends nothing; the growth rules open from "会员成长"', async () => {
    const { page, context } = await openMine(svc.base);
    const votes = watchRequests(page, 'mine/features/vote');
    const row = page.locator('[data-feature="print"]');
    await row.getByTestId('vote-count').filter({ hasText: '票' }).waitFor();
    await row.getByRole('button').click();
    await expectToast(page, '请先登录账号后再投票');
    assert.equal(votes.length, 0);

    await page.getByTestId('growth-rules-link').click();
    const rules = page.getByTestId('rules-dialog');
    await rules.waitFor();
    assert.equal(await rules.getByRole('heading').innerText(), '积分奖励机制');
    const table = await rules.locator('tr').evaluateAll((trs) => trs.map((tr) => [...tr.children].map((c) => c.textContent.trim())));
    assert.deepEqual(table.slice(0, 2), [['获取途径', '奖励值', '说明'], ['成功邀请（邀请方）', '+100', '数量不限']]);
    assert.deepEqual(table.slice(2).map((r) => r.slice(0, 2)), [
      ['成功邀请（被邀方）', '+100'], ['一键分享', '+20'], ['投票', '+2'], ['应用市场好评', '+50'],
      ['提交反馈', '+30'], ['登录微信', '+30'], ['登录抖音', '+30'],
    ]);
    assert.match(await rules.innerText(), /等级 = 积分 ÷ 100 \+ 1（每满 100 分升 1 级）/);
    await page.mouse.click(5, 5);
    await rules.waitFor({ state: 'detached' });
    await context.close();
  });

  it('bars follow the counts; a vote earns +2 once a day, marks the feature and moves the bars; shown again it stays marked', async () => {
    // Other families' votes: three for printing, one for the data export.
    const others = [await makeAccount(), await makeAccount(), await makeAccount()];
    for (const [who, feature] of [[0, 'print'], [1, 'print'], [2, 'print'], [0, 'data-io']]) {
      const r = await api(svc.base, 'mine/features/vote', { body: { anonId: others[who].anonId, featureId: feature } });
      assert.equal(r.status, 200, JSON.stringify(r.json));
    }
    const me = await makeAccount();
    const { page, context } = await openMine(svc.base, {
      record: { anonId: me.anonId, username: me.username, numId: me.numId, inviteCode: me.inviteCode, mode: 'real' },
    });
    const print = page.locator('[data-feature="print"]');
    const dataIo = page.locator('[data-feature="data-io"]');
    await textIs(print.getByTestId('vote-count'), '3 票', 'the print count');
    const before = await expectedWidths();
    assert.equal(before.print, '100%');
    assert.equal(before['data-io'], '33%');
    assert.deepEqual(await barWidths(page), before);
    assert.equal((await dataIo.getByRole('button').innerText()).trim(), '👍');

    const sent = watchRequests(page, 'mine/features/vote');
    await dataIo.getByRole('button').click();
    await expectToast(page, '投票成功 +2');
    assert.deepEqual(sent[0].postDataJSON(), { anonId: me.anonId, featureId: 'data-io' });
    assert.equal(sent[0].headers()['x-anon-id'], undefined, 'the identifier goes in the body only');
    await textIs(dataIo.getByTestId('vote-count'), '2 票·已投', 'the data-io count');
    assert.equal((await dataIo.getByRole('button').innerText()).trim(), '✅');
    assert.deepEqual(await barWidths(page), await expectedWidths());
    assert.equal((await barWidths(page))['data-io'], '67%');
    const rewarded = await recordWhere(page, (m) => m.growth?.points === 2, 'kept the vote reward');
    assert.equal(rewarded.growth.level, 1);
    await textIs(page.getByTestId('member-card').locator('.item').nth(2), '会员成长 Lv.1 · 2', 'the member card');

    await page.locator('.toast').waitFor({ state: 'hidden' });
    await dataIo.getByRole('button').click();
    await expectToast(page, '今天已投过该功能，明天再来 +2');
    await textIs(dataIo.getByTestId('vote-count'), '2 票·已投', 'the data-io count');
    assert.equal((await mineRecord(page)).growth.points, 2, 'no second reward');

    // Shown again: the counts and today's mark come from the service.
    await page.reload();
    await textIs(dataIo.getByTestId('vote-count'), '2 票·已投', 'the data-io count after a reload');
    assert.equal((await dataIo.getByRole('button').innerText()).trim(), '✅');
    assert.equal((await print.getByRole('button').innerText()).trim(), '👍');
    assert.deepEqual(await barWidths(page), await expectedWidths());
    await context.close();
  });
});

describe('Invitation', () => {
  it('the own code is refused at once or by the service, a bad code is named, a good one rewards both families', async () => {
    const inviter = await makeAccount();
    const meId = newAnonId();
    const mine = await api(svc.base, 'mine/sync', { anonId: meId });
    const ownCode = mine.json.inviteCode;
    assert.match(ownCode, /^[A-Z0-9]{4,12}$/);

    // The record does not know its own code yet: only the service can tell.
    const { page, context } = await openMine(svc.base, { record: { anonId: meId } });
    const row = section(page, 'invite');
    const input = row.getByPlaceholder('填入他人邀请码');
    assert.equal(await input.getAttribute('maxlength'), '12');
    const sent = watchRequests(page, 'mine/invite');
    await button(row, '领取奖励').click();
    await expectToast(page, '请输入邀请码');
    await input.fill(` ${ownCode.toLowerCase()} `);
    await button(row, '领取奖励').click();
    await expectToast(page, '不能填写自己的邀请码');
    assert.deepEqual(sent.at(-1).postDataJSON(), { code: ownCode, anonId: meId });

    // Knowing it, the page refuses it before asking.
    await page.evaluate((code) => {
      const raw = JSON.parse(localStorage.getItem('mp_mine'));
      const rec = typeof raw.data === 'string' ? JSON.parse(raw.data) : raw.data;
      localStorage.setItem('mp_mine', JSON.stringify({ data: JSON.stringify({ ...rec, inviteCode: code }) }));
    }, ownCode);
    await page.reload();
    const asked = sent.length;
    await input.fill(ownCode.toLowerCase());
    await button(row, '领取奖励').click();
    await expectToast(page, '不能填自己的码');
    assert.equal(sent.length, asked, 'no request for the own code');

    await input.fill('ZZZZ22');
    await button(row, '领取奖励').click();
    await expectToast(page, '无效邀请码');
    assert.equal((await mineRecord(page)).invitedBy, undefined);

    await input.fill(`  ${inviter.inviteCode.toLowerCase()} `);
    await button(row, '领取奖励').click();
    await expectToast(page, `已与 ${inviter.inviteCode} 绑定 +100`);
    const bound = await recordWhere(page, (m) => !!m.invitedBy, 'kept the inviter');
    assert.equal(bound.invitedBy, inviter.inviteCode);
    assert.deepEqual(bound.growth, { points: 100, level: 2 });
    await textIs(row.getByTestId('invite-bound'), `已绑定邀请人：${inviter.inviteCode}（奖励已领取）`, 'the invitation row');
    assert.equal(await input.count(), 0);
    await textIs(page.getByTestId('member-card').locator('.item').nth(2), '会员成长 Lv.2 · 100', 'the member card');
    const theirs = await api(svc.base, 'mine/sync', { anonId: inviter.anonId });
    assert.equal(theirs.json.growth.points, 100, 'the inviter is rewarded too');
    await context.close();
  });
});

describe('Rating prompt', () => {
  const T0 = Date.parse('2026-03-01T09:00:00+08:00');
  const at = (ms) => new Date(ms).toISOString();

  async function storedKey(page, key) {
    return page.evaluate((k) => {
      const raw = localStorage.getItem(k);
      return raw === null ? null : JSON.parse(raw).data;
    }, key);
  }

  /** The page has finished being shown: the loaders have answered. */
  const settled = (page) => page.getByTestId('notify-desc').locator('.more').waitFor();

  it('not on the 7th day; on the 8th; "下次再说" waits three days, "✕" stores nothing, "别再问我" ends it', async () => {
    const anonId = newAnonId();
    const record = { anonId, firstUseDate: T0, createdAt: 0 };

    const early = await openMine(svc.base, { record, time: at(T0 + 8 * DAY - 3_600_000) });
    await settled(early.page);
    assert.equal(await early.page.getByTestId('review-prompt').count(), 0, 'no prompt at 7 days 23 hours');
    await early.context.close();

    const day8 = T0 + 8 * DAY;
    const { page, context } = await openMine(svc.base, { record, time: at(day8) });
    const prompt = page.getByTestId('review-prompt');
    await prompt.waitFor();
    assert.equal(await prompt.getByRole('heading').innerText(), '⭐ 给软件好评');
    assert.match(await prompt.innerText(), /当前平台暂不支持应用内评分，去反馈页留下你的声音也能帮到我们～/);
    assert.deepEqual((await prompt.locator('.actions button').allInnerTexts()).map((t) => t.trim()), ['去反馈页', '下次再说', '别再问我']);
    await button(prompt, '下次再说').click();
    await prompt.waitFor({ state: 'detached' });
    assert.equal(await storedKey(page, 'mp_review_later_at'), day8 + 3 * DAY);
    assert.equal(await storedKey(page, 'mp_review_done'), null);
    await page.reload();
    await settled(page);
    assert.equal(await prompt.count(), 0, 'postponed');
    await context.close();

    // Three days on the prompt is back. Closing it stores nothing, so it returns when the page is shown again.
    const store = { mp_review_later_at: JSON.stringify({ data: day8 + 3 * DAY }) };
    const later = await openMine(svc.base, { record, store, time: at(day8 + 3 * DAY) });
    const again = later.page.getByTestId('review-prompt');
    await again.waitFor();
    await button(again, '关闭').click();
    await again.waitFor({ state: 'detached' });
    assert.equal(await storedKey(later.page, 'mp_review_done'), null);
    assert.equal(await storedKey(later.page, 'mp_review_later_at'), day8 + 3 * DAY);
    await later.page.reload();
    await again.waitFor();
    await button(again, '别再问我').click();
    await again.waitFor({ state: 'detached' });
    assert.equal(await storedKey(later.page, 'mp_review_done'), true);
    await later.page.reload();
    await settled(later.page);
    assert.equal(await again.count(), 0, 'never again');
    await later.context.close();
  });

  it('on the desktop: "去反馈页" opens the feedback page in the article viewer and the review reward is kept', async () => {
    const anonId = newAnonId();
    const record = { anonId, firstUseDate: T0, createdAt: 0 };
    const { page, context } = await openMine(svc.base, { record, store: DESKTOP_READY, host: true, time: at(T0 + 9 * DAY) });
    const prompt = page.getByTestId('review-prompt');
    await prompt.waitFor();
    assert.match(await prompt.innerText(), /当前平台暂不支持应用内评分/);
    const rewarded = page.waitForRequest((r) => new URL(r.url()).pathname === '/api/mine/review');
    await button(prompt, '去反馈页').click();
    assert.deepEqual((await rewarded).postDataJSON(), { anonId });
    await page.waitForURL('**/pages/webview/index?src=*');
    assert.equal(new URL(page.url()).searchParams.get('src'), `${svc.base}/feedback`);
    assert.equal(await page.locator('iframe').getAttribute('src'), `${svc.base}/feedback`);
    await expectToast(page, '好评已完成，+50 成长值 🎉');
    assert.equal(await storedKey(page, 'mp_review_done'), true);
    const kept = await recordWhere(page, (m) => m.growth?.points === 50, 'kept the review reward');
    assert.equal(kept.growth.level, 1);
    await context.close();
  });
});
