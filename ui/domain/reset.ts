// Empties every kind record at once, and the shopping ticks that belonged to the emptied menu; the personal
// record, flags, preferences and caches stay.
import { KEY_SHOPPING_TICKS, KIND_PREFIX, KINDS } from '../core/keys';
import { getStorageSync, removeStorageSync, saveKind, setStorageSync } from '../core/store';
import { emptyRecipeState } from './meals/state';

/**
 * Remembers the fourteen kind records exactly as stored; the returned function puts them all back (a kind
 * that was missing is removed again). Bulk writers use it so that a write the store refuses halfway leaves
 * the data as it was, never half old and half new.
 */
export function snapshotKinds(): () => void {
  const saved = KINDS.map((kind) => [KIND_PREFIX + kind, getStorageSync(KIND_PREFIX + kind)] as const);
  return () => {
    for (const [key, data] of saved) {
      try {
        if (data === '') removeStorageSync(key);
        else setStorageSync(key, data);
      } catch {
        /* it was stored before, so this fails only when the store itself broke meanwhile */
      }
    }
  };
}

/** Runs a bulk write of kind records; when it fails, every kind goes back to what it was, and it rethrows. */
export async function allOrNothing<T>(write: () => T | Promise<T>): Promise<T> {
  const undo = snapshotKinds();
  try {
    return await write();
  } catch (err) {
    undo();
    throw err;
  }
}

/** Throws when the store refuses a write; then nothing has changed. */
export function clearAllDataNow(): void {
  const undo = snapshotKinds();
  try {
    for (const kind of ['schedule', 'tasks', 'alarms', 'shortTermMilestones', 'readingPlans', 'plans', 'reading', 'planLogs']) {
      saveKind(kind, []);
    }
    saveKind('taskCheck', {});
    saveKind('milestoneDone', {});
    saveKind('recipe', emptyRecipeState());
    saveKind('profile', {});
    saveKind('companion', null);
    saveKind('companionHistory', []);
  } catch (err) {
    undo();
    throw err;
  }
  // Left behind, they would tick the same lines of a new menu planned for the same week.
  removeStorageSync(KEY_SHOPPING_TICKS);
}
