import { describe, expect, it, vi } from 'vitest';
import { clearAccountResidue, ensureAnonId, gatePass, loadMine, saveMine, emptyMine, ANON_ALPHABET } from '../core/mine';
import { adoptRestoredKinds, enterRealMode, exitToSampleMode, isSampleMode, leaveSampleMode } from './modes';
import { acceptPrivacyGate } from './gate';
import { kindChangedAt, loadKind, saveKind } from '../core/store';
import { memoryStore } from '../test/setup';
import { KINDS } from '../core/keys';

describe('personal record', () => {
  it('an unreadable record reads as the empty one; stored fields win', () => {
    memoryStore().setItem('mp_mine', '{"data":"{broken"}');
    expect(loadMine()).toMatchObject({ anonId: '', growth: { points: 0, level: 1 } });
    saveMine({ ...emptyMine(), username: 'u' });
    expect(loadMine().username).toBe('u');
  });

  it('the identifier has eight letters of the alphabet and is never redrawn', () => {
    const m = gatePass();
    expect(m.anonId).toMatch(new RegExp(`^[${ANON_ALPHABET}]{8}$`));
    const raw = memoryStore().raw('mp_mine');
    expect(ensureAnonId(loadMine()).anonId).toBe(m.anonId);
    expect(memoryStore().raw('mp_mine')).toBe(raw);
    expect(gatePass().anonId).toBe(m.anonId);
  });

  it('clearing account residue resets the account fields only', () => {
    const m = { ...emptyMine(), anonId: 'ABCDEFGH', username: 'u', wxBound: true, growth: { points: 50, level: 1 }, mode: 'real' as const };
    const c = clearAccountResidue(m);
    expect(c).toMatchObject({ anonId: '', username: '', wxBound: false, growth: { points: 0, level: 1 }, mode: 'real' });
  });
});

describe('modes', () => {
  it('a fresh installation is in sample mode; accepting the gate keeps "real" and sets the flags', () => {
    expect(isSampleMode()).toBe(true);
    acceptPrivacyGate();
    expect(loadMine().mode).toBe('sample');
    expect(loadMine().anonId).toHaveLength(8);
    expect(memoryStore().raw('mp_guide_seen')).toBe('{"data":true}');
    saveMine({ ...loadMine(), mode: 'real' });
    acceptPrivacyGate();
    expect(loadMine().mode).toBe('real');
  });

  it('sign-out parks every kind with its change time, focus history included; sign-in brings them all back', () => {
    vi.useFakeTimers({ now: 1_000 });
    saveMine({ ...emptyMine(), mode: 'real' });
    for (const k of KINDS) saveKind(k, [`mine-${k}`]);
    vi.setSystemTime(5_000);
    exitToSampleMode();
    for (const k of KINDS) saveKind(k, [`sample-${k}`]);
    // A second sign-out while in sample mode must not overwrite the parked data.
    exitToSampleMode();
    leaveSampleMode();
    expect(loadMine().mode).toBe('real');
    for (const k of KINDS) expect(loadKind(k)).toEqual([`mine-${k}`]);
    // The restored kinds carry the time they were written by the user, not the time of the switch.
    for (const k of KINDS) expect(kindChangedAt(k)).toBe(1_000);
    expect(memoryStore().raw('mp_real_backup')).toBeNull();
    vi.useRealTimers();
  });

  it('a backup parked without the focus history (or without times) leaves it cleared and the times unknown', () => {
    const data = Object.fromEntries(KINDS.slice(0, 13).map((k) => [k, [`mine-${k}`]]));
    memoryStore().setItem('mp_real_backup', JSON.stringify({ data: JSON.stringify({ savedAt: 1, data }) }));
    saveMine({ ...emptyMine(), mode: 'sample' });
    saveKind('companionHistory', [{ sample: true }]);
    leaveSampleMode();
    expect(loadKind('tasks')).toEqual(['mine-tasks']);
    expect(loadKind('companionHistory')).toEqual([]);
    expect(kindChangedAt('tasks')).toBeNull();
  });

  it('"清空示例" without a parked backup leaves every kind empty in real mode', () => {
    for (const k of KINDS) saveKind(k, ['sample']);
    leaveSampleMode();
    expect(isSampleMode()).toBe(false);
    expect(loadKind('tasks')).toEqual([]);
    expect(loadKind('companion')).toBeNull();
    expect(loadKind('recipe')).toMatchObject({ stage: '6-12', weeks: {} });
  });

  it('a backup holding a null kind writes null back; an unreadable backup only sets the mode', () => {
    memoryStore().setItem('mp_real_backup', JSON.stringify({ data: JSON.stringify({ savedAt: 1, data: { profile: null } }) }));
    saveKind('profile', { name: 'x' });
    enterRealMode();
    expect(loadKind('profile')).toBeNull();
    memoryStore().setItem('mp_real_backup', '{"data":"{nope"}');
    saveKind('profile', { name: 'y' });
    enterRealMode();
    expect(loadKind('profile')).toEqual({ name: 'y' });
  });

  it('a restore in sample mode is kept as real data: samples go, parked data fills only the kinds not restored', () => {
    saveMine({ ...emptyMine(), mode: 'real' });
    saveKind('tasks', ['parked-tasks']);
    saveKind('alarms', ['parked-alarms']);
    exitToSampleMode();
    for (const k of KINDS) saveKind(k, ['sample']);
    // The restore wrote these two kinds.
    saveKind('tasks', ['restored-tasks']);
    saveKind('profile', { name: '朵朵' });
    adoptRestoredKinds(['tasks', 'profile']);
    expect(isSampleMode()).toBe(false);
    expect(memoryStore().raw('mp_guide_seen')).toBe('{"data":true}');
    expect(memoryStore().raw('mp_real_backup')).toBeNull();
    expect(loadKind('tasks')).toEqual(['restored-tasks']);
    expect(loadKind('profile')).toEqual({ name: '朵朵' });
    expect(loadKind('alarms')).toEqual(['parked-alarms']);
    // The schedule was not stored when the family's data was parked: the sample one goes all the same.
    expect(loadKind('schedule')).toBeNull();
    // A later "清空示例" finds real mode and wipes nothing.
    leaveSampleMode();
    expect(loadKind('tasks')).toEqual(['restored-tasks']);
    expect(loadKind('profile')).toEqual({ name: '朵朵' });
  });

  it('in real mode a restore changes no mode and no other kind', () => {
    saveMine({ ...emptyMine(), mode: 'real' });
    saveKind('schedule', ['mine']);
    saveKind('tasks', ['restored']);
    adoptRestoredKinds(['tasks']);
    expect(loadKind('schedule')).toEqual(['mine']);
    expect(loadMine().mode).toBe('real');
  });
});
