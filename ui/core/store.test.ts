import { describe, expect, it, vi } from 'vitest';
import { getStorageSync, loadKind, saveKind, setStorageSync, removeStorageSync, getStorageInfoSync } from './store';
import { memoryStore } from '../test/setup';
import { KINDS, MODE_SWITCH_KINDS } from './keys';
import { loadUi, saveUi } from './prefs';
import { loadMine, loadReviewLaterAt, markReviewLater, loadReviewDone, markReviewDone } from './mine';

describe('store envelope', () => {
  it.each([
    ['missing key', null, ''],
    ['not JSON', 'abc', ''],
    ['object without data', '{"x":1}', ''],
    ['array without data', '[1,2]', ''],
    ['data false', '{"data":false}', false],
    ['data null', '{"data":null}', null],
    ['data text', '{"data":"x"}', 'x'],
  ])('%s reads as expected', (_name, raw, expected) => {
    if (raw !== null) memoryStore().setItem('k', raw);
    expect(getStorageSync('k')).toEqual(expected);
  });

  it('writes the envelope compactly and stores "" when called without a value', () => {
    setStorageSync('a', { theme: 'warm', big: false });
    setStorageSync('b');
    expect(memoryStore().raw('a')).toBe('{"data":{"theme":"warm","big":false}}');
    expect(memoryStore().raw('b')).toBe('{"data":""}');
    removeStorageSync('b');
    removeStorageSync('never-there');
    expect(getStorageInfoSync().keys).toEqual(['a']);
  });

  it.each([
    ['{"data":"null"}', null],
    ['{"data":""}', null],
    ['{"data":"{bad"}', null],
    ['{"data":0}', null],
    ['{"data":[{"id":"a","name":"x"}]}', [{ id: 'a', name: 'x' }]],
    ['{"data":"[1,2]"}', [1, 2]],
  ])('loadKind of %s', (raw, expected) => {
    memoryStore().setItem('mp_kind_tasks', raw);
    expect(loadKind('tasks')).toEqual(expected);
  });

  it('saveKind encodes twice, null for an absent value, and rewrites a direct payload as text', () => {
    saveKind('companion', null);
    expect(memoryStore().raw('mp_kind_companion')).toBe('{"data":"null"}');
    saveKind('companion');
    expect(memoryStore().raw('mp_kind_companion')).toBe('{"data":"null"}');
    memoryStore().setItem('mp_kind_plans', '{"data":[{"id":"p"}]}');
    saveKind('plans', loadKind('plans'));
    expect(memoryStore().raw('mp_kind_plans')).toBe('{"data":"[{\\"id\\":\\"p\\"}]"}');
  });

  it('a refused write throws and leaves the stored value as it was', () => {
    saveKind('tasks', [{ id: 'a' }]);
    const before = memoryStore().raw('mp_kind_tasks');
    memoryStore().quota = 10;
    expect(() => saveKind('tasks', [{ id: 'b'.repeat(100) }])).toThrow();
    expect(memoryStore().raw('mp_kind_tasks')).toBe(before);
  });

  it('the quiet writers swallow a refused write', () => {
    memoryStore().quota = 5;
    expect(() => saveUi({ theme: 'cool', big: true })).not.toThrow();
    expect(() => markReviewDone()).not.toThrow();
    expect(() => markReviewLater(3)).not.toThrow();
    expect(loadUi()).toEqual({ theme: 'warm', big: false });
  });

  it('lists the fourteen kinds in their fixed order; mode switches leave out the companion history', () => {
    const kinds = ['schedule', 'tasks', 'alarms', 'taskCheck', 'reading', 'milestoneDone', 'shortTermMilestones',
      'readingPlans', 'plans', 'planLogs', 'profile', 'companion', 'recipe'];
    expect(KINDS).toEqual([...kinds, 'companionHistory']);
    expect(MODE_SWITCH_KINDS).toEqual(kinds);
  });
});

describe('preferences and review keys', () => {
  it.each([
    [undefined, { theme: 'warm', big: false }],
    ['{"data":{"theme":"","big":true}}', { theme: 'warm', big: false }],
    ['{"data":{"theme":"cool","big":1}}', { theme: 'cool', big: true }],
    ['{"data":"cool"}', { theme: 'warm', big: false }],
  ])('loadUi(%s)', (raw, expected) => {
    if (raw) memoryStore().setItem('ui_prefs', raw);
    expect(loadUi()).toEqual(expected);
  });

  it('review keys: later time, done flag, wrong types', () => {
    expect(loadReviewLaterAt()).toBe(0);
    memoryStore().setItem('mp_review_later_at', '{"data":"soon"}');
    expect(loadReviewLaterAt()).toBe(0);
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 2, 2));
    markReviewLater(3);
    vi.useRealTimers();
    // Three days after 2026-03-02T00:00Z (1,772,409,600,000 ms) is 2026-03-05T00:00Z.
    expect(memoryStore().raw('mp_review_later_at')).toBe('{"data":1772668800000}');
    expect(loadReviewLaterAt()).toBe(1_772_668_800_000);
    expect(loadReviewDone()).toBe(false);
    markReviewDone();
    expect(loadReviewDone()).toBe(true);
  });
});
