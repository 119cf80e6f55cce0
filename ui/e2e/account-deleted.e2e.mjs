// Two computers on one account: the account is deleted on the first; the second, at its next contact with
// the service, signs out to the samples with its family data parked, says why, and never stores anything
// under the deleted identifier again.
import { after, before, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, expectToast, kindText, mineRecord, openPage, readKind, recordWhere } from './lib.mjs';
import { startService } from './run.mjs';

const MINE = '/pages/mine/index';
const PWD = 'abc123';

let svc;
before(async () => {
  svc = await startService({ extraArgs: ['--rate-limit', 'sign-in=0/1m', '--rate-limit', 'new-account=0/1h'] });
});
after(async () => {
  await closeBrowser();
  svc?.stop();
});

const account = (page) => page.locator('[data-card="mine-account"]');
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

async function openMine(opts = {}) {
  const r = await openPage('/icons/icon.svg', opts);
  // Only loopback is reachable: anything else answers empty.
  await r.context.route((url) => url.hostname !== '127.0.0.1', (route) => route.fulfill({ status: 200, body: '' }));
  await r.page.goto(svc.base + MINE);
  await account(r.page).waitFor();
  return r;
}

async function fillAccountForm(page, name, action) {
  const form = account(page).getByTestId('account-form');
  await form.getByPlaceholder('用户名（3-20位）').fill(name);
  await form.getByPlaceholder('密码（6-20位，含字母和数字）').fill(PWD);
  await button(form, action).click();
}

/** A call straight to the service under `anonId`: the status it answers. */
async function callAs(anonId, path, body) {
  const res = await fetch(`${svc.base}/api/${path}`, {
    method: body ? 'POST' : 'GET',
    headers: { 'Content-Type': 'application/json', 'X-Product': 'lumora', 'x-anon-id': anonId },
    body: body ? JSON.stringify({ anonId, ...body }) : undefined,
  });
  return { status: res.status, json: await res.json().catch(() => null) };
}

describe('An account deleted on another computer', () => {
  it('the other computer signs out at its next contact, keeps its data parked and uploads nothing', async () => {
    const user = `del${Date.now().toString(36).slice(-6)}`;
    const home = await openMine();
    await fillAccountForm(home.page, user, '注册');
    await expectToast(home.page, '账号已设置：' + user);
    const homeRecord = await recordWhere(home.page, (m) => m.username !== '' && m.mode === 'real', 'held the account');

    const laptop = await openMine();
    await fillAccountForm(laptop.page, user, '登录');
    await expectToast(laptop.page, `${user}，欢迎回来！`);
    await recordWhere(laptop.page, (m) => m.username !== '' && m.mode === 'real', 'held the account');
    assert.equal((await mineRecord(laptop.page)).anonId, homeRecord.anonId);
    // The family's own tasks on the laptop.
    const ours = [{ id: 'laptop-task', name: '练字', cat: '学习', icon: '✍️' }];
    await laptop.page.evaluate((text) => localStorage.setItem('mp_kind_tasks', text), kindText(ours));

    // Deleted on the home computer.
    await home.page.getByTestId('privacy-link').click();
    const overlay = home.page.getByTestId('privacy-overlay');
    await overlay.getByTestId('privacy-article').waitFor();
    await overlay.getByRole('button', { name: '注销账号' }).click();
    await button(home.page.getByRole('dialog', { name: '注销账号' }), '确定注销').click();
    await expectToast(home.page, '账号已注销，数据已清除');
    await home.context.close();

    // The laptop's next contact: opening the mine page asks for the account state.
    const uploads = [];
    laptop.page.on('request', (r) => {
      if (r.method() === 'POST' && r.url().includes('/api/mine/data')) uploads.push(r.postDataJSON());
    });
    await laptop.page.reload();
    await expectToast(laptop.page, '账号已在其他设备注销，已退出登录，已切换到示例数据试玩');
    await account(laptop.page).getByTestId('account-form').waitFor();
    const after = await recordWhere(laptop.page, (m) => m.mode === 'sample', 'went back to sample mode');
    assert.notEqual(after.anonId, homeRecord.anonId, 'the deleted identifier is dropped');
    assert.equal(after.username, '');
    // The samples are shown and the family's tasks wait in the park, as after "退出登录".
    assert.notDeepEqual(await readKind(laptop.page, 'tasks'), ours);
    const parked = await laptop.page.evaluate(() => JSON.parse(JSON.parse(localStorage.getItem('mp_real_backup')).data));
    assert.deepEqual(parked.data.tasks, ours);

    // The service keeps the identifier deleted: no read brings it back, no upload lands.
    assert.deepEqual(uploads.filter((u) => u.anonId === homeRecord.anonId), []);
    for (const [path, body] of [['mine/sync'], ['mine/data', { kind: 'tasks', data: ours, product: 'lumora' }], ['mine/data?kind=tasks']]) {
      const r = await callAs(homeRecord.anonId, path, body);
      assert.equal(r.status, 410, path);
      assert.equal(r.json?.error, 'account_deleted', path);
    }
    await laptop.context.close();
  });
});
