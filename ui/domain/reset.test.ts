import { describe, expect, it } from 'vitest';
import { KINDS } from '../core/keys';
import { loadKind, saveKind } from '../core/store';
import { MemoryStorage } from '../test/memoryStorage';
import { emptyRecipeState } from './meals/state';
import { clearAllDataNow } from './reset';

/** A store that refuses every write of one key, the way a full store refuses the one write too many. */
function refusing(key: string): MemoryStorage {
  const store = globalThis.localStorage as unknown as MemoryStorage;
  const set = store.setItem.bind(store);
  store.setItem = (k: string, v: string) => {
    if (k === key) throw Object.assign(new Error('The quota has been exceeded.'), { name: 'QuotaExceededError' });
    set(k, v);
  };
  return store;
}

const raw = () => KINDS.map((k) => (globalThis.localStorage as Storage).getItem(`mp_kind_${k}`));

describe('clearAllDataNow', () => {
  it('empties every kind, lists as empty arrays so the defaults do not come back, and drops the shopping ticks', () => {
    for (const k of KINDS) saveKind(k, [1]);
    localStorage.setItem('mp_shopping_ticks', '{"2026-12-14":["鸡蛋|个"]}');
    clearAllDataNow();
    expect(localStorage.getItem('mp_shopping_ticks')).toBeNull();
    expect(Object.fromEntries(KINDS.map((k) => [k, loadKind(k)]))).toEqual({
      schedule: [], tasks: [], alarms: [], taskCheck: {}, reading: [], milestoneDone: {}, shortTermMilestones: [],
      readingPlans: [], plans: [], planLogs: [], profile: {}, companion: null, recipe: emptyRecipeState(), companionHistory: [],
    });
  });

  it('a write the store refuses halfway leaves every kind exactly as it was', () => {
    saveKind('schedule', [{ time: '07:00', content: '起床' }]);
    saveKind('profile', { name: '朵朵' });
    const before = raw();
    refusing('mp_kind_recipe');
    localStorage.setItem('mp_shopping_ticks', '{}');
    expect(() => clearAllDataNow()).toThrow(/quota/);
    expect(localStorage.getItem('mp_shopping_ticks')).toBe('{}');
    // The eight lists and two maps written before the refusal are back, and kinds never stored stay missing.
    expect(raw()).toEqual(before);
  });
});
