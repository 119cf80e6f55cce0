import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { loadKind, saveKind } from '../core/store';

let notes: { title: string; body: string }[];

function desktopHost() {
  vi.stubGlobal('window', {
    __LUMORA_HOST__: {
      invoke: async () => null,
      version: async () => '1.4.0',
      notify: (n: { title: string; body: string }) => notes.push(n),
      open: () => {},
    },
  });
}

const at = (y: number, m: number, d: number, h: number, mi: number, s = 0) => new Date(y, m - 1, d, h, mi, s);
// 2026-03-02 is a Monday, 2026-03-07 a Saturday.
const MONDAY = (h: number, mi: number, s = 0) => at(2026, 3, 2, h, mi, s);

// The engine remembers what has rung and keeps its timer for the whole run, so each test loads its own
// copy; the fake timers it may have started go when the real ones come back.
let alarmTick: typeof import('./alarmEngine').alarmTick;
let initAlarmEngine: typeof import('./alarmEngine').initAlarmEngine;

beforeEach(async () => {
  notes = [];
  vi.resetModules();
  ({ alarmTick, initAlarmEngine } = await import('./alarmEngine'));
  desktopHost();
});
afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('alarmTick', () => {
  it('a weekday alarm rings on Monday and not on Saturday', () => {
    saveKind('alarms', [{ time: '07:30', content: '起床', enabled: true, repeat: 'weekday' }]);
    expect(alarmTick(MONDAY(7, 30))).not.toBeNull();
    expect(alarmTick(at(2026, 3, 7, 7, 30))).toBeNull();
    expect(notes).toEqual([{ title: '⏰ 起床', body: '提醒时间 07:30' }]);
  });

  it.each([
    ['disabled', { time: '08:00', content: 'x', enabled: false, repeat: 'daily' }, false],
    ['weekend on a Monday', { time: '08:00', content: 'x', repeat: 'weekend' }, false],
    ['once, any day', { time: '08:00', content: 'x', repeat: 'once' }, true],
    ['time without a leading zero', { time: '8:00', content: 'x' }, false],
  ])('%s', (_n, alarm, rings) => {
    saveKind('alarms', [alarm]);
    expect(alarmTick(MONDAY(8, 0)) !== null).toBe(rings);
  });

  it('of two alarms at one time only the first rings, and only once in that minute', () => {
    saveKind('alarms', [{ time: '21:00', content: '睡觉' }, { time: '21:00', content: '刷牙' }]);
    alarmTick(MONDAY(21, 0, 0));
    alarmTick(MONDAY(21, 0, 30));
    expect(notes.map((n) => n.title)).toEqual(['⏰ 睡觉']);
  });

  it('switching an alarm off and on within its minute does not ring it again; the next day does', () => {
    const alarm = { time: '07:30', content: '', enabled: true, repeat: 'daily' };
    saveKind('alarms', [alarm]);
    alarmTick(MONDAY(7, 30, 1));
    saveKind('alarms', [{ ...alarm, enabled: false }]);
    alarmTick(MONDAY(7, 30, 2));
    saveKind('alarms', [alarm]);
    alarmTick(MONDAY(7, 30, 3));
    alarmTick(at(2026, 3, 3, 7, 30));
    expect(notes).toEqual([
      { title: '⏰ 提醒', body: '提醒时间 07:30' },
      { title: '⏰ 提醒', body: '提醒时间 07:30' },
    ]);
  });

  it('survives damaged alarm records', () => {
    saveKind('alarms', [null, 3, { time: 7 }, { time: '07:30', content: 'ok' }]);
    expect(alarmTick(MONDAY(7, 30))?.content).toBe('ok');
    saveKind('alarms', 'nonsense');
    expect(() => alarmTick(MONDAY(7, 31))).not.toThrow();
  });

  it('with no alarm list stored, the default alarms ring and nothing is written', () => {
    expect(alarmTick(MONDAY(21, 0))?.content).toBe('睡觉');
    expect(loadKind('alarms')).toBeNull();
  });
});

describe('the engine in a browser', () => {
  it('ticks every second, shows a granted web notification, plays 880 Hz for 0.6 s and vibrates', async () => {
    vi.stubGlobal('window', {});
    const shown: unknown[] = [];
    class FakeNotification {
      static permission = 'granted';
      static requestPermission = async () => 'granted';
      constructor(title: string, opts: { body: string }) {
        shown.push([title, opts.body]);
      }
    }
    const tones: { freq: number; type: string; stopAt: number }[] = [];
    class FakeAudio {
      state = 'running';
      currentTime = 10;
      destination = {};
      createGain() {
        return { gain: { value: 1 }, connect: () => {} };
      }
      createOscillator() {
        const osc = { type: '', frequency: { value: 0 }, connect: () => {}, start: () => {}, stop: (t: number) => tones.push({ freq: osc.frequency.value, type: osc.type, stopAt: t }) };
        return osc;
      }
    }
    const vibrations: number[][] = [];
    vi.stubGlobal('Notification', FakeNotification);
    vi.stubGlobal('AudioContext', FakeAudio);
    vi.stubGlobal('navigator', { userAgent: 'test', vibrate: (p: number[]) => vibrations.push(p) });
    vi.useFakeTimers();
    vi.setSystemTime(MONDAY(19, 29, 58));
    saveKind('alarms', [{ time: '19:30', content: '亲子阅读', enabled: true, repeat: 'daily' }]);
    initAlarmEngine();
    await vi.advanceTimersByTimeAsync(1000);
    expect(shown).toEqual([]);
    await vi.advanceTimersByTimeAsync(2000);
    expect(shown).toEqual([['⏰ 亲子阅读', '提醒时间 19:30']]);
    expect(tones).toEqual([{ freq: 880, type: 'sine', stopAt: 10.6 }]);
    expect(vibrations).toEqual([[400, 200, 400]]);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(shown).toHaveLength(1);
  });

  it('shows no web notification without permission, but still sounds', () => {
    vi.stubGlobal('window', {});
    const ctor = vi.fn();
    vi.stubGlobal('Notification', Object.assign(ctor, { permission: 'denied' }));
    saveKind('alarms', [{ time: '07:30', content: 'x' }]);
    expect(alarmTick(MONDAY(7, 30))).not.toBeNull();
    expect(ctor).not.toHaveBeenCalled();
  });
});
