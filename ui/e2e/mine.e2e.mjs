// The mine page as a parent uses it, against the real service: an account made, signed into, renamed,
// re-passworded, recovered by picture code and signed out of; the privacy overlay with its article (also a
// hostile one), the personalised switch and account deletion online and offline; the logo cropper, the
// custom title, the invitation and member cards; and the three-column layout in both font sizes.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { cpSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { closeBrowser, expectToast, kindText, mineRecord, openPage, readKind, recordWhere } from './lib.mjs';
import { FIXED_CAPTCHA_ANSWER, startService } from './run.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const MINE = '/pages/mine/index';
const PWD = 'abc123';
const BIG = { ui_prefs: JSON.stringify({ data: { theme: 'warm', big: true } }) };
const DESKTOP_READY = { mp_privacy_gate: JSON.stringify({ data: true }) };

// The account tests sign in, register and reset many times within a minute: they get a service of their
// own whose per-address limits are off, so they never trip over each other or over other test files.
let svc;
before(async () => {
  svc = await startService({
    extraArgs: ['--rate-limit', 'sign-in=0/1m', '--rate-limit', 'reset=0/1m', '--rate-limit', 'new-account=0/1h'],
  });
});
after(async () => {
  await closeBrowser();
  svc?.stop();
});

const section = (page, key) => page.locator(`[data-card="mine-${key}"]`);
const account = (page) => section(page, 'account');
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

let serial = 0;
/** A user name nobody in this run has taken (the service's database lives for the whole run). */
function newName(prefix = 'mom') {
  serial++;
  return `${prefix}${Date.now().toString(36).slice(-5)}${serial}`;
}

/** Only loopback is reachable: the platforms' sign-in pages and scripts answer empty. */
async function keepOffline(context) {
  await context.route(
    (url) => url.hostname !== '127.0.0.1',
    (route) => route.fulfill({ status: 200, contentType: 'text/html', body: '' }),
  );
}

async function openMine(opts = {}) {
  const r = await openPage('/icons/icon.svg', opts);
  await keepOffline(r.context);
  await r.page.goto(svc.base + MINE);
  await account(r.page).waitFor();
  return r;
}

function signedOutForm(page) {
  const form = account(page).getByTestId('account-form');
  return {
    form,
    name: form.getByPlaceholder('用户名（3-20位）'),
    pwd: form.getByPlaceholder('密码（6-20位，含字母和数字）'),
  };
}

async function register(page, name, pwd = PWD) {
  const f = signedOutForm(page);
  await f.name.fill(name);
  await f.pwd.fill(pwd);
  await button(f.form, '注册').click();
  await expectToast(page, '账号已设置：' + name);
  await account(page).getByTestId('account-user').waitFor();
  // The account number and invitation code come with the account state fetched after registering.
  return recordWhere(page, (m) => m.username !== '' && m.numId !== '' && m.mode === 'real', 'held the new account');
}

async function signIn(page, name, pwd) {
  const f = signedOutForm(page);
  await f.name.fill(name);
  await f.pwd.fill(pwd);
  await button(f.form, '登录').click();
  await expectToast(page, `${name}，欢迎回来！`);
  await account(page).getByTestId('account-user').waitFor();
}

async function signOut(page, toast = '已退出登录，已切换到示例数据试玩') {
  await button(account(page), '退出登录').click();
  await expectToast(page, toast);
  await account(page).getByTestId('account-form').waitFor();
}

/** Signs in straight at the service (not through a page): the status tells whether the account exists. */
async function serviceLogin(name, password) {
  const res = await fetch(`${svc.base}/api/mine/login`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Product': 'lumora' },
    body: JSON.stringify({ username: name, password, product: 'lumora' }),
  });
  return res.status;
}

describe('Account section', () => {
  it('registers with the page\'s own rules, signs in, renames, changes the password and signs out', async () => {
    const { page, context } = await openMine();
    const binds = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/mine/bind')) binds.push(r.url());
    });
    assert.match(await account(page).getByTestId('wx-row').innerText(), /微信：未登录\s*微信登录/);
    assert.match(await account(page).getByTestId('dy-row').innerText(), /抖音：未登录\s*抖音登录/);

    const user = newName();
    const f = signedOutForm(page);
    for (const [name, pwd, said] of [
      ['ab', PWD, '用户名需 3-20 位'],
      [user, 'abc12', '密码需 6-20 位'],
      [user, 'abcdefg', '密码需同时含字母和数字'],
      [user, 'abc 123', '密码需 6-20 位'],
    ]) {
      await f.name.fill(name);
      await f.pwd.fill(pwd);
      await button(f.form, '注册').click();
      await expectToast(page, said);
    }
    // The name alone: the page asks for both before sending anything.
    await f.pwd.fill('');
    await button(f.form, '登录').click();
    await expectToast(page, '请输入用户名和密码');
    assert.equal(binds.length, 0, 'no registration may reach the service before the checks pass');

    const made = await register(page, user);
    assert.equal(binds.length, 1);
    assert.match(made.numId, /^\d+$/);
    assert.equal(await signedOutForm(page).form.count(), 0);
    assert.match(await account(page).getByTestId('account-user').innerText(), new RegExp(user));

    await signOut(page);
    const out = await mineRecord(page);
    assert.deepEqual([out.username, out.anonId, out.numId, out.mode], ['', '', '', 'sample']);

    // A wrong password: the service's own words.
    const g = signedOutForm(page);
    await g.name.fill(user);
    await g.pwd.fill('wrong123');
    await button(g.form, '登录').click();
    await expectToast(page, '用户名或密码错误');
    assert.equal(await g.name.inputValue(), user, 'a failed sign-in keeps the inputs');

    await signIn(page, user, PWD);
    assert.equal(await signedOutForm(page).form.count(), 0);
    const back = await recordWhere(page, (m) => m.numId !== '' && m.mode === 'real', 'came back signed in');
    assert.equal(back.numId, made.numId);

    // Rename: the panel opens with the current name; the length rule comes before any request.
    const acct = account(page);
    await button(acct, '改名').click();
    const renameInput = acct.getByPlaceholder('新用户名（3-20位）');
    assert.equal(await renameInput.inputValue(), user);
    await renameInput.fill('yo');
    await button(acct, '确认改名').click();
    await expectToast(page, '用户名需 3-20 位');
    const renamed = newName('dad');
    await renameInput.fill(renamed);
    await button(acct, '确认改名').click();
    await expectToast(page, '已改名为 ' + renamed);
    await acct.getByTestId('rename-panel').waitFor({ state: 'detached' });
    assert.match(await acct.getByTestId('account-user').innerText(), new RegExp(renamed));
    assert.equal((await mineRecord(page)).username, renamed);

    // "改密" closes the rename panel and opens its own.
    await button(acct, '改名').click();
    await button(acct, '改密').click();
    assert.equal(await acct.getByTestId('rename-panel').count(), 0);
    const panel = acct.getByTestId('password-panel');
    await panel.getByPlaceholder('当前密码').fill('nope123');
    await panel.getByPlaceholder('新密码（6-20位，含字母和数字）').fill('xyz789');
    await button(panel, '确认改密').click();
    await expectToast(page, '当前密码错误');
    await panel.getByPlaceholder('新密码（6-20位，含字母和数字）').fill('xyzxyz');
    await button(panel, '确认改密').click();
    await expectToast(page, '密码需同时含字母和数字');
    await panel.getByPlaceholder('当前密码').fill(PWD);
    await panel.getByPlaceholder('新密码（6-20位，含字母和数字）').fill('xyz789');
    await button(panel, '确认改密').click();
    await expectToast(page, '密码已修改');
    await panel.waitFor({ state: 'detached' });

    await signOut(page);
    await signIn(page, renamed, 'xyz789');
    await context.close();
  });

  it('recovers a password with the picture code, the last four of the account number and a new password', async () => {
    const { page, context } = await openMine();
    const user = newName();
    const { numId } = await register(page, user);
    await signOut(page);

    await button(signedOutForm(page).form, '找回').click();
    const panel = account(page).getByTestId('reset-panel');
    const picture = panel.locator('.captcha img');
    await picture.waitFor();
    assert.match(await picture.getAttribute('src'), /^data:image\/svg\+xml;utf8,%3Csvg/);
    const answer = panel.getByPlaceholder('图形码（不区分大小写）');
    const fields = async (a, u, last4, pwd) => {
      await answer.fill(a);
      await panel.getByPlaceholder('用户名', { exact: true }).fill(u);
      await panel.getByPlaceholder('会员号后4位').fill(last4);
      await panel.getByPlaceholder('新密码（6-20位，含字母和数字）').fill(pwd);
    };
    const resets = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/mine/reset-password')) resets.push(r.postDataJSON());
    });

    await fields('', user, numId.slice(-4), 'reset123');
    await button(panel, '重置密码').click();
    await expectToast(page, '请填写用户名、会员号后4位、新密码和图形码');
    await fields(FIXED_CAPTCHA_ANSWER, user, '12a4', 'reset123');
    await button(panel, '重置密码').click();
    await expectToast(page, '会员号后4位应为 4 位数字');
    assert.equal(resets.length, 0);

    // A wrong answer: the service's words, and a new picture with the answer emptied.
    const firstPicture = await picture.getAttribute('src');
    await fields('ZZZZ', user, numId.slice(-4), 'reset123');
    await button(panel, '重置密码').click();
    await expectToast(page, '图形码错误或已失效，请刷新重试');
    await page.waitForFunction(
      (before) => {
        const img = document.querySelector('[data-testid=reset-panel] .captcha img');
        return img && img.getAttribute('src') !== before;
      },
      firstPicture,
    );
    assert.equal(await answer.inputValue(), '');

    // Typed in lower case with blanks around: still the picture's answer.
    const wrongFour = numId.slice(-4) === '0000' ? '1111' : '0000';
    await fields(` ${FIXED_CAPTCHA_ANSWER.toLowerCase()} `, user, wrongFour, 'reset123');
    await button(panel, '重置密码').click();
    await expectToast(page, '用户名或会员号后4位不正确');
    await picture.waitFor();

    await fields(FIXED_CAPTCHA_ANSWER.toLowerCase(), ` ${user} `, numId.slice(-4), 'reset123');
    await button(panel, '重置密码').click();
    await expectToast(page, '密码已重置，请用新密码登录');
    await panel.waitFor({ state: 'detached' });
    assert.deepEqual(
      { ...resets.at(-1), captchaToken: typeof resets.at(-1).captchaToken },
      { username: user, numLast4: numId.slice(-4), newPwd: 'reset123', captchaToken: 'string', captchaAnswer: FIXED_CAPTCHA_ANSWER.toLowerCase() },
    );

    await signIn(page, user, 'reset123');
    await context.close();
  });

  it('signing out brings the samples back, keeps the family\'s focus history for the next sign-in, and a new identifier is drawn', async () => {
    const { page, context } = await openMine();
    const user = newName();
    await register(page, user);
    const own = [{ date: Date.parse('2026-05-04T00:00:00+08:00'), start: 1, end: 2, total: 6, distract: 0, score: 99, name: '自己的记录', note: '' }];
    await page.evaluate((text) => localStorage.setItem('mp_kind_companionHistory', text), kindText(own));

    await signOut(page);
    const samples = await readKind(page, 'companionHistory');
    assert.ok(Array.isArray(samples) && samples.length > 1, 'the samples fill the focus history');
    assert.ok(!samples.some((e) => e.name === '自己的记录'));
    const signedOut = await mineRecord(page);
    assert.deepEqual([signedOut.anonId, signedOut.wxEverLogin, signedOut.dyEverLogin], ['', false, false]);

    // Shown again (Today, then the header's logo): the page draws a new anonymous identifier.
    await page.locator('.nav-bar [data-nav-key=today]').click();
    await page.waitForURL('**/pages/today/index');
    await page.locator('.app-header .brand').click();
    await account(page).waitFor();
    const drawn = await recordWhere(page, (m) => /^[A-HJ-NP-Z2-9]{8}$/.test(m.anonId), 'got a new anonymous identifier');
    assert.equal(drawn.username, '');

    await signIn(page, user, PWD);
    await page.waitForLoadState('networkidle');
    assert.deepEqual(await readKind(page, 'companionHistory'), own);
    assert.equal((await mineRecord(page)).mode, 'real');
    await context.close();
  });

  it('"微信登录" opens the QR popup; closing it changes nothing', async () => {
    const { page, context } = await openMine();
    const before = await mineRecord(page);
    await button(account(page), '微信登录').click();
    const popup = page.getByTestId('login-popup');
    await popup.waitFor();
    assert.equal(await popup.getByRole('heading').innerText(), '微信登录');
    await popup.getByRole('button', { name: '关闭' }).click();
    await popup.waitFor({ state: 'detached' });
    assert.deepEqual(await mineRecord(page), before);
    assert.match(await account(page).getByTestId('wx-row').innerText(), /微信：未登录/);
    await context.close();
  });

  it('"抖音登录" through the popup: a forged state is refused, the real return signs in and leaves sample mode', async () => {
    const { page, context } = await openMine();
    assert.equal((await mineRecord(page)).mode ?? 'sample', 'sample');
    const popup = page.getByTestId('login-popup');
    const stateOfPopup = async () => {
      await button(account(page), '抖音登录').click();
      await popup.waitFor();
      return new URL(await popup.locator('iframe').getAttribute('src')).searchParams.get('state');
    };
    const devCode = async (user) => {
      const res = await fetch(`${svc.base}/api/dev/identity/code?provider=dy&user=${encodeURIComponent(user)}`);
      return (await res.json()).code;
    };
    const post = (data) => page.evaluate((d) => window.postMessage(d, window.location.origin), data);

    const forged = await stateOfPopup();
    await post({ type: 'lumora-douyin-code', code: await devCode('小豆妈'), state: forged + 'x' });
    await expectToast(page, '登录校验失败，请重新发起抖音登录');
    assert.equal((await mineRecord(page)).dyBound, false);

    const state = await stateOfPopup();
    await post({ type: 'lumora-douyin-code', code: await devCode('小豆妈'), state });
    await popup.waitFor({ state: 'detached' });
    const signed = await recordWhere(page, (m) => m.dyBound === true && m.mode === 'real', 'signed in with Douyin');
    assert.equal(signed.dyEverLogin, true);
    assert.equal(await account(page).getByTestId('dy-row').locator('.p-text').innerText(), '已登录 ✓ 抖音 · 小豆妈');
    assert.equal(await button(account(page), '抖音登录').count(), 0);
    // Signed in with Douyin only: the user-name inputs stay, to bind a name and password to the account.
    await signedOutForm(page).form.waitFor();
    await context.close();
  });
});

describe('Privacy overlay', () => {
  async function openOverlay(page) {
    await page.getByTestId('privacy-link').click();
    const overlay = page.getByTestId('privacy-overlay');
    await overlay.waitFor();
    assert.equal(await overlay.getByRole('heading', { name: '📄 隐私政策' }).innerText(), '📄 隐私政策');
    return overlay;
  }

  it('shows the policy article with its date, and the personalised switch is stored and reported', async () => {
    const { page, context } = await openMine();
    const overlay = await openOverlay(page);
    const article = overlay.getByTestId('privacy-article');
    await article.waitFor();
    assert.match(await article.innerText(), /我们非常重视你和孩子的个人信息/);
    assert.equal(await overlay.getByTestId('privacy-date').innerText(), '更新时间：2026-12-15');

    const rec = overlay.getByTestId('personal-rec');
    assert.equal((await rec.innerText()).trim(), '个性化推荐：开');
    const report = page.waitForRequest((r) => r.url().endsWith('/api/mine/set-personalize'));
    await rec.click();
    await expectToast(page, '个性化推荐已关闭');
    const body = (await report).postDataJSON();
    const stored = await mineRecord(page);
    assert.deepEqual(body, { anonId: stored.anonId, personalRec: false });
    assert.equal(stored.personalRec, false);
    assert.equal((await rec.innerText()).trim(), '个性化推荐：关');

    // ✕ closes; opened again it starts afresh and reads the stored choice.
    await overlay.getByRole('button', { name: '关闭' }).click();
    await overlay.waitFor({ state: 'detached' });
    const again = await openOverlay(page);
    await again.getByTestId('privacy-article').waitFor();
    assert.equal((await again.getByTestId('personal-rec').innerText()).trim(), '个性化推荐：关');
    await again.getByTestId('personal-rec').click();
    await expectToast(page, '个性化推荐已开启');
    assert.equal((await mineRecord(page)).personalRec, true);
    // A tap on the dimmed layer closes it too.
    await page.mouse.click(5, 5);
    await again.waitFor({ state: 'detached' });
    await context.close();
  });

  it('a failed article request shows the failure text and no account controls', async () => {
    const { page, context } = await openMine();
    await page.route('**/api/docs/articles*', (route) => route.abort());
    const overlay = await openOverlay(page);
    await overlay.getByText('隐私政策加载失败，请检查网络后重试。').waitFor();
    assert.equal(await overlay.getByTestId('personal-rec').count(), 0);
    assert.equal(await overlay.getByText('注销账号').count(), 0);
    await context.close();
  });

  it('an article found by its title is rendered as formatting only: scripts and event attributes never run', async () => {
    const data = mkdtempSync(join(tmpdir(), 'lumora-articles-'));
    cpSync(resolve(here, '..', '..', 'service', 'data'), data, { recursive: true });
    const hostile = [
      '<h2>隐私政策（测试）</h2><p>第一条 <b>加粗</b> <a href="https://example.invalid/more">更多</a></p>',
      '<img src="x" onerror="window.__pwned=\'img\'">',
      '<script>window.__pwned=\'script\'</script>',
      '<p onclick="window.__pwned=\'click\'" id="clickme">点我</p>',
      '<a href="javascript:window.__pwned=\'link\'" id="jslink">坏链接</a>',
      '<iframe src="javascript:parent.__pwned=\'frame\'"></iframe>',
      '<svg><script>window.__pwned=\'svg\'</script></svg>',
    ].join('');
    writeFileSync(join(data, 'articles.json'), JSON.stringify([{ slug: 'terms', title: '隐私政策', bodyHtml: hostile }]));
    const svc = await startService({ dataDir: data });
    try {
      const { page, context } = await openPage('/icons/icon.svg');
      await page.goto(svc.base + MINE);
      const overlay = await openOverlay(page);
      const article = overlay.getByTestId('privacy-article');
      await article.waitFor();
      assert.match(await article.innerText(), /隐私政策（测试）\s*第一条 加粗 更多/);
      assert.equal(await article.locator('b').innerText(), '加粗');
      // The broken picture has had its chance to fail; the paragraph is clicked.
      await page.waitForFunction(() => [...document.querySelectorAll('[data-testid=privacy-article] img')].every((i) => i.complete));
      if ((await article.locator('#clickme').count()) > 0) await article.locator('#clickme').click();
      const html = await article.innerHTML();
      for (const bad of ['<script', 'onerror', 'onclick', 'javascript:', '<iframe']) assert.ok(!html.includes(bad), `${bad} left in ${html}`);
      assert.equal(await page.evaluate(() => window.__pwned ?? null), null);
      // Links open outside the program.
      assert.equal(await article.locator('a[href^="https:"]').getAttribute('target'), '_blank');
      assert.equal(await overlay.getByTestId('privacy-date').count(), 0, 'no date line without a change date');
      await overlay.getByTestId('personal-rec').waitFor();
      await context.close();
    } finally {
      svc.stop();
      rmSync(data, { recursive: true, force: true });
    }
  });
});

describe('Account deletion', () => {
  /** Notes the store's keys as the document goes away, in the tab's own storage, which survives a reload. */
  async function watchUnload(page) {
    await page.evaluate(() => {
      window.__beforeRestart = true;
      window.addEventListener('pagehide', () => sessionStorage.setItem('__keysAtUnload', JSON.stringify(Object.keys(localStorage))));
    });
  }

  async function askDeletion(page) {
    await page.getByTestId('privacy-link').click();
    const overlay = page.getByTestId('privacy-overlay');
    await overlay.getByTestId('privacy-article').waitFor();
    await overlay.getByRole('button', { name: '注销账号' }).click();
    const dialog = page.getByRole('dialog', { name: '注销账号' });
    await dialog.waitFor();
    assert.equal(await dialog.locator('.dialog-text').innerText(), '注销后，账号与全部数据将被永久删除且不可恢复。确定注销吗？');
    const ok = button(dialog, '确定注销');
    assert.equal(await ok.evaluate((b) => getComputedStyle(b).backgroundColor), 'rgb(220, 38, 38)');
    await ok.click();
  }

  async function restartedOnToday(page) {
    await page.waitForURL('**/pages/today/index', { timeout: 8000 });
    await page.waitForFunction(() => window.__beforeRestart === undefined, null, { timeout: 8000 });
    await page.locator('[data-testid=checkin-card]').waitFor();
    return page.evaluate(() => JSON.parse(sessionStorage.getItem('__keysAtUnload') ?? 'null'));
  }

  const PREFS = { ui_prefs: JSON.stringify({ data: { theme: 'cool', big: false } }) };

  it('with the service up: the account is deleted there, every "mp_" key goes, the preferences stay, and the program starts afresh on Today', async () => {
    const { page, context } = await openMine({ store: PREFS });
    const user = newName();
    const before = await register(page, user);
    await page.evaluate(() => localStorage.setItem('mp_extra_marker', '{"data":1}'));
    await watchUnload(page);
    await askDeletion(page);
    await expectToast(page, '账号已注销，数据已清除');
    const keys = await restartedOnToday(page);
    assert.ok(Array.isArray(keys), 'the document was unloaded (a real reload)');
    assert.deepEqual(keys.filter((k) => k.startsWith('mp_')), []);
    assert.ok(keys.includes('ui_prefs'));
    assert.equal(await page.evaluate(() => localStorage.getItem('mp_extra_marker')), null);
    assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('ui_prefs')).data), { theme: 'cool', big: false });
    // A first start: samples and no account; the old identifier is gone.
    const after = await mineRecord(page);
    assert.notEqual(after?.anonId, before.anonId);
    assert.equal(after?.username ?? '', '');
    assert.equal(await serviceLogin(user, PWD), 401, 'the account is gone from the service');
    await context.close();
  });

  it('with the service unreachable: nothing is wiped and the error is shown; "仅清除本机数据" wipes this device only when chosen', async () => {
    const { page, context } = await openMine({ store: PREFS });
    const user = newName();
    await register(page, user);
    await page.route('**/api/mine/delete-account', (route) => route.abort());
    await watchUnload(page);
    const snapshot = () => page.evaluate(() => Object.fromEntries(Object.keys(localStorage).filter((k) => k.startsWith('mp_')).map((k) => [k, localStorage.getItem(k)])));
    const kept = await snapshot();

    await askDeletion(page);
    const failed = page.getByRole('dialog', { name: '账号未能注销' });
    await failed.waitFor();
    assert.match(await failed.innerText(), /网络异常，请检查网络后重试/);
    await button(failed, '保留').click();
    await failed.waitFor({ state: 'detached' });
    assert.deepEqual(await snapshot(), kept);
    assert.equal(await page.evaluate(() => window.__beforeRestart), true, 'no restart');
    assert.match(await account(page).getByTestId('account-user').innerText(), new RegExp(user));

    await page.getByTestId('privacy-overlay').getByRole('button', { name: '注销账号' }).click();
    await button(page.getByRole('dialog', { name: '注销账号' }), '确定注销').click();
    await button(page.getByRole('dialog', { name: '账号未能注销' }), '仅清除本机数据').click();
    await expectToast(page, '本机数据已清除');
    const keys = await restartedOnToday(page);
    assert.deepEqual(keys.filter((k) => k.startsWith('mp_')), []);
    assert.ok(keys.includes('ui_prefs'));
    assert.equal(await serviceLogin(user, PWD), 200, 'the account is still on the service');
    await context.close();
  });
});

describe('Branding, invitation and member cards', () => {
  /** A PNG of the given size, drawn in the page (a gradient, so the crop has something to show). */
  async function pngOf(page, w, h) {
    const b64 = await page.evaluate(
      ([w, h]) => {
        const c = document.createElement('canvas');
        c.width = w;
        c.height = h;
        const ctx = c.getContext('2d');
        const g = ctx.createLinearGradient(0, 0, w, h);
        g.addColorStop(0, '#f59e0b');
        g.addColorStop(1, '#0ea5e9');
        ctx.fillStyle = g;
        ctx.fillRect(0, 0, w, h);
        return c.toDataURL('image/png').split(',')[1];
      },
      [w, h],
    );
    return Buffer.from(b64, 'base64');
  }

  it('a chosen picture is cropped to a 44 × 44 logo that the header shows; the title is cut to five characters; clearing drops the logo', async () => {
    const { page, context } = await openMine();
    const brand = section(page, 'branding');
    const headerLogo = page.locator('.app-header .brand .logo');
    const defaultLogo = await headerLogo.getAttribute('src');
    const picker = brand.locator('input[type=file]');

    // Not a picture: the cropper says so and closes.
    await picker.setInputFiles({ name: 'notes.png', mimeType: 'image/png', buffer: Buffer.from('not a picture') });
    await expectToast(page, '图片解析失败');
    await page.getByTestId('crop-dialog').waitFor({ state: 'detached' });

    await picker.setInputFiles({ name: 'wide.png', mimeType: 'image/png', buffer: await pngOf(page, 4000, 1000) });
    const dialog = page.getByTestId('crop-dialog');
    await dialog.waitFor();
    assert.match(await dialog.innerText(), /裁剪 Logo（正方形）[\s\S]*拖动选区域 · 滚轮\/双指缩放/);
    await button(dialog, '取消').click();
    await dialog.waitFor({ state: 'detached' });
    assert.equal((await mineRecord(page)).profile?.logo ?? null, null);

    await picker.setInputFiles({ name: 'wide.png', mimeType: 'image/png', buffer: await pngOf(page, 4000, 1000) });
    await dialog.waitFor();
    const stage = dialog.locator('canvas');
    const box = await stage.boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    for (let i = 0; i < 12; i++) await page.mouse.wheel(0, 120);
    await page.mouse.down();
    await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2 + 40, { steps: 4 });
    await page.mouse.up();
    const upload = page.waitForRequest((r) => r.url().endsWith('/api/mine/profile'));
    await button(dialog, '确定').click();
    await expectToast(page, 'Logo 已更新（正方形 44x44）');
    await dialog.waitFor({ state: 'detached' });
    const logo = (await mineRecord(page)).profile.logo;
    assert.match(logo, /^data:image\/jpeg;base64,/);
    assert.ok(logo.length <= 4900, `logo of ${logo.length} characters`);
    const size = await page.evaluate(async (src) => {
      const img = new Image();
      img.src = src;
      await img.decode();
      return [img.naturalWidth, img.naturalHeight];
    }, logo);
    assert.deepEqual(size, [44, 44]);
    assert.equal((await upload).postDataJSON().logo, logo);
    await page.waitForFunction((src) => document.querySelector('.app-header .brand .logo')?.getAttribute('src') === src, logo);
    assert.equal(await brand.getByTestId('branding-logo').getAttribute('src'), logo);

    // Seven characters typed: five are kept, and the header shows them.
    const title = brand.getByPlaceholder('留空用默认「Lumora」，最多5个汉字');
    await title.evaluate((el) => {
      el.value = '豆豆成长记录本';
      el.dispatchEvent(new Event('input'));
    });
    const titled = page.waitForRequest((r) => r.url().endsWith('/api/mine/profile'));
    await button(brand, '应用').click();
    await expectToast(page, '已应用');
    assert.deepEqual((await titled).postDataJSON(), { logo, title: '豆豆成长记', product: 'lumora', anonId: (await mineRecord(page)).anonId });
    assert.equal((await mineRecord(page)).profile.title, '豆豆成长记');
    await page.waitForFunction(() => document.querySelector('.app-header .brand .title')?.textContent.trim() === '豆豆成长记');
    assert.match(await page.getByTestId('invite-preview').innerText(), /豆豆成长记/);

    await button(brand, '清除自定义').click();
    await expectToast(page, '已清除自定义 Logo');
    const cleared = (await mineRecord(page)).profile;
    assert.equal(cleared.logo, null);
    assert.equal(cleared.title, '豆豆成长记');
    await page.waitForFunction((src) => document.querySelector('.app-header .brand .logo')?.getAttribute('src') === src, defaultLogo);
    assert.match(await page.getByTestId('invite-preview').innerText(), /🐾/);

    // An empty title goes back to the brand name.
    await title.fill('');
    await button(brand, '应用').click();
    await expectToast(page, '已应用');
    assert.equal((await mineRecord(page)).profile.title, undefined);
    await page.waitForFunction(() => document.querySelector('.app-header .brand .title')?.textContent.trim() === 'Lumora');
    await context.close();
  });

  it('a title the text check flags is neither kept nor sent', async () => {
    const { page, context } = await openMine();
    const brand = section(page, 'branding');
    const uploads = [];
    page.on('request', (r) => {
      if (r.url().endsWith('/api/mine/profile')) uploads.push(r);
    });
    await brand.getByPlaceholder('留空用默认「Lumora」，最多5个汉字').fill('傻逼');
    await button(brand, '应用').click();
    await expectToast(page, '文字存在风险，请重新输入');
    assert.equal((await mineRecord(page)).profile?.title, undefined);
    assert.equal(uploads.length, 0);
    await context.close();
  });

  it('without an account: the member card reads "—", saves as "Lumora会员卡.png"; sharing the invitation shows "—" and takes the daily reward once', async () => {
    const { page, context } = await openMine();
    const card = page.getByTestId('member-card');
    await recordWhere(page, (m) => m.anonId !== '', 'got an identifier');
    const { firstUseDate, anonId } = await mineRecord(page);
    const day = new Date(firstUseDate).toLocaleDateString('sv-SE', { timeZone: 'Asia/Shanghai' });
    assert.equal((await card.getByTestId('member-num').innerText()).replace(/\s+/g, ' '), `会员号：— ${day}`);
    assert.match(await card.innerText(), /邀请码\s*—[\s\S]*已邀请\s*0 人[\s\S]*会员成长\s*Lv\.1 · 0/);
    assert.match(await section(page, 'member').innerText(), /点击卡片可保存为图片/);

    const saved = page.waitForEvent('download');
    await card.click();
    assert.equal((await saved).suggestedFilename(), 'Lumora会员卡.png');
    await expectToast(page, '会员卡图片已下载');

    const preview = page.getByTestId('invite-preview');
    assert.match((await preview.innerText()).replace(/\s+/g, ' '), /🐾 Lumora 邀请码 —/);
    const shared = page.waitForEvent('download');
    await button(section(page, 'branding'), '一键分享').click();
    assert.equal((await shared).suggestedFilename(), 'Lumora分享卡.png');
    await expectToast(page, '分享成功 +20');
    const rewarded = await recordWhere(page, (m) => m.growth && m.growth.points === 20, 'kept the share reward');
    assert.equal(rewarded.anonId, anonId);
    assert.match(await card.innerText(), /Lv\.1 · 20/);
    await page.locator('.toast').waitFor({ state: 'hidden' });
    await button(section(page, 'branding'), '一键分享').click();
    await expectToast(page, '今天已分享过，明天再来领 +20');
    await context.close();
  });

  it('on the desktop: the share text goes to the host with the code, never the identifier; the member card lands in the picture folder', async () => {
    const { page, context } = await openMine({ host: true, store: DESKTOP_READY });
    const user = newName();
    const { inviteCode, numId, anonId } = await register(page, user);
    await button(section(page, 'branding'), '一键分享').click();
    await page.waitForFunction(() => window.__hostCalls.some((c) => c.command === 'share_image'));
    const share = await page.evaluate(() => window.__hostCalls.find((c) => c.command === 'share_image').args);
    assert.equal(share.text, `我在用Lumora规划孩子的一天，邀请码 ${inviteCode}，一起养习惯~`);
    assert.ok(!share.text.includes(anonId));
    assert.match(share.base64, /^iVBORw0KGgo/);

    const card = page.getByTestId('member-card');
    assert.match(await card.getByTestId('member-num').innerText(), new RegExp(`^会员号：${numId}\\s+\\d{4}-\\d{2}-\\d{2}$`));
    await page.locator('.toast').waitFor({ state: 'hidden' });
    await card.click();
    await expectToast(page, '会员卡图片已保存到图片文件夹');
    const save = await page.evaluate(() => window.__hostCalls.find((c) => c.command === 'save_image_to_gallery').args);
    assert.equal(save.fileName, 'Lumora会员卡.png');
    assert.match(save.base64, /^iVBORw0KGgo/);
    await context.close();
  });
});

describe('Layout', () => {
  const KEYS = ['account', 'branding', 'member'];

  for (const width of [768, 1280]) {
    for (const big of [false, true]) {
      it(`${width} px${big ? ', big font' : ''}: ${width >= 1024 ? 'three columns side by side' : 'one column'}, the features row below, nothing wider than the window`, async () => {
        const { page, context } = await openMine({ viewport: { width, height: 900 }, store: big ? BIG : {} });
        await section(page, 'features').waitFor();
        const boxes = [];
        for (const k of [...KEYS, 'features']) boxes.push(await section(page, k).boundingBox());
        const [a, b, c, f] = boxes;
        if (width >= 1024) {
          for (const [l, r] of [[a, b], [b, c]]) {
            assert.ok(Math.abs(l.y - r.y) < 2, `tops ${l.y} and ${r.y}`);
            assert.ok(l.x + l.width <= r.x + 0.5, `columns overlap: ${JSON.stringify([l, r])}`);
          }
        } else {
          for (const [u, d] of [[a, b], [b, c]]) {
            assert.ok(Math.abs(u.x - d.x) < 1 && Math.abs(u.width - d.width) < 1, 'one column');
            assert.ok(u.y + u.height <= d.y + 0.5, 'stacked in order');
          }
        }
        assert.ok(f.y >= Math.max(...[a, b, c].map((r) => r.y + r.height)) - 0.5, 'features below the columns');
        assert.ok(f.width >= a.width, 'features across the page');
        const overflow = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
        assert.ok(overflow <= 0, `the page is ${overflow} px wider than the window`);
        await context.close();
      });
    }
  }
});
