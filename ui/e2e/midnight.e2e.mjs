// Pages left open across local midnight: each turns to the new day by itself, with no reload or navigation.
import { after, describe, it } from 'node:test';
import assert from 'node:assert/strict';
import { closeBrowser, kindText, openPage, readKind } from './lib.mjs';
import { fixtureCaches } from './recipe.fixture.mjs';

// Sunday night into Monday: the day and the week both turn. Wednesday into Thursday for the Meals page, whose
// weeks are its own business.
const SUN_LATE = '2026-08-09T23:59:30+08:00';
const MON_EARLY = '2026-08-10T00:00:30+08:00';
const WED_LATE = '2026-08-05T23:59:30+08:00';
const THU_EARLY = '2026-08-06T00:00:30+08:00';
const NO_SAMPLES = { mp_first_boot_v1: JSON.stringify({ data: '1' }) };
const at = (iso) => new Date(iso).getTime();

after(closeBrowser);

// The visible text with its line breaks and runs of blanks read as one blank.
const text = async (locator) =>
  (await locator.count()) > 0 ? (await locator.first().innerText()).replace(/\s+/g, ' ').trim() : '';

const CASES = [
  {
    name: "Today's check-in card: date tag, count, rows, week rate and streak",
    path: '/today',
    from: SUN_LATE,
    to: MON_EARLY,
    store: { mp_kind_taskCheck: kindText({ '2026-08-09': { read: true, hw: true }, '2026-08-08': { read: true } }) },
    read: async (page) => {
      const card = page.locator('[data-testid=checkin-card]');
      const week = page.locator('[data-testid=week-card]');
      return [
        await text(card.locator('.card-head .tag')),
        await text(card.locator('.bar span')),
        await text(card.locator('[data-task=read]')),
        await text(card.locator('[data-task=read].done')) ? '读完' : '未读',
        await text(week.locator('.line').first()),
        await text(week.locator('.line.streak')),
        await week.locator('.day.today').getAttribute('data-ds'),
      ].join(' | ');
    },
    before:
      '2026-08-09 周日 | 今日已打卡 2 / 6 项 | 📖 阅读 目标：≥30分钟 🔥连续 2 天 · 累计 2 次 | 读完 | ' +
      '本周完成 3/42 项 · 2 天有打卡 7% | 🔥 连续打卡 2 天 | 2026-08-09',
    after:
      '2026-08-10 周一 | 今日已打卡 0 / 6 项 | 📖 阅读 目标：≥30分钟 🔥连续 2 天 · 累计 2 次 | 未读 | ' +
      '本周完成 0/42 项 · 0 天有打卡 0% | 🔥 连续打卡 2 天 | 2026-08-10',
  },
  {
    name: 'header: day count and age',
    path: '/today',
    from: SUN_LATE,
    to: MON_EARLY,
    store: { mp_kind_profile: kindText({ name: '朵朵', birthday: '2016-08-10', startDate: '2026-08-01' }) },
    read: async (page) => `${await text(page.locator('.tm-entry'))} | ${await text(page.locator('.profile-line'))}`,
    before: '🕰️ 进入时光机 · 已记录 9 天 | 🧑 朵朵 · 9岁',
    after: '🕰️ 进入时光机 · 已记录 10 天 | 🧑 朵朵 · 10岁',
  },
  {
    name: 'header: a start date still ahead counts down to it',
    path: '/today',
    from: SUN_LATE,
    to: MON_EARLY,
    store: { mp_kind_profile: kindText({ name: '朵朵', startDate: '2026-08-10' }) },
    read: async (page) => text(page.locator('.tm-entry')),
    before: '🕰️ 进入时光机 · 还有 1 天开始',
    after: '🕰️ 进入时光机 · 已记录 1 天',
  },
  {
    name: 'next-alarm line and the ringing minute',
    path: '/today',
    from: SUN_LATE,
    to: MON_EARLY,
    store: {
      mp_kind_alarms: kindText([
        { time: '00:00', content: '关灯', enabled: true, repeat: 'daily' },
        { time: '06:50', content: '起床啦', enabled: true, repeat: 'weekday' },
      ]),
    },
    read: async (page) => {
      const card = page.locator('[data-testid=reminders-card]');
      return `${await text(card.locator('.tag'))} | ${await text(card.locator('.row.current'))} | ${await text(card.locator('[data-testid=next-alarm]'))}`;
    },
    // Sunday has no weekday alarm; on Monday the 06:50 one is counted down from the minute shown.
    before: '1 项 |  | ',
    after: '2 项 | 00:00 关灯 现在 | 🔔 距离下一次提醒：起床啦 还有 410 分钟',
  },
  {
    name: "Meals page: today's row and 今日餐食",
    path: '/recipe',
    from: WED_LATE,
    to: THU_EARLY,
    store: {
      ...fixtureCaches(),
      mp_kind_recipe: kindText({
        weekOffset: 0,
        weeks: { 0: { 2: { breakfast: ['b0'], dinner: [] }, 3: { breakfast: ['b1'], dinner: [] } } },
      }),
    },
    read: async (page) => {
      const marked = await text(page.locator('[data-card=week] td.c-day', { hasText: '·今天' }));
      return `${marked} | ${await text(page.locator('[data-card=today] [data-meal=breakfast]'))}`;
    },
    before: '周三 ·今天 | 早餐 早点0号 ★ ★ ★ ★ ★',
    after: '周四 ·今天 | 早餐 早点1号 ★ ★ ★ ★ ★',
  },
  {
    name: "companion's day record",
    path: '/companion',
    from: SUN_LATE,
    to: MON_EARLY,
    store: {
      mp_kind_companion: kindText({
        role: '妈妈', icon: '👩', name: '妈妈', plan: [{ subject: '数学', count: 1, done: 1 }],
        start: at('2026-08-09T20:00:00+08:00'), end: at('2026-08-09T20:25:00+08:00'), score: 5, distract: 0,
        notes: [], focusRefs: [], bookNote: '',
        cursor: { pi: 0, fi: 0, phase: 'study', remain: 0 },
      }),
      mp_kind_companionHistory: kindText([
        { date: at('2026-08-09T00:00:00+08:00'), start: 0, end: 0, total: 1, distract: 0, score: 5, name: '妈妈', note: '' },
      ]),
    },
    read: async (page) => {
      const streak = (await page.locator('[data-testid=record-lines] li').allInnerTexts()).find((l) => l.startsWith('🔥'));
      return `${await text(page.locator('[data-testid=state-line]'))} | ${streak}`;
    },
    before: '上一次：2026-08-09 20:00 | 🔥 学伴连续打卡 1 天 · 本周 1 🍅 · 本月 1 🍅',
    after: '上一次：2026-08-09 20:00（这是昨天，可清除后重新制定今日计划） | 🔥 学伴连续打卡 0 天 · 本周 0 🍅 · 本月 1 🍅',
  },
  {
    name: "time machine: today's cell and the entries dated up to today",
    path: '/timeline',
    from: SUN_LATE,
    to: MON_EARLY,
    store: {
      mp_kind_shortTermMilestones: kindText([{ date: '2026-08-10', name: '学会游泳' }]),
      mp_kind_milestoneDone: kindText({ '2026-08-10||学会游泳': { done: true, date: '2026-08-10' } }),
    },
    read: async (page) => {
      const cell = page.locator('[data-testid=tm-calendar] .cal-day.today');
      return `${await cell.getAttribute('data-date')} ${await text(cell.locator('.cal-icons'))}`;
    },
    prepare: (page) => page.getByRole('tab', { name: '日历牌' }).click(),
    before: '2026-08-09 ',
    after: '2026-08-10 🎯',
  },
];

async function settles(page, read, expected, what) {
  let seen;
  for (const deadline = Date.now() + 8000; Date.now() < deadline; ) {
    seen = await read(page);
    if (seen === expected) return;
    await page.waitForFunction(() => new Promise((r) => requestAnimationFrame(() => r(true))));
  }
  assert.equal(seen, expected, what);
}

describe('pages open across midnight', () => {
  for (const c of CASES) {
    it(c.name, async () => {
      const { page, context } = await openPage(c.path, { time: c.from, store: { ...NO_SAMPLES, ...c.store } });
      await page.waitForSelector('.app-header');
      if (c.prepare) await c.prepare(page);
      await settles(page, c.read, c.before, 'before midnight');
      await page.clock.setFixedTime(new Date(c.to));
      await settles(page, c.read, c.after, 'after midnight');
      await context.close();
    });
  }

  it('keeps a Today page open across midnight and ticks a task on both days', async () => {
    const { page, context } = await openPage('/today', { time: SUN_LATE, store: NO_SAMPLES });
    const math = page.locator('[data-task=math]');
    await math.locator('input').click();
    assert.match(await math.innerText(), /🔥连续 1 天 · 累计 1 次/);

    await page.clock.setFixedTime(new Date(MON_EARLY));
    await page.waitForFunction(
      () => document.querySelector('[data-testid=checkin-card] .card-head .tag')?.textContent.trim() === '2026-08-10 周一',
    );
    assert.equal(await math.locator('input').isChecked(), false);
    assert.match(await page.locator('[data-testid=checkin-card] .bar').innerText(), /今日已打卡 0 \/ 6 项/);

    await math.locator('input').click();
    assert.match(await math.innerText(), /🔥连续 2 天 · 累计 2 次/);
    assert.match(await page.locator('[data-testid=checkin-card] .bar').innerText(), /今日已打卡 1 \/ 6 项/);
    assert.deepEqual(await readKind(page, 'taskCheck'), { '2026-08-09': { math: true }, '2026-08-10': { math: true } });
    await context.close();
  });
});
