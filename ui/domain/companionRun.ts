// The focus run of the study companion as a state machine over the companion record, and the one-second
// timer that drives it. The page only sends events and draws what comes back; every step that changes the
// record is written to the store at once, so a run survives closing the program.
import { COUNT_UNITS, readNumber } from './numbers';
import { isPlainObject } from '../core/store';
import {
  BREAK_SECONDS, STUDY_SECONDS, fillDefaults, getCompanion, saveCompanion, saveHistory,
  type CompanionRecord, type Cursor, type PlanItem,
} from './companion';

export const NAME_MAX = 12;
export const SUBJECT_MAX = 8;
export const NOTE_MAX = 60;
export const COUNT_MIN = 1;
export const COUNT_MAX = 10;

export const NAME_TOO_LONG = `学伴名称最多 ${NAME_MAX} 个字`;
export const SUBJECT_TOO_LONG = `科目名最多 ${SUBJECT_MAX} 个字`;
export const NOTE_TOO_LONG = `分享文案最多 ${NOTE_MAX} 个字`;
export const NEED_COMPANION = '先选一个此刻学伴对象';
export const NEED_PLAN = '先添加至少一个学科的番茄';
export const RESET_DONE = '已重置当前番茄计时';

export type RunEvent =
  | { type: 'choose'; role: string; icon: string; name: string }
  | { type: 'add'; subject: string; count: number }
  | { type: 'remove'; index: number }
  | { type: 'start'; now: number }
  | { type: 'tick' }
  | { type: 'pause' }
  | { type: 'reset' }
  | { type: 'score'; score: number }
  | { type: 'distract'; delta: 1 | -1 }
  | { type: 'end'; now: number; bookNote: string }
  | { type: 'clear' };

/** The stored record plus the pause, which lives only as long as the page. */
export interface RunState {
  rec: CompanionRecord | null;
  paused: boolean;
}

export interface RunStep {
  state: RunState;
  /** The record changed and must be written. */
  save: boolean;
  /** A toast for the user: a refusal, or the report of what was done. */
  message?: string;
  /** The last tomato of the plan has just finished: the page ends the run. */
  finished?: boolean;
  /** The run was ended by this step: the day's history entry is written with it. */
  ended?: boolean;
}

/** Characters as a person counts them (an emoji is one). */
export function charCount(text: string): number {
  return Array.from(text).length;
}

/** The tomato count typed into the count field: an integer from 1 to 10; anything unreadable counts 1. */
export function parseCount(text: unknown): number {
  return clampCount(typedInt(text));
}

/** The field's text as an integer ("３", "3个" too), or 1 when it is not one. */
function typedInt(text: unknown): number {
  const n = readNumber(text, COUNT_UNITS);
  return n !== null && Number.isInteger(n) ? n : 1;
}

export function clampCount(n: number): number {
  if (!Number.isFinite(n)) return COUNT_MIN;
  return Math.max(COUNT_MIN, Math.min(COUNT_MAX, Math.trunc(n)));
}

/** One step of the count field's arrows. */
export function stepCount(text: unknown, step: number): string {
  return String(clampCount(typedInt(text) + step));
}

function int(v: unknown): number {
  const n = typeof v === 'number' ? v : typeof v === 'string' && v.trim() !== '' ? Number(v) : NaN;
  return Number.isFinite(n) ? Math.trunc(n) : 0;
}

/** A plan item's planned tomatoes; a damaged count reads as 1 so a run can never loop on it. */
export function countOf(item: unknown): number {
  if (!isPlainObject(item)) return COUNT_MIN;
  return clampCount(int(item.count) || COUNT_MIN);
}

export function doneOf(item: unknown): number {
  return isPlainObject(item) ? Math.max(0, int(item.done)) : 0;
}

export function planOf(rec: CompanionRecord | null | undefined): PlanItem[] {
  return rec && Array.isArray(rec.plan) ? rec.plan : [];
}

export function plannedTotal(rec: CompanionRecord | null | undefined): number {
  return planOf(rec).reduce((n, it) => n + (isPlainObject(it) ? countOf(it) : 0), 0);
}

export function doneTotal(rec: CompanionRecord | null | undefined): number {
  return planOf(rec).reduce((n, it) => n + doneOf(it), 0);
}

export function hasStarted(rec: CompanionRecord | null | undefined): rec is CompanionRecord & { start: number } {
  return !!rec && typeof rec.start === 'number';
}

export function isEnded(rec: CompanionRecord | null | undefined): boolean {
  return hasStarted(rec) && typeof rec.end === 'number';
}

export function isRunning(rec: CompanionRecord | null | undefined): rec is CompanionRecord & { start: number; cursor: Cursor } {
  return hasStarted(rec) && (rec.end === null || rec.end === undefined) && isPlainObject(rec.cursor);
}

/** More tomatoes planned than finished: ending now asks first. */
export function isUnfinished(rec: CompanionRecord | null | undefined): boolean {
  return plannedTotal(rec) > doneTotal(rec);
}

/** The name check of a custom companion; null when it may be stored. */
export function nameProblem(name: string): string | null {
  return charCount(name.trim()) > NAME_MAX ? NAME_TOO_LONG : null;
}

export function subjectProblem(subject: string): string | null {
  return charCount(subject.trim()) > SUBJECT_MAX ? SUBJECT_TOO_LONG : null;
}

export function noteProblem(note: string): string | null {
  return charCount(note.trim()) > NOTE_MAX ? NOTE_TOO_LONG : null;
}

function keep(state: RunState, message?: string): RunStep {
  return message === undefined ? { state, save: false } : { state, save: false, message };
}

function changed(rec: CompanionRecord | null, paused: boolean, extra: Partial<RunStep> = {}): RunStep {
  return { state: { rec, paused }, save: true, ...extra };
}

/** A copy of the stored record (or a new one) with its defaults, safe to change. */
function working(rec: CompanionRecord | null): CompanionRecord {
  const copy = fillDefaults({ ...(rec ?? {}) } as CompanionRecord);
  copy.plan = Array.isArray(copy.plan) ? [...copy.plan] : [];
  return copy;
}

function cursorOf(rec: CompanionRecord & { cursor: Cursor }): Cursor {
  const c = rec.cursor;
  return {
    pi: Math.max(0, int(c.pi)),
    fi: Math.max(0, int(c.fi)),
    phase: c.phase === 'break' ? 'break' : 'study',
    remain: int(c.remain),
  };
}

/**
 * One second of the run. A phase ends on the tick that takes `remain` from 1 to 0. Every tomato but the
 * last of the whole plan is followed by a break, also when the next tomato belongs to the next subject.
 * At the end of the last tomato the record keeps `remain` 0 with the tomato counted, until the run ends.
 */
function tick(rec: CompanionRecord & { cursor: Cursor }, paused: boolean): RunStep {
  const c = cursorOf(rec);
  const plan = planOf(rec);
  const item = plan[c.pi];
  // Zero left means the plan is finished and waits to be ended; a cursor off the plan has nothing to run.
  if (c.remain <= 0 || !isPlainObject(item)) return keep({ rec, paused });
  const remain = c.remain - 1;
  if (remain > 0) return changed({ ...rec, cursor: { ...c, remain } }, paused);

  if (c.phase === 'study') {
    const nextPlan = [...plan];
    nextPlan[c.pi] = { ...item, done: doneOf(item) + 1 };
    const last = c.fi + 1 >= countOf(item) && c.pi + 1 >= plan.length;
    if (last) return changed({ ...rec, plan: nextPlan, cursor: { ...c, remain: 0 } }, paused, { finished: true });
    return changed({ ...rec, plan: nextPlan, cursor: { ...c, phase: 'break', remain: BREAK_SECONDS } }, paused);
  }

  let fi = c.fi + 1;
  let pi = c.pi;
  if (fi >= countOf(item)) {
    fi = 0;
    pi += 1;
  }
  if (pi >= plan.length) return changed({ ...rec, cursor: { ...c, remain: 0 } }, paused, { finished: true });
  return changed({ ...rec, cursor: { pi, fi, phase: 'study', remain: STUDY_SECONDS } }, paused);
}

/** The run's state machine: what an event does to the record and the pause. Never changes its input. */
export function stepRun(state: RunState, ev: RunEvent): RunStep {
  const { rec, paused } = state;
  switch (ev.type) {
    case 'choose': {
      const problem = nameProblem(ev.name);
      if (problem) return keep(state, problem);
      const next = working(rec);
      next.role = ev.role;
      next.icon = ev.icon;
      next.name = ev.name.trim();
      return changed(next, paused);
    }
    case 'add': {
      const subject = ev.subject.trim();
      if (subject === '') return keep(state);
      const problem = subjectProblem(subject);
      if (problem) return keep(state, problem);
      const next = working(rec);
      next.plan.push({ subject, count: clampCount(ev.count), done: 0 });
      return changed(next, paused);
    }
    case 'remove': {
      // A running plan keeps its items: the cursor points into them.
      if (isRunning(rec) || ev.index < 0 || ev.index >= planOf(rec).length) return keep(state);
      const next = working(rec);
      next.plan.splice(ev.index, 1);
      return changed(next, paused);
    }
    case 'start': {
      if (!rec || typeof rec.name !== 'string' || rec.name === '') return keep(state, NEED_COMPANION);
      if (plannedTotal(rec) === 0) return keep(state, NEED_PLAN);
      const next = working(rec);
      // Earlier `done` counts stay: a second run of the day adds to the same plan.
      next.plan = next.plan.filter(isPlainObject).map((it) => ({
        ...it,
        subject: typeof it.subject === 'string' ? it.subject : String(it.subject ?? ''),
        count: countOf(it),
        done: doneOf(it),
      }));
      next.start = ev.now;
      next.end = null;
      next.score = null;
      next.note = '';
      next.distract = 0;
      next.notes = [];
      next.cursor = { pi: 0, fi: 0, phase: 'study', remain: STUDY_SECONDS };
      return changed(next, false);
    }
    case 'tick':
      return isRunning(rec) && !paused ? tick(rec, paused) : keep(state);
    case 'pause':
      return isRunning(rec) ? keep({ rec, paused: !paused }) : keep(state);
    case 'reset': {
      if (!isRunning(rec)) return keep(state);
      const c = cursorOf(rec);
      const remain = c.phase === 'break' ? BREAK_SECONDS : STUDY_SECONDS;
      return changed({ ...rec, cursor: { ...c, remain } }, false, { message: RESET_DONE });
    }
    case 'score': {
      if (!isRunning(rec) || !Number.isInteger(ev.score) || ev.score < 1 || ev.score > 5) return keep(state);
      return changed({ ...rec, score: ev.score }, paused);
    }
    case 'distract': {
      if (!isRunning(rec)) return keep(state);
      const count = Math.max(0, Math.max(0, int(rec.distract)) + ev.delta);
      const sign = ev.delta > 0 ? '+1' : '-1';
      return changed({ ...rec, distract: count }, paused, { message: `分心 ${sign}（共 ${count} 次）` });
    }
    case 'end': {
      if (!isRunning(rec)) return keep(state);
      const typed = ev.bookNote.trim();
      const problem = noteProblem(typed);
      if (problem) return keep(state, problem);
      const bookNote = typed || (typeof rec.bookNote === 'string' ? rec.bookNote : '') || '';
      return changed({ ...rec, bookNote, end: ev.now }, false, { ended: true });
    }
    case 'clear':
      return changed(null, false);
  }
}

/**
 * Runs an event against the stored record and writes the result. Throws when the store refuses the
 * write; the stored record is then as it was.
 */
export function runEvent(ev: RunEvent, paused = false): RunStep {
  const step = stepRun({ rec: getCompanion(), paused }, ev);
  if (step.save) {
    // The day's entry first: when the record write then fails, ending again replaces the same entry.
    if (step.ended && step.state.rec) saveHistory(step.state.rec);
    saveCompanion(step.state.rec);
  }
  return step;
}

/**
 * One tick against the store: the record is read afresh, so a record replaced meanwhile (a restore, a sign-in
 * on a page above) is never overwritten by an older copy. One write when the record changed.
 */
export function tickStored(): RunStep {
  return runEvent({ type: 'tick' });
}

export type TickListener = (step: RunStep | { error: unknown }) => void;

export interface TimerHost {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

const globalTimers: TimerHost = {
  // Looked up on every call, so a clock installed after this module loaded (tests) is the one used.
  setInterval: (fn, ms) => globalThis.setInterval(fn, ms),
  clearInterval: (h) => globalThis.clearInterval(h as ReturnType<typeof setInterval>),
};

export const TICK_MS = 1000;

/**
 * The focus timer: one interval of a second for the whole program, whichever page shows the run. A page
 * starts it with its listener and stops it when it closes; a page shown on top leaves it running.
 */
export class CompanionTimer {
  private handle: unknown = null;
  private listener: TickListener | null = null;

  constructor(
    private readonly timers: TimerHost = globalTimers,
    private readonly tickOnce: () => RunStep = tickStored,
  ) {}

  get ticking(): boolean {
    return this.handle !== null;
  }

  /** Starts ticking, or hands the ticks to a new listener without moving the second boundary. */
  start(listener: TickListener): void {
    this.listener = listener;
    if (this.handle === null) this.handle = this.timers.setInterval(() => this.fire(), TICK_MS);
  }

  /** Stops ticking; with a listener, only when that listener still owns the timer. */
  stop(listener?: TickListener): void {
    if (listener && listener !== this.listener) return;
    if (this.handle !== null) this.timers.clearInterval(this.handle);
    this.handle = null;
    this.listener = null;
  }

  private fire(): void {
    const listener = this.listener;
    let step: RunStep;
    try {
      step = this.tickOnce();
    } catch (error) {
      // The store refused the write: the stored time stays where it was, and the run is held there.
      this.stop();
      listener?.({ error });
      return;
    }
    if (!isRunning(step.state.rec)) this.stop();
    listener?.(step);
  }
}

export const companionTimer = new CompanionTimer();
