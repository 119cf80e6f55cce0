import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { memoryStore } from '../test/setup';
import { setFeedbackHandlers } from '../core/feedback';
import { KINDS } from '../core/keys';
import { loadKind, saveKind } from '../core/store';
import { emptyMine, loadMine, saveMine } from '../core/mine';
import { leaveSampleModeAndMarkGuide } from './modes';
import { applyBackup, backupFileName, backupText, buildBackup, importAll, parseBackupText } from './backup';

let toasts: string[];
let answer: boolean;
let confirms: string[];

beforeEach(() => {
  toasts = [];
  confirms = [];
  answer = true;
  setFeedbackHandlers({
    toast: (t) => toasts.push(t),
    confirm: async (o) => {
      confirms.push(o.title);
      return answer;
    },
    showBusy: () => {},
    hideBusy: () => {},
  });
});
afterEach(() => setFeedbackHandlers(null));

const fileOf = (text: string) => async () => new Blob([text], { type: 'application/json' });

describe('export', () => {
  it('an empty store gives all fourteen kinds as null, in kind order, indented by two spaces', () => {
    const text = backupText();
    expect(Object.keys(JSON.parse(text))).toEqual(['_type', '_v', ...KINDS]);
    expect(Object.values(buildBackup()).slice(2).every((v) => v === null)).toBe(true);
    expect(text.split('\n')[1]).toBe('  "_type": "lumora_settings_export",');
  });

  it('holds plain values, not the stored JSON text', () => {
    saveKind('schedule', [{ time: '07:30', content: '起床' }]);
    expect(buildBackup().schedule).toEqual([{ time: '07:30', content: '起床' }]);
  });

  it.each([
    [{}, 'Lumora设置_我_20260303.json'],
    [{ name: '朵朵' }, 'Lumora设置_朵朵_20260303.json'],
    [{ name: 'a/b:c' }, 'Lumora设置_a_b_c_20260303.json'],
  ])('file name for profile %j', (profile, name) => {
    saveKind('profile', profile);
    expect(backupFileName(new Date(2026, 2, 3, 12))).toBe(name);
  });
});

describe('import', () => {
  it('export then import leaves every stored record exactly as it was and reports success', async () => {
    saveKind('tasks', [{ id: 'a', name: 'x', target: '' }]);
    saveKind('companion', null);
    saveKind('profile', { name: '朵朵' });
    const before = KINDS.map((k) => memoryStore().raw(`mp_kind_${k}`));
    vi.useFakeTimers();
    const after = vi.fn();
    await expect(importAll({ pickFile: fileOf(backupText()), afterImport: after })).resolves.toBe('imported');
    expect(toasts).toEqual(['导入成功，正在刷新']);
    expect(confirms).toEqual(['导入设置']);
    // Kinds that were never stored stay missing; the rest keep their bytes.
    expect(KINDS.map((k) => memoryStore().raw(`mp_kind_${k}`))).toEqual(before);
    expect(after).not.toHaveBeenCalled();
    vi.advanceTimersByTime(800);
    expect(after).toHaveBeenCalledOnce();
    vi.useRealTimers();
  });

  it('replaces only the kinds the file holds; null is written as null', async () => {
    saveMine({ ...emptyMine(), mode: 'real' });
    saveKind('tasks', [{ id: 'a' }]);
    saveKind('schedule', [{ time: '08:00' }]);
    saveKind('alarms', [{ time: '07:00' }]);
    await importAll({ pickFile: fileOf('{"tasks": [], "alarms": null, "reading": null, "other": 1}') });
    expect(loadKind('tasks')).toEqual([]);
    expect(memoryStore().raw('mp_kind_alarms')).toBe('{"data":"null"}');
    expect(memoryStore().raw('mp_kind_reading')).toBeNull();
    expect(loadKind('schedule')).toEqual([{ time: '08:00' }]);
    expect(memoryStore().raw('mp_kind_other')).toBeNull();
  });

  it('a backup imported in sample mode is the family\'s own: sample mode ends and "清空示例" keeps it', async () => {
    saveMine({ ...emptyMine(), mode: 'sample' });
    saveKind('schedule', [{ time: '07:00', content: '示例' }]);
    const file = JSON.stringify({ tasks: [{ id: 'm', name: '口算' }], profile: { name: '朵朵' } });
    await expect(importAll({ pickFile: fileOf(file) })).resolves.toBe('imported');
    expect(loadMine().mode).toBe('real');
    // The samples outside the file go with sample mode.
    expect(loadKind('schedule')).toEqual([]);
    leaveSampleModeAndMarkGuide();
    expect(loadKind('tasks')).toEqual([{ id: 'm', name: '口算' }]);
    expect(loadKind('profile')).toEqual({ name: '朵朵' });
  });

  it.each([
    ['not JSON', 'abc{'],
    ['a JSON array', '[1,2]'],
    ['null', 'null'],
    ['a number', '42'],
  ])('a file that is %s is refused and writes nothing', async (_n, text) => {
    await expect(importAll({ pickFile: fileOf(text) })).resolves.toBe('bad-format');
    expect(toasts).toEqual(['备份文件格式不对']);
    expect(confirms).toEqual([]);
    expect(memoryStore().length).toBe(0);
  });

  it('picking nothing or declining changes nothing', async () => {
    await expect(importAll({ pickFile: async () => null })).resolves.toBe('cancelled');
    answer = false;
    await expect(importAll({ pickFile: fileOf('{"tasks":[]}') })).resolves.toBe('declined');
    expect(memoryStore().length).toBe(0);
    expect(toasts).toEqual([]);
  });

  it('a store that fills up midway puts back the kinds already written', async () => {
    saveKind('schedule', [1]);
    saveKind('tasks', [2]);
    memoryStore().quota = 200;
    const big = JSON.stringify({ schedule: [], tasks: [], alarms: ['x'.repeat(500)] });
    await expect(importAll({ pickFile: fileOf(big) })).resolves.toBe('failed');
    expect(loadKind('schedule')).toEqual([1]);
    expect(loadKind('tasks')).toEqual([2]);
    expect(memoryStore().raw('mp_kind_alarms')).toBeNull();
    expect(toasts[0]).toMatch(/^导入失败/);
  });

  it('parseBackupText and applyBackup work on their own', () => {
    expect(parseBackupText('{"a":1}')).toEqual({ ok: true, data: { a: 1 } });
    expect(parseBackupText(undefined)).toEqual({ ok: false });
    expect(applyBackup({ profile: { name: 'x' }, nope: 1 })).toBe(1);
  });
});
