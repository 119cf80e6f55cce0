// Makes the family's alarms ring while the interface runs: a one-second tick compares the clock with
// today's active alarms and rings each minute at most once a day, through the desktop program's
// notifications or a web notification, with a short tone and a vibration where available.
import { hasHost, hostNotify } from '../core/host';
import { isNativeShell } from '../core/platform';
import { loadKind, isPlainObject } from '../core/store';
import { dateStr, pad2 } from './dates';
import { defaultAlarms, type Alarm } from './schedule';

interface EngineState {
  timer: ReturnType<typeof setInterval> | null;
  fired: Set<string>;
  firedDay: string;
  snapshot: string;
  audio: AudioContext | null;
  gestureHooked: boolean;
}

const engine: EngineState = { timer: null, fired: new Set(), firedDay: '', snapshot: '', audio: null, gestureHooked: false };

export const TONE_HZ = 880;
export const TONE_SECONDS = 0.6;
export const VIBRATE_PATTERN: readonly number[] = [400, 200, 400];

/** Whether an alarm rings today: never when switched off; "once" every day while it is on. */
export function alarmActiveToday(a: Alarm, now: Date = new Date()): boolean {
  if (!isPlainObject(a) || a.enabled === false) return false;
  const wd = now.getDay();
  if (a.repeat === 'weekday') return wd >= 1 && wd <= 5;
  if (a.repeat === 'weekend') return wd === 0 || wd === 6;
  return true;
}

export function alarmTitle(a: Alarm): string {
  const content = typeof a.content === 'string' ? a.content : '';
  return `⏰ ${content !== '' ? content : '提醒'}`;
}

export function alarmBody(a: Alarm): string {
  return `提醒时间 ${typeof a.time === 'string' ? a.time : ''}`;
}

/**
 * The alarms the Today page shows: the stored list, or the default alarms while none is stored. The
 * engine never writes the alarm records, so the defaults are only read here, not seeded.
 */
function readAlarms(): Alarm[] {
  try {
    const v = loadKind('alarms');
    return Array.isArray(v) ? (v as Alarm[]) : defaultAlarms();
  } catch {
    return [];
  }
}

function snapshotText(): string {
  try {
    return JSON.stringify(readAlarms());
  } catch {
    return '';
  }
}

type AudioCtor = new () => AudioContext;

function audioCtor(): AudioCtor | null {
  const g = globalThis as { AudioContext?: AudioCtor; webkitAudioContext?: AudioCtor };
  return g.AudioContext ?? g.webkitAudioContext ?? null;
}

function audioContext(): AudioContext | null {
  if (engine.audio) return engine.audio;
  const Ctor = audioCtor();
  if (!Ctor) return null;
  engine.audio = new Ctor();
  return engine.audio;
}

function playTone(): void {
  const ctx = audioContext();
  if (!ctx) return;
  if (ctx.state === 'suspended') void ctx.resume().catch(() => {});
  const osc = ctx.createOscillator();
  const gain = ctx.createGain();
  osc.type = 'sine';
  osc.frequency.value = TONE_HZ;
  gain.gain.value = 0.2;
  osc.connect(gain);
  gain.connect(ctx.destination);
  osc.start();
  osc.stop(ctx.currentTime + TONE_SECONDS);
}

function showNotification(title: string, body: string): void {
  if (hasHost()) {
    hostNotify(title, body);
    return;
  }
  const N = (globalThis as { Notification?: typeof Notification }).Notification;
  if (N && N.permission === 'granted') new N(title, { body });
}

function vibrate(): void {
  const nav = (globalThis as { navigator?: Navigator }).navigator;
  if (nav && typeof nav.vibrate === 'function') nav.vibrate([...VIBRATE_PATTERN]);
}

/** Rings one alarm; each output is tried on its own and failures stay silent. */
export function ringAlarm(a: Alarm): void {
  const title = alarmTitle(a);
  const body = alarmBody(a);
  for (const out of [() => showNotification(title, body), playTone, vibrate]) {
    try {
      out();
    } catch {
      /* this output is unavailable here */
    }
  }
}

function changeCheck(): void {
  const snap = snapshotText();
  if (snap !== engine.snapshot) {
    engine.snapshot = snap;
    syncNativeAlarms();
  }
}

/** One tick: resets the fired minutes at a new day, rings the first due alarm of this minute. */
export function alarmTick(now: Date = new Date()): Alarm | null {
  let rung: Alarm | null = null;
  try {
    const today = dateStr(now);
    if (today !== engine.firedDay) {
      engine.fired.clear();
      engine.firedDay = today;
    }
    const hhmm = `${pad2(now.getHours())}:${pad2(now.getMinutes())}`;
    if (!engine.fired.has(hhmm)) {
      const due = readAlarms().find((a) => alarmActiveToday(a, now) && a.time === hhmm);
      if (due) {
        engine.fired.add(hhmm);
        rung = due;
        ringAlarm(due);
      }
    }
    changeCheck();
  } catch {
    /* the tick keeps running whatever happens */
  }
  return rung;
}

export function startAlarmEngine(): void {
  if (engine.timer !== null) return;
  engine.timer = setInterval(() => alarmTick(), 1000);
}

/** Hands today's alarms to a phone shell's own scheduler. This build knows no such scheduler, so in a
 * phone shell the foreground tick keeps ringing while the interface runs; elsewhere it does nothing. */
export function syncNativeAlarms(): void {
  if (!isNativeShell() || hasHost()) return;
  if (engine.timer === null) {
    console.warn('[alarm] 原生调度失败，降级为前台引擎：', 'no scheduler in this shell');
    startAlarmEngine();
  }
}

/** Platforms allow notifications and sound only after a user gesture: ask on the first click. */
function hookFirstGesture(): void {
  if (engine.gestureHooked) return;
  const doc = (globalThis as { document?: Document }).document;
  if (!doc || typeof doc.addEventListener !== 'function') return;
  engine.gestureHooked = true;
  const onFirst = (): void => {
    doc.removeEventListener('click', onFirst, true);
    try {
      const N = (globalThis as { Notification?: typeof Notification }).Notification;
      if (!hasHost() && N && N.permission === 'default') void N.requestPermission().catch(() => {});
    } catch {
      /* no notifications here */
    }
    // The sound is set up at the first ring, not here: creating an audio context costs about 100 ms,
    // which this click would otherwise pay before the page it opens can draw. Once the page has had a
    // click, a context created later may play.
  };
  doc.addEventListener('click', onFirst, true);
}

export function initAlarmEngine(): void {
  engine.snapshot = snapshotText();
  if (isNativeShell() && !hasHost()) {
    // Phone shell: watch for changes and hand them to the shell's scheduler.
    setInterval(changeCheck, 1000);
    syncNativeAlarms();
    return;
  }
  startAlarmEngine();
  hookFirstGesture();
}

export function alarmEngineRunning(): boolean {
  return engine.timer !== null;
}
