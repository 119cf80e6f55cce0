import { describe, expect, it } from 'vitest';
import { emptyMine, type Mine } from '../../core/mine';
import {
  cutTitle, memberView, nameError, platformLine, privacyArticle, privacyView, resetFormError, shareText,
} from './pageLogic';

const record = (patch: Partial<Mine> & Record<string, unknown>): Mine => ({ ...emptyMine(), ...patch }) as Mine;

describe('account form checks', () => {
  it.each([
    ['ab', '用户名需 3-20 位'],
    ['abc', ''],
    ['妈妈好', ''],
    ['a'.repeat(20), ''],
    ['a'.repeat(21), '用户名需 3-20 位'],
    // Characters, not code units: three emoji are three characters.
    ['🌱🌱🌱', ''],
  ])('user name %j → %j', (name, expected) => {
    expect(nameError(name)).toBe(expected);
  });

  const form = { answer: 'KP7X', username: 'mom', last4: '0042', newPwd: 'abc123' };
  it.each([
    ['all filled and fine', form, ''],
    ['blanks around every field are fine', { answer: ' KP7X ', username: ' mom ', last4: ' 0042 ', newPwd: ' abc123 ' }, ''],
    ['no picture-code answer', { ...form, answer: '  ' }, '请填写用户名、会员号后4位、新密码和图形码'],
    ['no user name', { ...form, username: '' }, '请填写用户名、会员号后4位、新密码和图形码'],
    ['no new password', { ...form, newPwd: '' }, '请填写用户名、会员号后4位、新密码和图形码'],
    ['a letter among the last four', { ...form, last4: '00a2' }, '会员号后4位应为 4 位数字'],
    ['three digits', { ...form, last4: '042' }, '会员号后4位应为 4 位数字'],
    ['full-width digits', { ...form, last4: '００４２' }, '会员号后4位应为 4 位数字'],
    ['a five-character password', { ...form, newPwd: 'abc12' }, '密码需 6-20 位'],
    ['seven letters, no digit', { ...form, newPwd: 'abcdefg' }, '密码需同时含字母和数字'],
    ['a blank between letters and digits', { ...form, newPwd: 'abc 123' }, '密码需 6-20 位'],
  ])('reset form: %s', (_what, f, expected) => {
    expect(resetFormError(f)).toBe(expected);
  });
});

describe('what the account rows and the cards show', () => {
  it.each([
    [true, '', '微信', '已登录 ✓ 微信'],
    [true, '小米妈', '微信', '已登录 ✓ 微信 · 小米妈'],
    [false, '小米妈', '抖音', '抖音：未登录'],
  ] as const)('bound %s, nick %j', (bound, nick, name, expected) => {
    expect(platformLine(bound, nick, name)).toBe(expected);
  });

  it('a record without account number, code or growth reads "—", 0 people and Lv.1 · 0', () => {
    const v = memberView(record({ firstUseDate: 0, createdAt: 0, growth: undefined as unknown as Mine['growth'] }));
    expect(v).toEqual({ numId: '—', date: '', inviteCode: '—', invitees: '0 人', growth: 'Lv.1 · 0' });
  });

  it('the card date is the account start, else the first use', () => {
    const created = new Date(2026, 2, 9, 23, 30).getTime();
    const firstUse = new Date(2025, 10, 1, 8, 0).getTime();
    expect(memberView(record({ createdAt: created, firstUseDate: firstUse })).date).toBe('2026-03-09');
    expect(memberView(record({ createdAt: 0, firstUseDate: firstUse })).date).toBe('2025-11-01');
  });

  it('the invitee count comes from the record, as a number or a list', () => {
    expect(memberView(record({ invitees: 3 })).invitees).toBe('3 人');
    // A record written before the count was a number held the list itself.
    expect(memberView(record({ invitees: ['A', 'B'] } as unknown as Partial<Mine>)).invitees).toBe('2 人');
    expect(memberView(record({ numId: '10000042', inviteCode: 'K7PX2M', growth: { points: 230, level: 3 } }))).toMatchObject({
      numId: '10000042',
      inviteCode: 'K7PX2M',
      growth: 'Lv.3 · 230',
    });
  });

  it('the share text carries the invitation code or "—", never the anonymous identifier', () => {
    expect(shareText('K7PX2M')).toBe('我在用Lumora规划孩子的一天，邀请码 K7PX2M，一起养习惯~');
    expect(shareText('')).toBe('我在用Lumora规划孩子的一天，邀请码 —，一起养习惯~');
  });

  it.each([
    ['豆豆成长记录本', '豆豆成长记'],
    ['  小米  ', '小米'],
    ['   ', ''],
    ['🌱豆豆🌱家园', '🌱豆豆🌱家'],
  ])('title %j is kept as %j', (typed, kept) => {
    expect(cutTitle(typed)).toBe(kept);
  });
});

describe('the privacy article', () => {
  const privacy = { slug: 'privacy', title: '隐私政策', bodyHtml: '<p>正文</p>', updatedAt: new Date(2026, 11, 15, 9).getTime() };

  it('is found by its slug first, then by a title that mentions 隐私', () => {
    const byTitle = { slug: 'terms', title: '隐私政策', bodyHtml: '<p>按标题</p>' };
    expect(privacyArticle({ articles: [byTitle] })).toBe(byTitle);
    expect(privacyArticle({ articles: [byTitle, privacy] })).toBe(privacy);
    expect(privacyArticle({ articles: [{ slug: 'terms', title: '用户协议', bodyHtml: 'x' }] })).toBeNull();
    expect(privacyArticle({})).toBeNull();
    expect(privacyArticle(null)).toBeNull();
  });

  it('shows its date line only when it has a change date', () => {
    expect(privacyView({ articles: [privacy] })).toEqual({ bodyHtml: '<p>正文</p>', dateLine: '更新时间：2026-12-15' });
    expect(privacyView({ articles: [{ ...privacy, updatedAt: undefined }] })).toEqual({ bodyHtml: '<p>正文</p>', dateLine: '' });
  });

  it('an article without a body counts as a failed load', () => {
    expect(privacyView({ articles: [{ ...privacy, bodyHtml: '' }] })).toBeNull();
    expect(privacyView({ articles: [{ slug: 'privacy', title: '隐私政策' }] })).toBeNull();
    expect(privacyView({ articles: [] })).toBeNull();
  });
});
