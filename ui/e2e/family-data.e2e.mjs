// The family's own data as a family enters it: a backup restored on a new computer, names typed with
// stray blanks, numbers typed the way Chinese input methods give them.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, kindText, mineRecord, openPage, readKind, toastText } from './lib.mjs';
import { fixtureCaches } from './recipe.fixture.mjs';

const WED = '2026-08-05T10:00:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const REAL = { ...NO_SAMPLES, mp_mine: JSON.stringify({ data: JSON.stringify({ mode: 'real', anonId: 'ABCDEFGH' }) }) };

after(closeBrowser);

const card = (page, key) => page.locator(`[data-card="settings-${key}"]`);
const button = (scope, name) => scope.getByRole('button', { name, exact: true });

/** Shows the toast's text, then waits for it to go so the next one is read fresh. */
async function toastThenGone(page) {
  const text = await toastText(page);
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
  return text;
}

describe('a restored backup', () => {
  it('imported in sample mode is kept: the page opens afresh at its top, and adding no longer offers to clear', async () => {
    // A new computer: the first start writes the samples.
    const { page, context } = await openPage('/settings', { time: WED });
    await page.waitForFunction(() => document.querySelectorAll('[data-card="settings-tasks"] .ed-rows > li').length > 0);
    const data = card(page, 'data');
    await data.scrollIntoViewIfNeeded();
    await page.evaluate(() => (document.querySelector('.settings-page').dataset.before = 'import'));
    assert.ok(await page.evaluate(() => window.scrollY > 0));

    const backup = {
      _type: 'lumora_settings_export', _v: 1,
      tasks: [{ id: 'm', name: '口算', target: '1页' }], profile: { name: '小满' },
    };
    const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button(data, '📥 导入').click()]);
    await chooser.setFiles({ name: 'backup.json', mimeType: 'application/json', buffer: Buffer.from(JSON.stringify(backup)) });
    await button(page.getByRole('dialog'), '确定').click();
    assert.equal(await toastText(page), '✓ 导入成功，正在刷新');

    // A new page, at its top, showing the imported records.
    await page.waitForFunction(() => {
      const el = document.querySelector('.settings-page');
      return el && el.dataset.before === undefined && window.scrollY === 0;
    });
    assert.equal(await page.locator('#pf-name').inputValue(), '小满');
    assert.equal((await mineRecord(page)).mode, 'real');

    // Real data now: "＋ 添加任务" adds at once, with no sign-in dialog that could clear the restore.
    await button(page, '＋ 添加任务').click();
    await page.waitForFunction(() => document.querySelectorAll('[data-card="settings-tasks"] .ed-rows > li').length === 2);
    assert.equal(await page.getByTestId('login-gate').count(), 0);
    const tasks = await readKind(page, 'tasks');
    assert.deepEqual(tasks[0], { id: 'm', name: '口算', target: '1页' });
    assert.equal(tasks.length, 2);
    assert.deepEqual(await readKind(page, 'profile'), { name: '小满' });
    await context.close();
  });
});

describe('what parents type', () => {
  it('names are trimmed; a blank name is refused with its message and the earlier name comes back', async () => {
    const { page, context } = await openPage('/settings', {
      time: WED,
      store: {
        ...REAL,
        mp_kind_tasks: kindText([{ id: 'a', name: '口算', target: '' }]),
        mp_kind_profile: kindText({ name: '朵朵', gender: '女' }),
      },
    });
    const name = card(page, 'tasks').getByPlaceholder('任务名');
    await name.fill('   ');
    await name.blur();
    assert.equal(await toastThenGone(page), '任务名不能为空');
    assert.equal(await name.inputValue(), '口算');
    assert.equal((await readKind(page, 'tasks'))[0].name, '口算');
    await name.fill('  跳 绳 ');
    await name.blur();
    await page.waitForFunction(() => JSON.parse(JSON.parse(localStorage.getItem('mp_kind_tasks')).data)[0].name === '跳 绳');

    const child = page.locator('#pf-name');
    await child.fill('   ');
    await child.blur();
    assert.equal(await toastThenGone(page), '名字不能为空');
    assert.deepEqual(await readKind(page, 'profile'), { name: '朵朵', gender: '女' });
    assert.equal((await page.locator('.profile-line').innerText()).trim(), '🧑 朵朵 · 女');
    await context.close();
  });

  it('height and weight read full-width digits and units; 斤 is turned into kilograms; other units are refused', async () => {
    const { page, context } = await openPage('/recipe', { time: WED, store: { ...NO_SAMPLES, ...fixtureCaches() } });
    const health = page.locator('[data-card=health]');
    await health.locator('.in-height').fill('124kg');
    await button(health, '记录').click();
    assert.equal(await toastThenGone(page), '身高需在 20-250 cm 之间');
    await health.locator('.in-height').fill('１２４');
    await health.locator('.in-weight').fill('６４斤');
    await button(health, '记录').click();
    await page.waitForFunction(() => (JSON.parse(JSON.parse(localStorage.getItem('mp_kind_recipe')).data).health ?? []).length === 1);
    assert.deepEqual((await readKind(page, 'recipe')).health, [{ date: '2026-08-05', height: '124', weight: '32' }]);
    await context.close();
  });
});
