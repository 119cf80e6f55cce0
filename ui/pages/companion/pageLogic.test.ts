import { describe, expect, it } from 'vitest';
import type { CompanionRecord, Cursor } from '../../domain/companion';
import {
  companionCardData, currentCompanionLine, customPreviewIcon, modeLine, planTotalLine, progressRows, recordLines,
  shareText, starMarks, stateLine, subjectToAdd, timerText,
} from './pageLogic';

const at = (d: number, h: number, m: number) => new Date(2026, 7, d, h, m).getTime();
const NOW = new Date(2026, 7, 5, 21, 0);

const rec = (extra: Partial<CompanionRecord> = {}): CompanionRecord => ({
  role: '自定义', icon: '🧸', name: '小熊', distract: 2, notes: [], focusRefs: [],
  plan: [{ subject: '数学', count: 2, done: 3 }, { subject: '英语', count: 1, done: 0 }, { subject: '练琴', count: 1, done: 0 }],
  ...extra,
});
const cursor = (pi: number, fi: number, phase: Cursor['phase'], remain: number): Cursor => ({ pi, fi, phase, remain });

describe('timer card lines', () => {
  it.each([
    ['no record', null, '', '25:00', '🧸 添加科目后点「开始」，和学伴一起专注'],
    ['a chosen companion', rec(), '', '25:00', '🧸 添加科目后点「开始」，和学伴一起专注'],
    ['studying', rec({ start: at(5, 19, 7), end: null, cursor: cursor(1, 0, 'study', 61) }), '开始时间：2026-08-05 19:07', '01:01', '📚 专注中 · 英语（第 1 个番茄）'],
    ['the second tomato', rec({ start: at(5, 19, 7), cursor: cursor(0, 1, 'study', 1500) }), '开始时间：2026-08-05 19:07', '25:00', '📚 专注中 · 数学（第 2 个番茄）'],
    ['on a break', rec({ start: at(5, 19, 7), end: null, cursor: cursor(0, 0, 'break', 299) }), '开始时间：2026-08-05 19:07', '04:59', '🧸 休息中（5 分钟）'],
    ['ended today', rec({ start: at(5, 8, 5), end: at(5, 9, 0), cursor: cursor(0, 0, 'study', 0) }), '上一次：2026-08-05 08:05', '25:00', '🧸 添加科目后点「开始」，和学伴一起专注'],
    ['ended yesterday', rec({ start: at(4, 20, 30), end: at(4, 21, 0), cursor: cursor(0, 0, 'study', 0) }),
      '上一次：2026-08-04 20:30（这是昨天，可清除后重新制定今日计划）', '25:00', '🧸 添加科目后点「开始」，和学伴一起专注'],
  ])('%s', (_n, r, state, timer, mode) => {
    expect(stateLine(r, NOW)).toBe(state);
    expect(timerText(r)).toBe(timer);
    expect(modeLine(r)).toBe(mode);
  });

  it('progress rows mark the items before, at and after the cursor; done may pass the plan', () => {
    const r = rec({ start: at(5, 19, 0), end: null, cursor: cursor(1, 0, 'study', 10) });
    expect(progressRows(r)).toEqual([
      { mark: '✅', text: '数学 3/2' },
      { mark: '▶️', text: '英语 0/1' },
      { mark: '⬜', text: '练琴 0/1' },
    ]);
    expect(progressRows(rec())).toEqual([]);
  });

  it.each([
    [null, '★★★★☆'], [0, '★★★★☆'], [2, '★★☆☆☆'], [5, '★★★★★'],
  ])('stars for score %j', (score, marks) => expect(starMarks(score).join('')).toBe(marks));

  it('the plan total counts planned tomatoes at 25 minutes each', () => {
    expect(planTotalLine(rec())).toBe('共 4 🍅（100 分钟）');
    expect(planTotalLine(rec({ plan: [] }))).toBe('');
    expect(planTotalLine(null)).toBe('');
  });
});

describe('the companion card', () => {
  it('shows who, and the custom icon beside the name field', () => {
    expect(currentCompanionLine(rec())).toBe('当前学伴：🧸 小熊');
    expect(currentCompanionLine(rec({ name: '' }))).toBe('');
    expect(customPreviewIcon(rec({ role: '妈妈', icon: '👩' }))).toBe('🧸');
  });

  it.each([
    ['数学', '练琴', '数学'],
    ['其他（可自填）', ' 练琴 ', '练琴'],
    ['其他（可自填）', '   ', '其他'],
  ])('picked %s with %j typed adds %s', (picked, typed, subject) => expect(subjectToAdd(picked, typed)).toBe(subject));
});

describe('the day record', () => {
  const ended = rec({ start: at(5, 19, 5), end: at(5, 20, 40), score: null, bookNote: '读了《小王子》', note: '' });
  const summary = { streak: 3, week: 9, month: 20 };

  it('lists the run line by line', () => {
    expect(recordLines(ended, '', summary)).toEqual([
      '🤝 学伴：🧸 小熊',
      '📅 日期：2026-08-05',
      '🕒 开始：19:05\u3000结束：20:40',
      '🍅 番茄：3 个（75 分钟）',
      '📝 学科：数学 2、英语 1、练琴 1',
      '💫 分心：2 次',
      '⭐ 评分：★★★★☆ 4/5',
      '🔥 学伴连续打卡 3 天 · 本周 9 🍅 · 本月 20 🍅',
      '📖 读了《小王子》',
    ]);
  });

  it('the note being typed wins over the stored one; a stored remark follows it', () => {
    const lines = recordLines({ ...ended, score: 5, note: '很专心' }, '练了琴', summary);
    expect(lines.slice(6, 7)).toEqual(['⭐ 评分：★★★★★ 5/5']);
    expect(lines.slice(-2)).toEqual(['📖 练了琴', '💬 很专心']);
    expect(recordLines({ ...ended, bookNote: '' }, '', summary).some((l) => l.startsWith('📖'))).toBe(false);
  });

  it('shares the finished tomatoes and their minutes', () => {
    expect(shareText(3)).toBe('我刚专注了 75 分钟，完成 3 个番茄🍅，一起用Lumora养习惯吧~');
    expect(companionCardData(ended, 3, 1)).toEqual({ icon: '🧸', start: at(5, 19, 5), total: 3, mins: 75, streak: 3, bookNote: '读了《小王子》' });
    expect(companionCardData({ ...ended, icon: '', start: undefined, bookNote: undefined }, 0, 42)).toMatchObject({ icon: '🧸', start: 42, bookNote: '' });
  });
});
