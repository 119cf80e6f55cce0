import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { saveKind } from '../core/store';
import { buildTmEvents, tmCalendar, tmLayout, tmPathD, tmStep, tmSvg, tmTitle, tmVisible, type TmEvent } from './timeline';
import { dateStr } from './dates';

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date(2026, 5, 15, 9, 0));
  // Empty lists so the schedule getters do not seed their defaults.
  for (const k of ['tasks', 'shortTermMilestones', 'readingPlans', 'plans', 'reading', 'planLogs']) saveKind(k, []);
});
afterEach(() => vi.useRealTimers());

const ofType = (type: string) => buildTmEvents().filter((e) => e.type === type);

describe('buildTmEvents', () => {
  it.each([
    [{ startDate: '2026-01-02', name: '朵朵' }, [{ date: '2026-01-02', type: 'enable', title: '启用「Lumora」', sub: '朵朵 开始使用' }]],
    [{ startDate: '2026-01-02' }, [{ date: '2026-01-02', type: 'enable', title: '启用「Lumora」', sub: '开始使用' }]],
    [{ name: '朵朵' }, []],
  ])('profile %j gives %j', (profile, expected) => {
    saveKind('profile', profile);
    expect(buildTmEvents()).toEqual(expected);
  });

  it('counts deleted tasks in a check-in day but names only the existing ones', () => {
    saveKind('tasks', [{ id: 'read', name: '阅读', target: '' }, { id: 'math', name: '口算', target: '' }]);
    saveKind('taskCheck', { '2026-06-10': { read: true, math: true, gone: true, no: false }, '2026-06-11': { x: false }, junk: { read: true } });
    expect(ofType('task')).toEqual([{ date: '2026-06-10', type: 'task', title: '任务打卡 ×3', sub: '阅读、口算' }]);
  });

  it('dates a goal by its completion value, and shows a goal reached early only once its deadline has come', () => {
    saveKind('shortTermMilestones', [
      { date: '2026-06-20', name: '下周目标' },
      { date: '2026-06-01', name: '置顶', pinned: true },
      { date: '2026-05-01', name: '旧的' },
    ]);
    saveKind('milestoneDone', {
      '2026-06-20||下周目标': { done: true, date: '2026-06-20' },
      '2026-06-01||置顶': { done: true, date: '2026-06-01' },
      '2026-05-01||旧的': true,
    });
    expect(buildTmEvents().map((e) => [e.date, e.type, e.title, e.sub])).toEqual([
      ['2026-06-01', 'topgoal', '置顶目标达成：置顶', '原定 2026-06-01'],
      ['2026-05-01', 'milestone', '目标达成：旧的', '原定 2026-05-01'],
    ]);
  });

  it.each([
    [4, '★★★★☆'],
    [88, '★★★★★'],
    [undefined, '☆☆☆☆☆'],
    [2.5, '★★★☆☆'],
  ])('a companion day with score %j shows %s', (score, stars) => {
    saveKind('companionHistory', [{ date: new Date(2026, 5, 1).getTime(), total: 3, distract: 1, score, name: '妈妈' }]);
    expect(ofType('companion')).toEqual([{ date: '2026-06-01', type: 'companion', title: '学伴 · 妈妈', sub: `专注 3 个番茄 · 走神 1 次 · 评分 ${stars}` }]);
  });

  it('companion dates: a text date gives its first ten characters; unreadable dates are dropped', () => {
    saveKind('companionHistory', [{ date: '2026-06-02T10:00', total: 1 }, { date: 'nope' }, { date: null }]);
    expect(ofType('companion').map((e) => e.date)).toEqual(['2026-06-02']);
  });

  it('finished books and plans carry their units', () => {
    saveKind('readingPlans', [
      { id: 'b1', name: '听书', mode: 'time', total: 300, startDate: '2026-06-01', finishDate: '2026-06-10' },
      { id: 'b2', name: '小说', mode: 'chapters', total: 20, startDate: '2026-06-01' },
    ]);
    saveKind('reading', [{ bookId: 'b2', date: '2026-06-05', amount: 20 }]);
    saveKind('plans', [
      { id: 'p1', name: '口算', unit: '页', total: 60, startDate: '2026-06-01', finishDate: '2026-06-02' },
      { id: 'p2', name: '跳绳', total: -40, startDate: '2026-06-01', finishDate: '2026-06-03' },
    ]);
    const subs = buildTmEvents().map((e) => `${e.title}|${e.sub}`);
    expect(subs).toEqual([
      '读完《听书》|起 2026-06-01 · 共 10 天 · 300 分钟',
      '读完《小说》|起 2026-06-01 · 共 5 天 · 20 章',
      '完成计划：跳绳|起 2026-06-01 · 共 3 天 · 40 次',
      '完成计划：口算|起 2026-06-01 · 共 2 天 · 60页',
    ]);
  });

  it('each book and plan is finished by its own logs only', () => {
    saveKind('readingPlans', [{ id: 'b1', name: '甲', mode: 'pages', total: 10 }, { id: 'b2', name: '乙', mode: 'pages', total: 10 }]);
    saveKind('reading', [
      { bookId: 'b1', date: '2026-06-02', amount: 6 },
      { bookId: 'b2', date: '2026-06-03', amount: 8 },
      { bookId: 'b1', date: '2026-06-05', amount: 4 },
    ]);
    saveKind('plans', [{ id: 'p1', name: '丙', total: 3 }, { id: 'p2', name: '丁', total: 3 }]);
    saveKind('planLogs', [{ planId: 'p2', date: '2026-06-01', amount: 2 }, { planId: 'p1', date: '2026-06-04', amount: 3 }]);
    expect(buildTmEvents().map((e) => `${e.date} ${e.title} ${e.sub}`)).toEqual([
      '2026-06-05 读完《甲》 起 2026-06-02 · 共 4 天 · 10 页',
      '2026-06-04 完成计划：丙 起 2026-06-04 · 共 1 天 · 3 次',
    ]);
  });

  it('orders newest first, keeps the build order within a day and drops the future', () => {
    saveKind('profile', { startDate: '2026-06-10' });
    saveKind('recipe', { health: [{ date: '2026-06-10', height: '120', weight: '22' }, { date: '2026-06-30', height: '1', weight: '1' }] });
    expect(buildTmEvents().map((e) => e.type)).toEqual(['enable', 'health']);
    expect(buildTmEvents()[1].sub).toBe('身高 120 cm · 体重 22 kg');
  });
});

describe('visible entries and the calendar', () => {
  const ev = (date: string, type: TmEvent['type'] = 'task'): TmEvent => ({ date, type, title: '', sub: '' });

  it('shows a year or month oldest first, optionally one category', () => {
    const list = [ev('2026-06-02', 'health'), ev('2026-06-02'), ev('2026-05-01'), ev('2025-12-31')];
    expect(tmVisible(list, 'year', new Date(2026, 0, 1)).map((e) => e.date)).toEqual(['2026-05-01', '2026-06-02', '2026-06-02']);
    expect(tmVisible(list, 'month', new Date(2026, 5, 9), 'health')).toEqual([ev('2026-06-02', 'health')]);
  });

  it('draws one day\'s entries in the reverse of their build order', () => {
    saveKind('profile', { startDate: '2026-06-10' });
    saveKind('recipe', { health: [{ date: '2026-06-10', height: '120', weight: '22' }, { date: '2026-05-01', height: '118', weight: '21' }] });
    const visible = tmVisible(buildTmEvents(), 'year', new Date(2026, 5, 15));
    expect(visible.map((e) => `${e.date} ${e.type}`)).toEqual(['2026-05-01 health', '2026-06-10 health', '2026-06-10 enable']);
  });

  it('a stored date with stray blanks still falls in its month and on its calendar day', () => {
    saveKind('profile', { startDate: ' 2026-06-03 ' });
    const events = buildTmEvents();
    expect(tmVisible(events, 'month', new Date(2026, 5, 20)).map((e) => e.date)).toEqual(['2026-06-03']);
    expect(tmCalendar(2026, 5, events).find((c) => c?.day === 3)?.count).toBe(1);
  });

  it.each([
    ['year', new Date(2026, 5, 15), -1, '2025-01-01', '2025 年'],
    ['year', new Date(2026, 0, 1), 1, '2027-01-01', '2027 年'],
    ['month', new Date(2026, 0, 31), -1, '2025-12-01', '2025 年 12 月'],
    ['month', new Date(2026, 11, 15), 1, '2027-01-01', '2027 年 1 月'],
    ['month', new Date(2026, 2, 31), 1, '2026-04-01', '2026 年 4 月'],
  ] as const)('%s mode: ‹/› from %s by %i goes to %s, titled %s', (mode, from, dir, to, title) => {
    const next = tmStep(mode, from, dir);
    expect(dateStr(next)).toBe(to);
    expect(tmTitle(mode, next)).toBe(title);
  });

  it('a day with six entries shows four icons and +2; weeks start on Monday', () => {
    const six = Array.from({ length: 6 }, () => ev('2026-06-03'));
    const cells = tmCalendar(2026, 5, six, '2026-06-15');
    expect(cells[0]?.day).toBe(1); // June 2026 starts on a Monday
    const c = cells.find((x) => x?.day === 3);
    expect(c).toMatchObject({ icons: '✅✅✅✅', more: 2, count: 6 });
    expect(cells.find((x) => x?.isToday)?.day).toBe(15);
    expect(tmCalendar(2026, 2, []).filter((x) => x === null)).toHaveLength(6);
  });
});

describe('winding layout', () => {
  it('with width 400 there are two columns, the second row running right to left', () => {
    const L = tmLayout(4, 400);
    expect(L.cols).toBe(2);
    expect(L.u).toBe(181);
    const [p0, p1, p2, p3] = L.points;
    expect([p0.x, p1.x, p2.x, p3.x]).toEqual([109.5, 290.5, 290.5, 109.5]);
    expect([p0.y, p2.y]).toEqual([74, 290]);
    expect(L.points).toHaveLength(6);
    expect(L.rows).toBe(3);
    expect(L.height).toBe(19 + 3 * 216 + 19);
    expect(L.cardWidth).toBe(164);
  });

  it('draws straight runs within a row and swings to the edge between rows', () => {
    const L = tmLayout(1, 400);
    expect(tmPathD(L)).toBe('M109.5 74 C109.5 74 290.5 74 290.5 74 C290.5 74 381 74 381 182 C381 290 290.5 290 290.5 290');
  });

  it('the arrow points left on an odd row; the colour is checked before it reaches the picture', () => {
    const L = tmLayout(1, 400);
    const svg = tmSvg(L, '"/><script>');
    expect(svg).toContain('stroke="#f59e0b"');
    expect(svg).not.toContain('<script>');
    expect(svg).toContain('<path d="M290.5 290 L319.93 280.25 L319.93 299.75 Z"');
    expect(tmSvg(L, '#0ea5e9')).toContain('fill="#0ea5e9"');
  });

  it('survives a width that is not measured yet', () => {
    expect(() => tmPathD(tmLayout(3, Number.NaN))).not.toThrow();
  });
});
