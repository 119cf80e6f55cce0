// Signing in from the sign-in dialog of sample mode, against the real service with its development identity
// provider standing in for WeChat and Douyin: the agreement guard, registration, password sign-in, the QR
// popup for both platforms (with messages from a foreign origin and with a wrong state), the WeChat return to
// a browser tab, and the cloud download after a sign-in that must not replace newer local data.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { closeBrowser, kindText, openPage, readKind } from './lib.mjs';
import { startService } from './run.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const FAKE_WX_SCRIPT = readFileSync(join(here, 'fakes', 'wxLogin.js'), 'utf8');
// The platforms' public addresses the build points at; the tests answer them with fakes.
const WX_SCRIPT_URL = 'https://res.wx.qq.com/connect/zh_CN/htmledition/js/wxLogin.js';
const DY_AUTH_URL = 'https://open.douyin.com/platform/oauth/connect/';
const FOREIGN = 'https://foreign.example';
const AGREEMENT_FIRST = '请先阅读并同意《用户协议》《隐私政策》和《未成年人隐私保护声明》';
const PWD = 'abc123';

// Many sign-ins within a minute: a service of our own with the per-address limits off.
let svc;
before(async () => {
  process.env.LUMORA_RATE_LIMITS = 'sign-in=0/1m,read=0/1m,new-account=0/1h';
  svc = await startService();
});
after(async () => {
  await closeBrowser();
  svc?.stop();
});

const button = (scope, name) => scope.getByRole('button', { name, exact: true });
const gate = (page) => page.getByTestId('login-gate');
const popup = (page) => page.getByTestId('login-popup');

let serial = 0;
const newName = (prefix) => `${prefix}${Date.now().toString(36).slice(-4)}${++serial}`;

async function api(path, { method = 'GET', body, anonId } = {}) {
  const headers = { 'Content-Type': 'application/json', 'X-Product': 'lumora' };
  if (anonId) headers['x-anon-id'] = anonId;
  const res = await fetch(`${svc.base}/api/${path}`, { method, headers, body: body ? JSON.stringify(body) : undefined });
  const json = await res.json();
  assert.ok(res.ok, `${method} ${path}: ${res.status} ${JSON.stringify(json)}`);
  return json;
}

/** A one-time code of the development identity provider for a platform user. */
const devCode = async (provider, user) => (await api(`dev/identity/code?provider=${provider}&user=${encodeURIComponent(user)}`)).code;

/** An account made through the service, under an identifier of our choosing. */
async function makeAccount(anonId, username) {
  await api('mine/bind', { method: 'POST', body: { anonId, username, password: PWD }, anonId });
}

/**
 * The platforms' pages, answered by fakes; every other outside address answers empty. `dy` decides what
 * Douyin's authorisation page does: it gets a code for `dy.user` and offers "同意授权" and "拒绝".
 */
async function fakePlatforms(context, dy = { user: 'dyuser', asked: [] }) {
  // Douyin sends its frame back to the maker's site, which is public in real life but a loopback address
  // here: the browser asks the page before a public frame in it may reach the local network; we say yes.
  await context.grantPermissions(['local-network-access'], { origin: svc.base });
  await context.route(
    (url) => url.hostname !== '127.0.0.1',
    async (route) => {
      const url = route.request().url();
      if (url === WX_SCRIPT_URL) return route.fulfill({ contentType: 'text/javascript', body: FAKE_WX_SCRIPT });
      if (url.startsWith(DY_AUTH_URL)) {
        const q = new URL(url).searchParams;
        dy.asked.push(Object.fromEntries(q));
        const agree = new URL(q.get('redirect_uri'));
        agree.searchParams.set('code', await devCode('dy', dy.user));
        agree.searchParams.set('state', q.get('state'));
        const deny = new URL(q.get('redirect_uri'));
        deny.searchParams.set('error', 'access_denied');
        deny.searchParams.set('state', q.get('state'));
        const go = (u) => `location.href=${JSON.stringify(u.href)}`.replace(/"/g, '&quot;');
        return route.fulfill({
          contentType: 'text/html',
          body: `<!doctype html><meta charset="utf-8"><p>抖音授权（测试替身）</p>
            <button onclick="${go(agree)}">同意授权</button><button onclick="${go(deny)}">拒绝</button>`,
        });
      }
      if (url.startsWith(FOREIGN)) {
        // Posts whatever its query names to the page above it, to any origin.
        return route.fulfill({
          contentType: 'text/html',
          body: '<!doctype html><script>parent.postMessage(JSON.parse(decodeURIComponent(location.hash.slice(1))), "*")</script>',
        });
      }
      return route.fulfill({ status: 200, contentType: 'text/html', body: '' });
    },
  );
}

/** The settings page of a sample-mode user on our service, with the platforms faked. */
async function openSettings(store = {}, dy) {
  const r = await openPage('/icons/icon.svg', Object.keys(store).length > 0 ? { store } : {});
  await fakePlatforms(r.context, dy);
  r.requests = [];
  r.returns = [];
  r.page.on('request', (req) => {
    const u = new URL(req.url());
    r.requests.push(u.pathname);
    if (req.isNavigationRequest() && u.searchParams.has('code')) r.returns.push(u.href);
  });
  await r.page.goto(svc.base + '/pages/settings/index');
  await r.page.locator('[data-card="settings-tasks"]').waitFor();
  return r;
}

async function openDialog(page, { agree = true } = {}) {
  await button(page, '＋ 添加任务').click();
  await gate(page).waitFor();
  if (agree) await gate(page).locator('input[type=checkbox]').check();
  return gate(page);
}

/** The next toast with these words (toasts replace each other, so wait for the words themselves). */
async function toastSays(page, text) {
  await page.locator('.toast', { hasText: text }).waitFor({ timeout: 8000 });
}

async function mineRecord(page) {
  return page.evaluate(() => {
    const raw = localStorage.getItem('mp_mine');
    const d = raw ? JSON.parse(raw).data : null;
    return typeof d === 'string' ? JSON.parse(d) : d;
  });
}

async function waitForRecord(page, check, what) {
  for (let i = 0; i < 100; i++) {
    const m = await mineRecord(page);
    if (m && check(m)) return m;
    await page.waitForTimeout(50);
  }
  assert.fail(`the personal record never showed ${what}: ${JSON.stringify(await mineRecord(page))}`);
}

/** After a sign-in through the dialog: the dialog is gone, the samples too, and the program is in real mode. */
async function assertLeftSampleMode(page) {
  await gate(page).waitFor({ state: 'detached' });
  assert.equal((await mineRecord(page)).mode, 'real');
  assert.deepEqual(await readKind(page, 'tasks'), []);
  assert.equal(await page.evaluate(() => localStorage.getItem('mp_guide_seen')), '{"data":true}');
}

describe('Sign-in dialog: account', () => {
  it('without the agreement ticked only the agreement toast shows, even with both fields filled', async () => {
    const { page, context, requests } = await openSettings();
    const dialog = await openDialog(page, { agree: false });
    await dialog.getByPlaceholder('用户名（3位以上）').fill('someone');
    await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
    for (const name of ['登录', '注册', '微信登录', '抖音登录']) {
      await button(dialog, name).click();
      await toastSays(page, AGREEMENT_FIRST);
      await page.locator('.toast').waitFor({ state: 'hidden' });
    }
    assert.equal(await popup(page).count(), 0);
    assert.ok(!requests.some((p) => /^\/api\/mine\/(login|bind)/.test(p)), requests.join(' '));
    assert.equal(await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').getAttribute('type'), 'password');
    assert.equal(await dialog.getByPlaceholder('用户名（3位以上）').getAttribute('maxlength'), '20');
    await context.close();
  });

  it('registering checks the name and the password, then leaves sample mode with the new account', async () => {
    const { page, context } = await openSettings();
    const dialog = await openDialog(page);
    const name = dialog.getByPlaceholder('用户名（3位以上）');
    const pwd = dialog.getByPlaceholder('密码（6-20位，含字母和数字）');
    for (const [u, p, text] of [
      [' ab ', PWD, '用户名至少 3 位'],
      ['abc', 'abcdef', '密码需 6-20 位，含字母和数字'],
      ['abc', 'abc 123', '密码需 6-20 位，含字母和数字'],
    ]) {
      await name.fill(u);
      await pwd.fill(p);
      await button(dialog, '注册').click();
      await toastSays(page, text);
    }
    assert.ok((await readKind(page, 'tasks')).length > 0, 'the samples are still there');
    const user = newName('reg');
    await name.fill(`  ${user} `);
    await pwd.fill(PWD);
    await button(dialog, '注册').click();
    await toastSays(page, `注册成功：${user}`);
    await assertLeftSampleMode(page);
    assert.equal((await mineRecord(page)).username, user);
    // The settings page now adds for real.
    await button(page, '＋ 添加任务').click();
    assert.equal(await page.locator('[data-card="settings-tasks"] .ed-rows > li').count(), 1);
    await context.close();
  });

  it('a wrong password keeps the dialog; the right one signs in and brings the account state', async () => {
    const user = newName('pw');
    await makeAccount('PWACCT23', user);
    const { page, context } = await openSettings();
    const dialog = await openDialog(page);
    await dialog.getByPlaceholder('用户名（3位以上）').fill(user);
    await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').fill('wrong99');
    await button(dialog, '登录').click();
    await toastSays(page, '用户名或密码错误');
    assert.equal(await gate(page).count(), 1);
    assert.notEqual((await mineRecord(page)).mode, 'real');
    await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
    await button(dialog, '登录').click();
    await toastSays(page, '登录成功');
    await assertLeftSampleMode(page);
    const m = await mineRecord(page);
    assert.equal(m.anonId, 'PWACCT23');
    assert.equal(m.username, user);
    assert.match(m.numId, /^\d+$/);
    await context.close();
  });
});

describe('Sign-in dialog: WeChat and Douyin through the QR popup', () => {
  it('WeChat: foreign and wrong-state messages are ignored, the real one signs in with the first-sign-in reward', async () => {
    const { page, context, requests } = await openSettings();
    const dialog = await openDialog(page);
    await button(dialog, '微信登录').click();
    await popup(page).locator('.fake-wx-scan').waitFor();
    const opts = await page.evaluate(() => window.__wxLoginOpts);
    assert.equal(opts.id, 'wxQrBox');
    assert.equal(opts.scope, 'snsapi_login');
    assert.equal(opts.self_redirect, false);
    assert.equal(decodeURIComponent(opts.redirect_uri), `${svc.base}/`);
    assert.match(opts.state, /^[0-9a-z]{9,}$/);
    // While the popup is open the four buttons rest.
    for (const name of ['登录', '注册', '微信登录', '抖音登录']) assert.equal(await button(dialog, name).isDisabled(), true, name);

    // Every message that reaches the page is noted, so the test knows it arrived before it looks.
    await page.evaluate(() => {
      window.__got = [];
      window.addEventListener('message', (e) => window.__got.push(e.origin));
    });
    const stolen = { type: 'kpt_wx_code', code: await devCode('wx', 'mallory'), state: opts.state };
    await page.evaluate((src) => {
      const f = document.createElement('iframe');
      f.src = src;
      document.body.appendChild(f);
    }, `${FOREIGN}/post#${encodeURIComponent(JSON.stringify(stolen))}`);
    await page.waitForFunction((o) => window.__got.includes(o), FOREIGN);
    const stale = JSON.stringify({ type: 'kpt_wx_code', code: await devCode('wx', 'mallory'), state: 'old' + opts.state });
    await page.evaluate((m) => window.postMessage(m, location.origin), stale);
    await page.waitForFunction(() => window.__got.length >= 2);
    assert.equal(await popup(page).isVisible(), true, 'the popup stays open');
    assert.ok(!requests.includes('/api/mine/wx-web-login'), 'no sign-in was attempted');

    await page.evaluate(() => (window.__fakeWx = { user: 'wxmom' }));
    await popup(page).locator('.fake-wx-scan').click();
    await toastSays(page, '微信登录 +');
    await toastSays(page, '登录成功');
    await assertLeftSampleMode(page);
    const m = await mineRecord(page);
    assert.equal(m.wxBound, true);
    assert.equal(m.wxEverLogin, true);
    assert.equal(m.wxNick, 'wxmom');
    assert.ok(m.growth.points > 0);
    assert.equal(await popup(page).count(), 0);
    await context.close();
  });

  it('Douyin: the authorisation frame, a foreign message ignored, a refusal and a wrong state reported, then a sign-in', async () => {
    const dy = { user: 'dymom', asked: [] };
    const { page, context, requests } = await openSettings({}, dy);
    const dialog = await openDialog(page);
    await button(dialog, '抖音登录').click();
    const frame = page.frameLocator('iframe[title="抖音授权"]');
    await button(frame, '同意授权').waitFor();
    const asked = dy.asked.at(-1);
    assert.deepEqual(Object.keys(asked).sort(), ['client_key', 'redirect_uri', 'response_type', 'scope', 'state']);
    assert.equal(asked.response_type, 'code');
    assert.equal(asked.scope, 'user_info');
    assert.equal(asked.redirect_uri, `${svc.base}/api/douyin/callback`);
    assert.match(asked.state, /^login\.f\.[0-9a-z]+$/);
    assert.equal(await popup(page).getByRole('link', { name: '二维码没显示？关闭后重试' }).count(), 1);

    // The right state, from a foreign origin: ignored.
    await page.evaluate(() => {
      window.__got = [];
      window.addEventListener('message', (e) => window.__got.push(e.origin));
    });
    const forged = { type: 'lumora-douyin-code', code: await devCode('dy', 'mallory'), state: asked.state };
    await page.evaluate((src) => {
      const f = document.createElement('iframe');
      f.src = src;
      document.body.appendChild(f);
    }, `${FOREIGN}/post#${encodeURIComponent(JSON.stringify(forged))}`);
    await page.waitForFunction((o) => window.__got.includes(o), FOREIGN);
    assert.equal(await popup(page).isVisible(), true);
    assert.ok(!requests.includes('/api/mine/douyin-login'));

    // A refusal on Douyin's page comes back through the maker's callback page.
    await button(frame, '拒绝').click();
    await toastSays(page, '抖音授权失败：access_denied');
    await popup(page).waitFor({ state: 'detached' });
    assert.equal(await button(dialog, '抖音登录').isDisabled(), false);

    // A callback carrying another state: reported, nothing signed in.
    await button(dialog, '抖音登录').click();
    await button(frame, '同意授权').waitFor();
    const stale = `${svc.base}/api/douyin/callback?code=${await devCode('dy', 'mallory')}&state=login.f.stale`;
    await page.evaluate((src) => (document.querySelector('iframe[title="抖音授权"]').src = src), stale);
    await toastSays(page, '登录校验失败，请重新发起抖音登录');
    await popup(page).waitFor({ state: 'detached' });
    assert.ok(!requests.includes('/api/mine/douyin-login'));
    assert.notEqual((await mineRecord(page)).mode, 'real');

    await button(dialog, '抖音登录').click();
    await button(frame, '同意授权').click();
    await toastSays(page, '抖音登录 +');
    await toastSays(page, '登录成功');
    await assertLeftSampleMode(page);
    const m = await mineRecord(page);
    assert.equal(m.dyBound, true);
    assert.equal(m.dyEverLogin, true);
    assert.equal(m.dyNick, 'dymom');
    await context.close();
  });

  it('✕ and the dimmed layer close the popup and end the action', async () => {
    const { page, context } = await openSettings();
    const dialog = await openDialog(page);
    await button(dialog, '微信登录').click();
    await button(popup(page), '关闭').click();
    await popup(page).waitFor({ state: 'detached' });
    await button(dialog, '抖音登录').click();
    await popup(page).click({ position: { x: 5, y: 5 } });
    await popup(page).waitFor({ state: 'detached' });
    assert.equal(await button(dialog, '登录').isDisabled(), false);
    await context.close();
  });
});

describe('WeChat return to a browser tab', () => {
  it('a stale state does nothing; the state this tab started signs in', async () => {
    const { page, context, requests, returns } = await openSettings();
    let dialog = await openDialog(page);
    await button(dialog, '微信登录').click();
    await popup(page).locator('.fake-wx-scan').waitFor();
    await button(popup(page), '关闭').click();
    // The tab holds the state of the popup it opened; a return with another one is not ours.
    await page.goto(`${svc.base}/?code=${await devCode('wx', 'mallory')}&state=stale123`);
    await page.locator('.nav-bar').waitFor();
    await page.waitForLoadState('networkidle');
    assert.ok(!requests.includes('/api/mine/wx-web-login'), 'no sign-in for a stale state');
    assert.equal((await mineRecord(page)).wxBound, false);

    // The real round trip: WeChat sends the whole tab back with the popup's state.
    await page.goto(svc.base + '/pages/settings/index');
    dialog = await openDialog(page);
    await button(dialog, '微信登录').click();
    await popup(page).locator('.fake-wx-scan').waitFor();
    await page.evaluate(() => (window.__fakeWx = { user: 'wxweb', returnBy: 'redirect' }));
    await popup(page).locator('.fake-wx-scan').click();
    await page.waitForURL((u) => u.searchParams.has('code') || u.pathname === '/pages/today/index');
    const m = await waitForRecord(page, (r) => r.wxBound === true, 'a WeChat sign-in');
    assert.equal(m.wxNick, 'wxweb');
    assert.equal(m.wxEverLogin, true);
    // Used once: loading the same return address again signs in no second time.
    assert.equal(requests.filter((p) => p === '/api/mine/wx-web-login').length, 1);
    const back = returns.at(-1);
    assert.ok(back && !back.includes('stale'), back);
    await page.goto(back);
    await page.locator('.nav-bar').waitFor();
    await page.waitForLoadState('networkidle');
    assert.equal(requests.filter((p) => p === '/api/mine/wx-web-login').length, 1);
    await context.close();
  });
});

describe('Cloud download after a sign-in', () => {
  it('keeps a newer local kind when the user declines, takes an older one silently, and brings the focus history back', async () => {
    const user = newName('cloud');
    const anonId = 'CLDACCT2';
    await makeAccount(anonId, user);
    const cloudTasks = [{ id: 'old', name: '云端旧任务', target: '1页', emoji: '☁️' }];
    const cloudSchedule = [{ time: '06:00-07:00', content: '云端作息', emoji: '☁️', type: '学习' }];
    await api('mine/data', { method: 'POST', body: { anonId, kind: 'tasks', data: cloudTasks, product: 'lumora' }, anonId });
    await api('mine/data', { method: 'POST', body: { anonId, kind: 'schedule', data: cloudSchedule, product: 'lumora' }, anonId });
    const cloudAt = (await api('mine/data?kind=tasks', { anonId })).updatedAt;
    assert.ok(cloudAt > 1e12, `updatedAt in ms: ${cloudAt}`);

    // Signed out earlier: the family's own data waits parked while samples are shown.
    const mineTasks = [{ id: 'mine', name: '本机新任务', target: '2页', emoji: '📝' }];
    const history = [{ date: cloudAt - 86_400_000, start: cloudAt - 86_000_000, end: cloudAt - 85_000_000, total: 3, distract: 0, score: 95, name: '妈妈', note: '' }];
    const backup = {
      savedAt: cloudAt,
      data: { tasks: mineTasks, schedule: [{ time: '08:00-09:00', content: '本机旧作息', emoji: '📖', type: '学习' }], companionHistory: history },
      changedAt: { tasks: cloudAt + 60_000, schedule: cloudAt - 60_000, companionHistory: cloudAt - 60_000 },
    };
    const store = {
      mp_first_boot_v1: JSON.stringify({ data: '1' }),
      mp_guide_seen: JSON.stringify({ data: true }),
      mp_mine: JSON.stringify({ data: JSON.stringify({ anonId: 'SAMPLE23', mode: 'sample' }) }),
      mp_kind_tasks: kindText([{ id: 'hw', name: '示例任务', target: '1页', emoji: '📝' }]),
      mp_kind_companionHistory: kindText([{ ...history[0], name: '示例' }]),
      mp_real_backup: JSON.stringify({ data: JSON.stringify(backup) }),
    };
    const { page, context } = await openSettings(store);
    const dialog = await openDialog(page);
    await dialog.getByPlaceholder('用户名（3位以上）').fill(user);
    await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
    await button(dialog, '登录').click();
    await gate(page).waitFor({ state: 'detached' });

    const ask = page.getByRole('dialog', { name: '本机数据较新' });
    await ask.waitFor();
    assert.match(await ask.innerText(), /「每日任务」/);
    assert.doesNotMatch(await ask.innerText(), /作息表/);
    await button(ask, '保留本机').click();
    await ask.waitFor({ state: 'detached' });
    assert.deepEqual(await readKind(page, 'tasks'), mineTasks);
    assert.deepEqual(await readKind(page, 'schedule'), cloudSchedule);
    assert.deepEqual(await readKind(page, 'companionHistory'), history);
    assert.equal((await mineRecord(page)).mode, 'real');
    await context.close();
  });
});

describe('One family on two computers', () => {
  it('sets up on the first, uploads, signs in on the second and finds the same week', async () => {
    // The first computer: register from the dialog, enter a task, upload with the guardian's consent.
    const first = await openSettings();
    const dialog = await openDialog(first.page);
    const user = newName('fam');
    await dialog.getByPlaceholder('用户名（3位以上）').fill(user);
    await dialog.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
    await button(dialog, '注册').click();
    await assertLeftSampleMode(first.page);
    await button(first.page, '＋ 添加任务').click();
    await first.page.locator('[data-card="settings-tasks"] .ed-rows > li').first().getByPlaceholder('任务名').fill('背古诗');
    await first.page.keyboard.press('Tab');
    await first.page.waitForFunction(() => (localStorage.getItem('mp_kind_tasks') ?? '').includes('背古诗'));
    await button(first.page.locator('[data-card="settings-data"]'), '☁️ 同步到云端').click();
    await button(first.page, '同意并上传').click();
    await toastSays(first.page, '已同步 14 项');
    await first.context.close();

    // The second computer starts with the samples; signing in replaces them with the family's own data.
    const second = await openSettings();
    const signIn = await openDialog(second.page);
    await signIn.getByPlaceholder('用户名（3位以上）').fill(user);
    await signIn.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
    await button(signIn, '登录').click();
    await gate(second.page).waitFor({ state: 'detached' });
    await second.page.waitForFunction(() => (localStorage.getItem('mp_kind_tasks') ?? '').includes('背古诗'), null, { timeout: 15000 });
    const tasks = await readKind(second.page, 'tasks');
    assert.deepEqual(tasks.map((t) => t.name), ['背古诗']);
    assert.equal((await mineRecord(second.page)).username, user);
    // The page shows it without a reload.
    await second.page.waitForFunction(
      () => document.querySelector('[data-card="settings-tasks"] input[placeholder="任务名"]')?.value === '背古诗',
      null,
      { timeout: 5000 },
    );
    await second.context.close();
  });
});
