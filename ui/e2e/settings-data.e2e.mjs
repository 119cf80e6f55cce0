// The settings page's print, data and update cards as a parent uses them, against the real service.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { BASE, closeBrowser, kindText, openPage, readKind, toastText } from './lib.mjs';
import { startService } from './run.mjs';

after(closeBrowser);

const T = '2026-08-05T10:00:00+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const KINDS = [
  'schedule', 'tasks', 'alarms', 'taskCheck', 'reading', 'milestoneDone', 'shortTermMilestones', 'readingPlans',
  'plans', 'planLogs', 'profile', 'companion', 'recipe', 'companionHistory',
];

// One family's records, one value per kind, with text that must survive as written.
const DATA = {
  schedule: [
    { time: '07:00-07:30', content: '起床洗漱', emoji: '🌅', type: '休息', day: '工作日' },
    { time: '19:00-19:30', content: 'A<B & "读书"', emoji: '📖', type: '学习' },
  ],
  tasks: [{ id: 't1', name: '口算', target: '1页' }, { id: 't2', name: '跳绳', target: '200个' }],
  alarms: [{ time: '21:00', content: '睡觉', enabled: false, repeat: 'daily' }],
  taskCheck: { '2026-08-04': { t1: true, t2: false } },
  reading: [{ bookId: 'b1', date: '2026-08-04', amount: 12 }],
  milestoneDone: { '2026-08-31|开学准备': true },
  shortTermMilestones: [{ date: '2026-08-31', name: '开学准备', pinned: true }, { date: '2026-09-10', name: '<i>背完古诗</i>' }],
  readingPlans: [{ id: 'b1', name: '西游记', mode: 'pages', daily: 10, total: 200, startDate: '2026-08-01' }],
  plans: [{ id: 'p1', name: '练字', unit: '页', daily: 1, total: 30, startDate: '2026-08-01' }],
  planLogs: [{ planId: 'p1', date: '2026-08-04', amount: 1 }],
  profile: { name: '小满', gender: '女', birthday: '2019-05-01', stage: '二年级', startDate: '2026-08-01' },
  companion: null,
  recipe: { health: [{ date: '2026-07-01', height: '122', weight: '23' }], stage: '6-12', weeks: {}, weekOffset: 0, mealRatings: {} },
  companionHistory: [{ date: Date.parse('2026-08-04T00:00:00+08:00'), name: '妈妈', total: 2, distract: 0, score: 90, start: Date.parse('2026-08-04T19:30:00+08:00'), end: Date.parse('2026-08-04T19:50:00+08:00'), note: '' }],
};
const MINE = { anonId: 'QWERTY23', mode: 'real', firstUseDate: 1, username: '', growth: { points: 0, level: 1 } };
const seeded = (extra = {}) => ({
  ...NO_SAMPLES,
  mp_guide_seen: JSON.stringify({ data: true }),
  mp_mine: JSON.stringify({ data: JSON.stringify(MINE) }),
  ...Object.fromEntries(KINDS.map((k) => [`mp_kind_${k}`, kindText(DATA[k])])),
  ...extra,
});

async function openSettings(opts = {}) {
  const r = await openPage('/pages/settings/index', { time: T, ...opts, store: opts.store ?? seeded() });
  await r.page.locator('[data-card=settings-data]').waitFor();
  return r;
}

/** The stored texts of the fourteen kinds and of the personal record, exactly as the store holds them. */
const stored = (page) => page.evaluate((kinds) => [...kinds.map((k) => localStorage.getItem(`mp_kind_${k}`)), localStorage.getItem('mp_mine')], KINDS);
const seededTexts = () => [...KINDS.map((k) => kindText(DATA[k])), JSON.stringify({ data: JSON.stringify(MINE) })];

const card = (page, name) => page.locator(`[data-card=settings-${name}]`);
const button = (scope, name) => scope.getByRole('button', { name, exact: true });
const dialog = (page) => page.getByRole('dialog');
const taskNames = (page) => card(page, 'tasks').locator('input[placeholder=任务名]').evaluateAll((els) => els.map((e) => e.value));
const childName = (page) => page.locator('#pf-name').inputValue();

async function toastIs(page, text) {
  assert.equal(await toastText(page), text);
  await page.locator('.toast').waitFor({ state: 'hidden', timeout: 5000 });
}

async function answer(page, title, choice) {
  const d = dialog(page);
  await d.waitFor();
  assert.equal(await d.getAttribute('aria-label'), title);
  const text = await d.innerText();
  await button(d, choice).click();
  await d.waitFor({ state: 'detached' });
  return text;
}

async function withTempDir(run) {
  const dir = mkdtempSync(join(tmpdir(), 'lumora-settings-'));
  try {
    return await run(dir);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe('Print card', () => {
  // Records what the print dialog would have printed, and whether the screen still shows the application.
  const stubPrint = (page) =>
    page.evaluate(() => {
      window.__prints = [];
      window.print = () => {
        const area = document.getElementById('print-module-area');
        window.__prints.push({
          bodyClass: document.body.className,
          header: area.querySelector('.pm-header').innerHTML,
          sections: [...area.querySelectorAll('section')].map((s) => ({
            title: s.querySelector('h2').textContent,
            rows: [...s.querySelectorAll('tr')].map((tr) => [...tr.children].map((c) => c.textContent)),
          })),
          footer: area.querySelector('footer').textContent,
          elements: [...area.querySelectorAll('*')].map((e) => e.localName).filter((n, i, all) => all.indexOf(n) === i).sort(),
        });
      };
    });
  const prints = (page) => page.evaluate(() => window.__prints);

  it('prints the chosen modules with the child\'s name, the custom brand and every value as written', async () => {
    const logo = 'data:image/svg+xml,%3Csvg xmlns=%22http://www.w3.org/2000/svg%22/%3E';
    const { page, context } = await openSettings({
      store: seeded({ mp_mine: JSON.stringify({ data: JSON.stringify({ ...MINE, profile: { logo, title: '小满家' } }) }) }),
    });
    await stubPrint(page);
    const print = card(page, 'print');
    const boxes = () => print.getByRole('checkbox').evaluateAll((els) => els.map((e) => [e.textContent.replace(/\s+/g, ''), e.getAttribute('aria-checked')]));
    assert.deepEqual(await boxes(), [['✓作息表', 'true'], ['✓每日任务', 'true'], ['✓短期目标', 'true']]);
    await button(print, '🖨️ 打印选中内容').click();
    const [sheet] = await prints(page);
    assert.equal(sheet.bodyClass, 'printing-module');
    assert.equal(sheet.header, `<img class="pm-logo" src="${logo.replace(/"/g, '&quot;')}" alt=""><span class="pm-brand">小满家</span>`);
    assert.deepEqual(sheet.sections, [
      {
        title: '小满 的作息表',
        rows: [['重复', '时间', '内容', '分类'], ['工作日', '07:00-07:30', '🌅 起床洗漱', '休息'], ['每天', '19:00-19:30', '📖 A<B & "读书"', '学习']],
      },
      { title: '小满 的每日任务', rows: [['任务', '目标'], ['口算', '1页'], ['跳绳', '200个']] },
      { title: '小满 的短期目标', rows: [['截止日期', '目标'], ['2026-08-31', '开学准备'], ['2026-09-10', '<i>背完古诗</i>']] },
    ]);
    assert.equal(sheet.footer, 'Lumora · 数据保存在本机，换设备前请先导出备份或同步到云端');
    // No element came from the records: "<i>" and "<B" stayed text.
    assert.deepEqual(sheet.elements, ['h2', 'header', 'img', 'section', 'span', 'table', 'tbody', 'td', 'th', 'thead', 'tr', 'footer'].sort());

    // On paper only the sheet shows; on screen the sheet never does.
    const shown = () => page.evaluate(() => ({
      app: getComputedStyle(document.getElementById('app')).display,
      area: getComputedStyle(document.getElementById('print-module-area')).display,
    }));
    await page.emulateMedia({ media: 'print' });
    assert.deepEqual(await shown(), { app: 'none', area: 'block' });
    await page.emulateMedia({ media: 'screen' });
    assert.equal((await shown()).area, 'none');

    // The end of printing takes the sheet and the mark away, once.
    await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
    assert.deepEqual(await page.evaluate(() => [document.getElementById('print-module-area'), document.body.className]), [null, '']);

    // Only the tasks: the header, the tasks and the footer; with nothing chosen, a reminder and no print.
    await print.getByRole('checkbox', { name: '作息表' }).click();
    await print.getByRole('checkbox', { name: '短期目标' }).click();
    assert.deepEqual(await boxes(), [['作息表', 'false'], ['✓每日任务', 'true'], ['短期目标', 'false']]);
    await button(print, '🖨️ 打印选中内容').click();
    assert.deepEqual((await prints(page))[1].sections.map((s) => s.title), ['小满 的每日任务']);
    await print.getByRole('checkbox', { name: '每日任务' }).click();
    await button(print, '🖨️ 打印选中内容').click();
    await toastIs(page, '请至少勾选一个要打印的模块');
    assert.equal((await prints(page)).length, 2);
    await context.close();
  });

  it('a child without a name and no custom brand prints "我" and "Lumora"', async () => {
    const { page, context } = await openSettings({ store: seeded({ mp_kind_profile: kindText({}) }) });
    await stubPrint(page);
    await button(card(page, 'print'), '🖨️ 打印选中内容').click();
    const [sheet] = await prints(page);
    assert.deepEqual(sheet.sections.map((s) => s.title), ['我 的作息表', '我 的每日任务', '我 的短期目标']);
    assert.equal(sheet.header, '<span class="pm-brand">Lumora</span>');
    await context.close();
  });

  it('the phone shell refuses before anything else, even with nothing chosen', async () => {
    const { page, context } = await openPage('/icons/icon.svg', { time: T, store: seeded() });
    await context.addInitScript(() => (window.__LUMORA_PHONE__ = { platform: 'android' }));
    await page.goto(BASE + '/pages/settings/index');
    await stubPrint(page);
    const print = card(page, 'print');
    for (const name of ['作息表', '每日任务', '短期目标']) await print.getByRole('checkbox', { name }).click();
    await button(print, '🖨️ 打印选中内容').click();
    await toastIs(page, '当前环境不支持打印，请在电脑网页版使用');
    assert.deepEqual(await prints(page), []);
    assert.equal(await page.locator('#print-module-area').count(), 0);
    await context.close();
  });
});

describe('Data card', () => {
  it('exports every kind to a file and imports it back byte for byte; the page reads its lists again', async () => {
    await withTempDir(async (dir) => {
      const { page, context } = await openSettings();
      const before = await stored(page);
      assert.deepEqual(before, seededTexts());
      const data = card(page, 'data');

      const [download] = await Promise.all([page.waitForEvent('download'), button(data, '📤 导出').click()]);
      await toastIs(page, '已导出到下载目录');
      assert.equal(download.suggestedFilename(), 'Lumora设置_小满_20260805.json');
      const file = join(dir, download.suggestedFilename());
      await download.saveAs(file);
      const expected = { _type: 'lumora_settings_export', _v: 1, ...Object.fromEntries(KINDS.map((k) => [k, DATA[k]])) };
      assert.equal(readFileSync(file, 'utf8'), JSON.stringify(expected, null, 2));

      await button(data, '🗑 一键清空').click();
      assert.match(await answer(page, '一键清空', '确定'), /将清空全部数据（不可恢复），确定？/);
      await toastIs(page, '✓ 已清空');
      assert.deepEqual(await taskNames(page), []);
      assert.equal(await childName(page), '');

      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button(data, '📥 导入').click()]);
      assert.equal(chooser.isMultiple(), false);
      await chooser.setFiles(file);
      assert.match(await answer(page, '导入设置', '确定'), /覆盖本机的同名数据[\s\S]*账号/);
      await toastIs(page, '✓ 导入成功，正在刷新');
      // The page's own lists, not only the store, show the imported records.
      await page.waitForFunction(() => document.querySelector('#pf-name')?.value === '小满');
      assert.deepEqual(await taskNames(page), ['口算', '跳绳']);
      assert.deepEqual(await stored(page), before);
      await context.close();
    });
  });

  it('a file that is not a backup, or a declined import, changes nothing; an accepted one replaces only its kinds', async () => {
    const { page, context } = await openSettings();
    const before = await stored(page);
    const data = card(page, 'data');
    const choose = async (name, text) => {
      const [chooser] = await Promise.all([page.waitForEvent('filechooser'), button(data, '📥 导入').click()]);
      await chooser.setFiles({ name, mimeType: 'application/json', buffer: Buffer.from(text) });
    };

    await choose('broken.json', '{"tasks": [');
    await toastIs(page, '备份文件格式不对');
    assert.equal(await dialog(page).count(), 0);
    await choose('tasks.json', '{"tasks": []}');
    await answer(page, '导入设置', '取消');
    assert.deepEqual(await stored(page), before);
    assert.deepEqual(await taskNames(page), ['口算', '跳绳']);

    // The same file again is a new choice; this time it is taken.
    await choose('tasks.json', '{"tasks": []}');
    await answer(page, '导入设置', '确定');
    await toastIs(page, '✓ 导入成功，正在刷新');
    await page.locator('[data-card=settings-tasks] input[placeholder=任务名]').first().waitFor({ state: 'detached' });
    const after = await stored(page);
    assert.equal(after[KINDS.indexOf('tasks')], kindText([]));
    assert.deepEqual(after.filter((_v, i) => i !== KINDS.indexOf('tasks')), before.filter((_v, i) => i !== KINDS.indexOf('tasks')));
    await context.close();
  });

  it('restores the samples once the catalogue has answered, and clears everything; neither changes the mode', async () => {
    const { page, context } = await openSettings();
    const data = card(page, 'data');
    // Hold the recipe catalogue: the samples must wait for it.
    let release;
    const held = new Promise((r) => (release = r));
    await page.route('**/api/recipes*', async (route) => {
      await held;
      await route.continue();
    });
    await button(data, '🔄 恢复示例').click();
    assert.match(await answer(page, '恢复示例', '确定'), /将覆盖全部数据（作息\/任务\/闹钟\/目标\/阅读\/计划\/打卡\/档案\/食谱\/学伴记录），确定？/);
    await page.getByRole('alert').filter({ hasText: '生成中' }).waitFor();
    assert.deepEqual(await readKind(page, 'companionHistory'), DATA.companionHistory);
    release();
    await toastIs(page, '✓ 已恢复示例');
    assert.equal(await page.getByRole('alert').count(), 0);
    assert.equal(await childName(page), '朵朵');
    assert.deepEqual(await taskNames(page), (await readKind(page, 'tasks')).map((t) => t.name));
    assert.equal((await readKind(page, 'companionHistory')).length, 8);
    assert.deepEqual(Object.values((await readKind(page, 'recipe')).mealRatings['2026-08-05']), [5, 4, 5, 3, 4]);
    assert.equal((await stored(page)).at(-1), seededTexts().at(-1));

    await button(data, '🗑 一键清空').click();
    await answer(page, '一键清空', '取消');
    assert.equal(await childName(page), '朵朵');
    await button(data, '🗑 一键清空').click();
    await answer(page, '一键清空', '确定');
    await toastIs(page, '✓ 已清空');
    assert.equal(await childName(page), '');
    assert.deepEqual(await taskNames(page), []);
    assert.deepEqual(await readKind(page, 'schedule'), []);
    assert.equal(await readKind(page, 'companion'), null);
    assert.equal((await stored(page)).at(-1), seededTexts().at(-1));
    await context.close();
  });

  it('uploads only after the guardian agrees to what is named, and pulls back after asking', async () => {
    const { page, context } = await openSettings();
    const data = card(page, 'data');
    const uploads = [];
    page.on('request', (r) => r.method() === 'POST' && r.url().endsWith('/api/mine/data') && uploads.push(r.postDataJSON().kind));
    const cloud = async (kind) => {
      const reply = await fetch(`${BASE}/api/mine/data?kind=${kind}`, { headers: { 'x-anon-id': MINE.anonId, 'X-Product': 'lumora' } });
      return (await reply.json()).data ?? null;
    };

    await button(data, '☁️ 同步到云端').click();
    const consent = await answer(page, '同步到云端', '不同意');
    for (const what of ['14 类', '作息表', '每日任务', '提醒', '打卡记录', '阅读记录', '目标完成情况', '短期目标', '阅读计划', '万能计划', '计划记录', '孩子资料', '学伴当前状态', '菜谱安排与身高体重记录', '学伴历史记录', '生日、身高和体重', '监护人单独同意']) {
      assert.ok(consent.includes(what), `the consent names ${what}`);
    }
    assert.deepEqual(uploads, []);
    assert.equal(await cloud('schedule'), null);

    await button(data, '☁️ 同步到云端').click();
    await answer(page, '同步到云端', '同意并上传');
    await toastIs(page, '已同步 14 项');
    assert.deepEqual([...uploads].sort(), [...KINDS].sort());
    assert.deepEqual(await cloud('schedule'), DATA.schedule);
    assert.deepEqual(await cloud('profile'), DATA.profile);

    await button(data, '🗑 一键清空').click();
    await answer(page, '一键清空', '确定');
    await toastIs(page, '✓ 已清空');
    await button(data, '📥 从云端拉取').click();
    assert.match(await answer(page, '从云端拉取', '取消'), /将用云端数据覆盖本机同名内容，确定继续？/);
    assert.deepEqual(await taskNames(page), []);
    await button(data, '📥 从云端拉取').click();
    await answer(page, '从云端拉取', '确定');
    // The cloud's null companion is never pulled over the local value: thirteen kinds come back.
    await toastIs(page, '✓ 已拉回 13 项');
    assert.deepEqual(await taskNames(page), ['口算', '跳绳']);
    assert.equal(await childName(page), '小满');
    // The cloud keeps the values, not their spelling (it may order an object's members its own way).
    for (const k of KINDS) assert.deepStrictEqual(await readKind(page, k), DATA[k], k);
    assert.equal((await stored(page)).at(-1), seededTexts().at(-1));
    await context.close();
  });
});

describe('Update card', () => {
  const VERSION_LINE = /^当前版本：\d+\.\d+\.\d+\+\S+$/;

  async function updateService(release) {
    const dir = mkdtempSync(join(tmpdir(), 'lumora-update-'));
    const manifest = join(dir, 'update.json');
    // The desktop program's releases are listed under the system it runs on.
    writeFileSync(manifest, JSON.stringify({ platforms: { windows: release, linux: release, macos: release } }));
    const svc = await startService({ updateManifest: manifest });
    return { base: svc.base, stop: () => (svc.stop(), rmSync(dir, { recursive: true, force: true })) };
  }

  async function openDesktop(base) {
    const r = await openPage('/icons/icon.svg', { time: T, host: true, store: seeded() });
    await r.page.goto(base + '/pages/settings/index');
    await card(r.page, 'update').waitFor();
    return r;
  }

  const status = (page) => card(page, 'update').getByTestId('update-status').innerText();
  const check = (page) => card(page, 'update').locator('.check-btn').click();

  it('in a plain browser shows the build and " / web", and offers no check', async () => {
    const { page, context } = await openSettings();
    const update = card(page, 'update');
    const version = await update.getByTestId('update-version').innerText();
    assert.match(version, / \/ web$/);
    assert.match(version.replace(/ \/ web$/, ''), VERSION_LINE);
    assert.match(await update.getByTestId('update-built').innerText(), /^构建于：\d{4}\/\d{1,2}\/\d{1,2} \d{1,2}:\d{2}:\d{2}$/);
    assert.equal(await update.getByRole('button').count(), 0);
    assert.match(await update.innerText(), /Lumora · 数据保存在本机/);
    await context.close();
  });

  it('on the desktop: one check per double press, the dialog, "稍后再说" for this run only, and the download', async () => {
    const svc = await updateService({ version: '1.5.0', notes: '新增打印\n修复若干问题', url: 'https://downloads.invalid/lumora-1.5.0.exe', force: false });
    try {
      const { page, context } = await openDesktop(svc.base);
      const update = card(page, 'update');
      assert.match(await update.getByTestId('update-version').innerText(), VERSION_LINE);

      // The first check is held at the service's door while the button is pressed again.
      const checks = [];
      await page.route('**/api/update/check', (route) => checks.push(route));
      await update.getByRole('button', { name: '检查更新' }).evaluate((b) => {
        b.click();
        b.click();
      });
      await page.waitForFunction(() => document.querySelector('[data-card=settings-update] .check-btn')?.disabled === true);
      assert.equal(await update.locator('.check-btn').innerText(), '检查中…');
      assert.equal(await status(page), '正在检查更新…');
      assert.equal(checks.length, 1);
      assert.deepEqual(checks[0].request().postDataJSON(), { product: 'lumora', platform: 'deskhost', currentVersion: '1.4.0' });
      await checks[0].continue();
      await page.unroute('**/api/update/check');

      const d = dialog(page);
      await d.waitFor();
      assert.equal(await d.getAttribute('aria-label'), '发现新版本');
      assert.match(await d.innerText(), /发现新版本\s+当前可更新到 v1\.5\.0/);
      assert.equal(await d.getByTestId('update-notes').innerText(), '新增打印\n修复若干问题');
      assert.equal(checks.length, 1);
      assert.equal(await update.locator('.check-btn').innerText(), '检查更新');

      // A tap beside the dialog closes it; "稍后再说" puts this version off.
      await page.mouse.click(4, 4);
      await d.waitFor({ state: 'detached' });
      await check(page);
      await button(d, '稍后再说').click();
      await d.waitFor({ state: 'detached' });
      await check(page);
      await page.waitForFunction(() => document.querySelector('[data-testid=update-status]')?.textContent === '已更新到 v1.5.0（稍后提醒）');
      assert.equal(await d.count(), 0);

      // A new run offers it again; "立即更新" hands the installer to the host.
      await page.reload();
      await check(page);
      await button(d, '立即更新').click();
      await d.waitFor({ state: 'detached' });
      await page.waitForFunction(() => window.__hostCalls.some((c) => c.command === 'download_and_open'));
      assert.deepEqual(await page.evaluate(() => window.__hostCalls.filter((c) => c.command !== 'notify')), [
        { command: 'download_and_open', args: { url: 'https://downloads.invalid/lumora-1.5.0.exe' } },
      ]);

      // The host refuses an installer without a valid signature: the download page opens in the browser.
      await page.evaluate(() => {
        window.__hostCalls = [];
        const host = window.__LUMORA_HOST__;
        host.invoke = (command, args) => {
          window.__hostCalls.push({ command, args });
          return Promise.reject(new Error('签名校验失败'));
        };
      });
      await check(page);
      await button(d, '立即更新').click();
      await page.waitForFunction(() => window.__hostCalls.some((c) => c.command === 'open'));
      assert.deepEqual(await page.evaluate(() => window.__hostCalls), [
        { command: 'download_and_open', args: { url: 'https://downloads.invalid/lumora-1.5.0.exe' } },
        { command: 'open', args: 'https://downloads.invalid/lumora-1.5.0.exe' },
      ]);
      await context.close();
    } finally {
      svc.stop();
    }
  });

  it('a forced update has only "立即更新" and ignores taps beside it', async () => {
    const svc = await updateService({ version: '2.0.0', notes: '', url: 'https://downloads.invalid/lumora-2.0.0.exe', force: true });
    try {
      const { page, context } = await openDesktop(svc.base);
      await check(page);
      const d = dialog(page);
      await d.waitFor();
      assert.deepEqual(await d.getByRole('button').allInnerTexts(), ['立即更新']);
      assert.equal(await d.getByTestId('update-notes').count(), 0);
      await page.mouse.click(4, 4);
      await page.mouse.click(600, 880);
      assert.equal(await d.isVisible(), true);
      await button(d, '立即更新').click();
      await d.waitFor({ state: 'detached' });
      await context.close();
    } finally {
      svc.stop();
    }
  });

  it('no newer build, or no answer, is said in the status line', async () => {
    const { page, context } = await openDesktop(BASE);
    await check(page);
    await page.waitForFunction(() => document.querySelector('[data-testid=update-status]')?.textContent === '当前已是最新版本（v1.4.0）');
    await page.route('**/api/update/check', (route) => route.abort());
    await check(page);
    await page.waitForFunction(() => document.querySelector('[data-testid=update-status]')?.textContent === '检查失败，请检查网络后重试');
    assert.equal(await dialog(page).count(), 0);
    await context.close();
  });
});
