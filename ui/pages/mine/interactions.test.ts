import { describe, expect, it } from 'vitest';
import {
  barPercents, fbStatusText, feedbackContentError, feedbackErrText, feedbackLine, inviteCodeError, inviteErrText,
  normalInviteCode, noticeSummary, reviewDue, voteCountText, voteErrText, voteReplyText, type ReviewState,
} from './interactions';

describe('the feedback status', () => {
  it.each([
    ['approved', true, '已采纳'],
    ['approved', false, '已采纳'],
    ['pending', true, '已回复'],
    ['rejected', true, '已回复'],
    ['rejected', false, '未通过'],
    ['pending', false, '待处理'],
    ['', false, '待处理'],
  ])('status %j, replied %s → %j', (status, replied, expected) => {
    expect(fbStatusText({ status, replied })).toBe(expected);
  });

  it('reads empty without feedback, and the row shows the status with the first 12 characters', () => {
    expect(fbStatusText(null)).toBe('');
    expect(feedbackLine(null)).toBe('还没有提交过，点此反馈');
    const fb = { content: '希望增加暗色主题，晚上用眼睛舒服一点', status: 'approved', replied: true, reply: '好' };
    expect(feedbackLine(fb)).toBe('已采纳 · 希望增加暗色主题，晚上用');
    // Characters, not code units: emoji count once.
    expect(feedbackLine({ ...fb, content: '🌱'.repeat(14), status: 'pending', replied: false })).toBe('待处理 · ' + '🌱'.repeat(12));
  });
});

describe('the vote bars', () => {
  it.each([
    ['one feature twice the other', { a: 10, b: 5 }, { a: 100, b: 50 }],
    ['no votes anywhere', { a: 0, b: 0, c: 0 }, { a: 0, b: 0, c: 0 }],
    ['halves go up', { a: 8, b: 1, c: 5, d: 3 }, { a: 100, b: 13, c: 63, d: 38 }],
    ['thirds round to the nearest', { a: 3, b: 1, c: 2 }, { a: 100, b: 33, c: 67 }],
    ['half a percent is one, less is none', { a: 1000, b: 5, c: 4 }, { a: 100, b: 1, c: 0 }],
    ['a single vote fills its bar', { a: 1, b: 0 }, { a: 100, b: 0 }],
  ])('%s', (_what, counts, expected) => {
    const map = Object.fromEntries(Object.entries(counts).map(([id, votes]) => [id, { votes, votedToday: false }]));
    expect(barPercents(map)).toEqual(expected);
  });

  it('the count reads "n 票", "·已投" after a vote today, "—" without data', () => {
    expect(voteCountText({ votes: 12, votedToday: false })).toBe('12 票');
    expect(voteCountText({ votes: 13, votedToday: true })).toBe('13 票·已投');
    expect(voteCountText(undefined)).toBe('—');
  });

  it.each([
    [{ votedToday: true, reward: 0 }, '今天已投过该功能，明天再来 +2'],
    [{ votedToday: true, reward: 2 }, '投票成功 +2'],
    [{ votedToday: true }, '投票成功 +2'],
    [null, '投票成功 +2'],
  ])('vote reply %j says %j', (reply, expected) => {
    expect(voteReplyText(reply)).toBe(expected);
  });

  it('a refused vote asks for an account only when the service says so', () => {
    expect(voteErrText({ status: 401, json: { error: 'login_required' } })).toBe('请先登录账号后再投票');
    expect(voteErrText({ status: 404, json: { error: 'invalid_feature' } })).toBe('投票失败，请稍后重试');
    expect(voteErrText({ status: 0, json: { error: 'network' } })).toBe('投票失败，请稍后重试');
  });
});

describe('the rating prompt', () => {
  const now = Date.UTC(2026, 5, 20, 4, 0);
  const day = 86_400_000;
  const base: ReviewState = { anonId: 'ABCDEFGH', createdAt: 0, firstUseDate: now - 8 * day, done: false, laterAt: 0 };

  it.each([
    ['first used 7 days and 23 hours ago', { firstUseDate: now - 8 * day + 3_600_000 }, false],
    ['first used exactly 8 days ago', {}, true],
    ['the account date wins over the first use', { createdAt: now - 7 * day, firstUseDate: now - 30 * day }, false],
    ['an account made 9 days ago', { createdAt: now - 9 * day, firstUseDate: now }, true],
    ['neither date: counted from now', { createdAt: 0, firstUseDate: 0 }, false],
    ['no anonymous identifier', { anonId: '' }, false],
    ['answered for good', { done: true }, false],
    ['postponed until a minute from now', { laterAt: now + 60_000 }, false],
    ['postponed until now', { laterAt: now }, true],
    ['postponed until yesterday', { laterAt: now - day }, true],
  ])('%s', (_what, patch, expected) => {
    expect(reviewDue({ ...base, ...patch }, now)).toBe(expected);
  });
});

describe('notifications, feedback and invitation texts', () => {
  const n = (title: string) => ({ id: title, title, content: title + '的内容' });

  it.each([
    [[], ['暂无通知'], ''],
    [[n('甲')], ['甲'], ''],
    [[n('甲'), n('乙')], ['甲', '乙'], ''],
    [[n('甲'), n('乙'), n('丙')], ['甲', '乙'], '等 3 条…'],
  ])('notifications %#', (list, lines, more) => {
    expect(noticeSummary(list)).toEqual({ lines, more });
  });

  it.each([
    ['one character', 'x', '内容至少 2 字'],
    ['one character among blanks', '  x  ', '内容至少 2 字'],
    ['two characters among blanks', ' 好用 ', ''],
    ['one emoji', '😀', '内容至少 2 字'],
    ['1000 characters', '字'.repeat(1000), ''],
    ['1001 characters', '字'.repeat(1001), '内容最多 1000 字'],
  ])('content of %s', (_what, content, expected) => {
    expect(feedbackContentError(content)).toBe(expected);
  });

  it('only a call without a reply reads as a network error; a refusal says what happened', () => {
    expect(feedbackErrText({ status: 0, json: { error: 'network', message: '网络异常，请检查网络后重试' } })).toBe('网络错误，请稍后重试');
    expect(feedbackErrText(new Error('boom'))).toBe('网络错误，请稍后重试');
    expect(feedbackErrText({ status: 429, json: { error: 'rate_limited', message: '操作太频繁，请稍后再试' } })).toBe('操作太频繁，请稍后再试');
    expect(feedbackErrText({ status: 429, json: {} })).toBe('提交太频繁，请稍后再试');
    expect(feedbackErrText({ status: 500, json: {} })).toBe('提交失败');
  });

  it('an invitation code is trimmed and upper-cased, and the own code is refused before any request', () => {
    expect(normalInviteCode('  k7px2m ')).toBe('K7PX2M');
    expect(inviteCodeError('', 'K7PX2M')).toBe('请输入邀请码');
    expect(inviteCodeError(normalInviteCode(' k7px2m'), 'K7PX2M')).toBe('不能填自己的码');
    expect(inviteCodeError('ABCD23', 'K7PX2M')).toBe('');
    expect(inviteCodeError('ABCD23', '')).toBe('');
    expect(inviteErrText({ status: 400, json: { error: 'self_invite', message: '不能填写自己的邀请码' } })).toBe('不能填写自己的邀请码');
    expect(inviteErrText({ status: 400, json: { error: 'invalid_code' } })).toBe('无效邀请码');
    expect(inviteErrText({ status: 0, json: { error: 'network' } })).toBe('绑定失败，请稍后重试');
  });
});
