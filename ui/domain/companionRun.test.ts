import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { getCompanion, getCompanionHistory, saveCompanion, type CompanionRecord, type Cursor, type PlanItem } from './companion';
import {
  CompanionTimer, NAME_TOO_LONG, NEED_COMPANION, NEED_PLAN, NOTE_TOO_LONG, SUBJECT_TOO_LONG,
  parseCount, runEvent, stepCount, stepRun, type RunEvent, type RunState, type RunStep,
} from './companionRun';

const T0 = new Date(2026, 7, 5, 19, 0).getTime();

const item = (subject: string, count: number, done = 0): PlanItem => ({ subject, count, done });
const base = (extra: Partial<CompanionRecord> = {}): CompanionRecord => ({
  role: '妈妈', icon: '👩', name: '妈妈', plan: [item('数学', 2), item('英语', 1)],
  distract: 0, notes: [], focusRefs: [], ...extra,
});
const cur = (pi: number, fi: number, phase: Cursor['phase'], remain: number): Cursor => ({ pi, fi, phase, remain });
const running = (cursor: Cursor, extra: Partial<CompanionRecord> = {}): CompanionRecord =>
  base({ start: T0, end: null, score: null, note: '', cursor, ...extra });
const st = (rec: CompanionRecord | null, paused = false): RunState => ({ rec, paused });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => vi.useRealTimers());

describe('the run as (state, event) → state', () => {
  type Expect = { rec?: Partial<CompanionRecord> | null; paused?: boolean; save: boolean; message?: string; finished?: boolean; ended?: boolean };
  const cases: Array<[string, RunState, RunEvent, Expect]> = [
    ['a second of study', st(running(cur(0, 0, 'study', 1500))), { type: 'tick' }, { rec: { cursor: cur(0, 0, 'study', 1499) }, save: true }],
    ['study ends on 1 → 0 and a break follows', st(running(cur(0, 0, 'study', 1))), { type: 'tick' },
      { rec: { cursor: cur(0, 0, 'break', 300), plan: [item('数学', 2, 1), item('英语', 1)] }, save: true }],
    ['the last tomato of a subject is followed by a break too', st(running(cur(0, 1, 'study', 1))), { type: 'tick' },
      { rec: { cursor: cur(0, 1, 'break', 300), plan: [item('数学', 2, 1), item('英语', 1)] }, save: true }],
    ['a break inside a subject leads to its next tomato', st(running(cur(0, 0, 'break', 1))), { type: 'tick' }, { rec: { cursor: cur(0, 1, 'study', 1500) }, save: true }],
    ['a break after a subject leads to the next subject', st(running(cur(0, 1, 'break', 1))), { type: 'tick' }, { rec: { cursor: cur(1, 0, 'study', 1500) }, save: true }],
    ['the last tomato of the plan stops at 00:00 with the tomato counted', st(running(cur(1, 0, 'study', 1))), { type: 'tick' },
      { rec: { cursor: cur(1, 0, 'study', 0), plan: [item('数学', 2), item('英语', 1, 1)], end: null }, save: true, finished: true }],
    ['a finished plan waits at 00:00 without writing', st(running(cur(1, 0, 'study', 0))), { type: 'tick' }, { rec: { cursor: cur(1, 0, 'study', 0) }, save: false }],
    ['a paused run does not tick', st(running(cur(0, 0, 'study', 700)), true), { type: 'tick' }, { rec: { cursor: cur(0, 0, 'study', 700) }, paused: true, save: false }],
    ['an ended run does not tick', st(running(cur(0, 0, 'study', 700), { end: T0 + 1 })), { type: 'tick' }, { rec: { cursor: cur(0, 0, 'study', 700) }, save: false }],
    ['a damaged count counts 1 instead of looping', st(running(cur(0, 0, 'break', 1), { plan: [{ subject: '数学', count: 'x' } as never, item('英语', 1)] })),
      { type: 'tick' }, { rec: { cursor: cur(1, 0, 'study', 1500) }, save: true }],
    ['pause writes nothing', st(running(cur(0, 0, 'study', 700))), { type: 'pause' }, { paused: true, save: false }],
    ['continue', st(running(cur(0, 0, 'study', 700)), true), { type: 'pause' }, { paused: false, save: false }],
    ['reset in study, also when paused', st(running(cur(0, 1, 'study', 12)), true), { type: 'reset' },
      { rec: { cursor: cur(0, 1, 'study', 1500) }, paused: false, save: true, message: '已重置当前番茄计时' }],
    ['reset in a break', st(running(cur(0, 0, 'break', 12))), { type: 'reset' }, { rec: { cursor: cur(0, 0, 'break', 300) }, save: true, message: '已重置当前番茄计时' }],
    ['distraction +1', st(running(cur(0, 0, 'study', 9), { distract: 2 })), { type: 'distract', delta: 1 }, { rec: { distract: 3 }, save: true, message: '分心 +1（共 3 次）' }],
    ['distraction -1 stops at 0', st(running(cur(0, 0, 'study', 9))), { type: 'distract', delta: -1 }, { rec: { distract: 0 }, save: true, message: '分心 -1（共 0 次）' }],
    ['a score of 5', st(running(cur(0, 0, 'study', 9))), { type: 'score', score: 5 }, { rec: { score: 5 }, save: true }],
    ['a score outside 1..5 is ignored', st(running(cur(0, 0, 'study', 9))), { type: 'score', score: 6 }, { rec: { score: null }, save: false }],
    ['end keeps the typed note, trimmed', st(running(cur(0, 0, 'study', 9), { bookNote: '旧' }), true), { type: 'end', now: T0 + 60_000, bookNote: ' 读了《小王子》 ' },
      { rec: { end: T0 + 60_000, bookNote: '读了《小王子》' }, paused: false, save: true, ended: true }],
    ['end without a note keeps the earlier one', st(running(cur(0, 0, 'study', 9), { bookNote: '旧' })), { type: 'end', now: T0 + 1, bookNote: '   ' },
      { rec: { end: T0 + 1, bookNote: '旧' }, save: true, ended: true }],
    ['end with a note over 60 characters changes nothing', st(running(cur(0, 0, 'study', 9))), { type: 'end', now: T0 + 1, bookNote: '书'.repeat(61) },
      { rec: { end: null }, save: false, message: NOTE_TOO_LONG }],
    ['start needs a named companion', st(base({ name: '' })), { type: 'start', now: T0 }, { rec: { name: '' }, save: false, message: NEED_COMPANION }],
    ['start needs a plan', st(base({ plan: [] })), { type: 'start', now: T0 }, { save: false, message: NEED_PLAN }],
    ['start again keeps the done counts and restarts the cursor', st(base({ start: 1, end: 2, score: 3, distract: 4, note: 'x', plan: [item('数学', 2, 2), item('英语', 1, 1)], cursor: cur(1, 0, 'study', 0) }), true),
      { type: 'start', now: T0 },
      { rec: { start: T0, end: null, score: null, distract: 0, note: '', plan: [item('数学', 2, 2), item('英语', 1, 1)], cursor: cur(0, 0, 'study', 1500) }, paused: false, save: true }],
    ['a custom name of 12 characters', st(null), { type: 'choose', role: '自定义', icon: '🧸', name: '小熊玩偶小熊玩偶小熊玩偶' }, { rec: { name: '小熊玩偶小熊玩偶小熊玩偶', plan: [], distract: 0 }, save: true }],
    ['a custom name of 13 characters is refused', st(base()), { type: 'choose', role: '自定义', icon: '🧸', name: '小熊玩偶小熊玩偶小熊玩偶熊' }, { rec: { name: '妈妈' }, save: false, message: NAME_TOO_LONG }],
    ['emoji count as one character each', st(null), { type: 'choose', role: '自定义', icon: '🧸', name: '🐻'.repeat(12) }, { rec: { name: '🐻'.repeat(12) }, save: true }],
    ['choosing during a run keeps the run', st(running(cur(0, 0, 'study', 9))), { type: 'choose', role: '爸爸', icon: '👨', name: '爸爸' }, { rec: { name: '爸爸', cursor: cur(0, 0, 'study', 9) }, save: true }],
    ['a subject over 8 characters is refused', st(base()), { type: 'add', subject: '钢琴钢琴钢琴钢琴琴', count: 2 }, { rec: { plan: base().plan }, save: false, message: SUBJECT_TOO_LONG }],
    ['add appends with a clamped count', st(null), { type: 'add', subject: ' 练琴 ', count: 25 }, { rec: { plan: [item('练琴', 10)] }, save: true }],
    ['a running plan keeps its items', st(running(cur(0, 0, 'study', 9))), { type: 'remove', index: 0 }, { rec: { plan: base().plan }, save: false }],
    ['remove in setup', st(base()), { type: 'remove', index: 0 }, { rec: { plan: [item('英语', 1)] }, save: true }],
    ['clear', st(running(cur(0, 0, 'study', 9)), true), { type: 'clear' }, { rec: null, paused: false, save: true }],
  ];

  it.each(cases)('%s', (_name, state, ev, want) => {
    const before = JSON.stringify(state);
    const step = stepRun(state, ev);
    expect(JSON.stringify(state)).toBe(before);
    expect(step.save).toBe(want.save);
    expect(step.message).toBe(want.message);
    expect(!!step.finished).toBe(!!want.finished);
    expect(!!step.ended).toBe(!!want.ended);
    expect(step.state.paused).toBe(want.paused ?? state.paused);
    if (want.rec === null) expect(step.state.rec).toBeNull();
    else if (want.rec) expect(step.state.rec).toMatchObject(want.rec);
    if (!want.save) expect(step.state.rec).toEqual(state.rec);
  });
});

describe('a whole run', () => {
  /** Ticks until the plan is finished, noting each phase as it begins. */
  function runToEnd(state: RunState): { state: RunState; phases: string[]; seconds: number } {
    const phases = ['study'];
    let s = state;
    let seconds = 0;
    for (; seconds < 100_000; ) {
      const step: RunStep = stepRun(s, { type: 'tick' });
      seconds++;
      const before = s.rec?.cursor?.phase;
      s = step.state;
      if (step.finished) return { state: s, phases, seconds };
      if (s.rec?.cursor?.phase !== before || s.rec?.cursor?.remain === 1500) phases.push(s.rec?.cursor?.phase ?? '?');
    }
    throw new Error('the run never finished');
  }

  it('数学×2 + 英语×1: study, break, study, break, study, end; the history holds 3', () => {
    const started = stepRun(st(base()), { type: 'start', now: T0 }).state;
    const { state, phases, seconds } = runToEnd(started);
    expect(phases).toEqual(['study', 'break', 'study', 'break', 'study']);
    expect(seconds).toBe(3 * 1500 + 2 * 300);
    expect(state.rec?.plan.map((p) => p.done)).toEqual([2, 1]);

    saveCompanion(state.rec);
    const ended = runEvent({ type: 'end', now: T0 + seconds * 1000, bookNote: '' });
    expect(ended.ended).toBe(true);
    expect(getCompanionHistory()).toMatchObject([{ total: 3, score: 4, name: '妈妈', start: T0, end: T0 + 5100_000 }]);
  });

  it('a second run of the day keeps the done counts and replaces the entry with the larger total', () => {
    saveCompanion(base({ plan: [item('数学', 1)] }));
    for (let round = 1; round <= 2; round++) {
      runEvent({ type: 'start', now: Date.now() });
      for (let i = 0; i < 1500; i++) runEvent({ type: 'tick' });
      runEvent({ type: 'end', now: Date.now(), bookNote: '' });
      expect(getCompanionHistory().map((e) => e.total)).toEqual([round]);
    }
    expect(getCompanion()?.plan).toEqual([item('数学', 1, 2)]);
  });

  it('a refused write leaves the stored record as it was', () => {
    saveCompanion(running(cur(0, 0, 'study', 500)));
    const raw = memoryStore().raw('mp_kind_companion');
    memoryStore().quota = 0;
    expect(() => runEvent({ type: 'tick' })).toThrow();
    expect(() => runEvent({ type: 'choose', role: '自定义', icon: '🧸', name: '小熊' })).toThrow();
    memoryStore().quota = Infinity;
    expect(memoryStore().raw('mp_kind_companion')).toBe(raw);
  });
});

describe('the timer', () => {
  it('continues from the stored remain, writes every second and stops counting when stopped', () => {
    saveCompanion(running(cur(0, 1, 'study', 600)));
    const timer = new CompanionTimer();
    const seen: number[] = [];
    const listener = (s: RunStep | { error: unknown }) => {
      if ('state' in s) seen.push(s.state.rec?.cursor?.remain ?? -1);
    };
    timer.start(listener);
    vi.advanceTimersByTime(3000);
    expect(seen).toEqual([599, 598, 597]);
    expect(getCompanion()?.cursor?.remain).toBe(597);

    // Another page taking the ticks over does not move the second boundary.
    vi.advanceTimersByTime(500);
    const other = vi.fn();
    timer.start(other);
    vi.advanceTimersByTime(500);
    expect(other).toHaveBeenCalledTimes(1);
    timer.stop(listener);
    expect(timer.ticking).toBe(true);
    timer.stop(other);
    vi.advanceTimersByTime(60_000);
    expect(getCompanion()?.cursor?.remain).toBe(596);
    timer.start(listener);
    vi.advanceTimersByTime(1000);
    expect(getCompanion()?.cursor?.remain).toBe(595);
    timer.stop();
  });

  it('stops when the record was cleared or replaced elsewhere, without writing it back', () => {
    saveCompanion(running(cur(0, 0, 'study', 600)));
    const timer = new CompanionTimer();
    const listener = vi.fn();
    timer.start(listener);
    vi.advanceTimersByTime(1000);
    saveCompanion(base());
    vi.advanceTimersByTime(1000);
    expect(timer.ticking).toBe(false);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(getCompanion()).toEqual(base());
  });

  it('a full store holds the run and reports it', () => {
    saveCompanion(running(cur(0, 0, 'study', 600)));
    const timer = new CompanionTimer();
    const listener = vi.fn();
    timer.start(listener);
    memoryStore().quota = 0;
    vi.advanceTimersByTime(1000);
    expect(listener).toHaveBeenCalledWith({ error: expect.any(Error) });
    expect(timer.ticking).toBe(false);
    memoryStore().quota = Infinity;
    expect(getCompanion()?.cursor?.remain).toBe(600);
  });
});

describe('the count field', () => {
  it.each([
    ['abc', 1], ['25', 10], ['0', 1], [' 3 ', 3], ['-4', 1], ['', 1], ['2.5', 1], ['10', 10], ['99999999999999999999', 10], ['３', 3], ['3个', 3],
  ])('%j counts %i', (text, n) => expect(parseCount(text)).toBe(n));

  it.each([
    ['10', 1, '10'], ['1', -1, '1'], ['abc', 1, '2'], ['4', -1, '3'], ['0', 1, '1'], ['25', -1, '10'],
  ])('%j stepped by %i is %j', (text, step, out) => expect(stepCount(text, step)).toBe(out));
});
