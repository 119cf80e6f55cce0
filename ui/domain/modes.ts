// Sample mode and real mode: the user's own data waits in the real-data backup while samples are shown.
import { KEY_REAL_BACKUP, KIND_PREFIX, MODE_SWITCH_KINDS, type Kind } from '../core/keys';
import { loadGuideSeen, loadMine, markGuideSeen, updateMine } from '../core/mine';
import {
  getStorageSync, kindChangedAt, loadKind, readJsonText, removeStorageSync, saveKind, setKindChangedAt, setStorageSync,
  writeJsonText, isPlainObject,
} from '../core/store';
import { clearAllDataNow, snapshotKinds } from './reset';

/**
 * What a switch to sample mode parks. The focus history goes with the rest: the samples overwrite it, so
 * leaving it behind would lose the family's focus records at every sign-out.
 */
export const PARKED_KINDS: readonly Kind[] = [...MODE_SWITCH_KINDS, 'companionHistory'];

export function isSampleMode(): boolean {
  const mode = loadMine().mode;
  if (mode === 'real') return false;
  return mode === 'sample' || !loadGuideSeen();
}

export function exitToSampleMode(): void {
  if (!isSampleMode()) {
    const data: Record<string, unknown> = {};
    // The change times travel with the data, so a download after the next sign-in still knows its age.
    const changedAt: Record<string, number> = {};
    for (const kind of PARKED_KINDS) {
      data[kind] = loadKind(kind);
      const at = kindChangedAt(kind);
      if (at !== null) changedAt[kind] = at;
    }
    writeJsonText(KEY_REAL_BACKUP, { savedAt: Date.now(), data, changedAt });
  }
  updateMine({ mode: 'sample' });
}

/** Writes the parked kinds back, except those in `skip`; answers whether a parked backup was there. */
function restoreParked(skip: readonly Kind[] = []): boolean {
  const backup = readJsonText(KEY_REAL_BACKUP);
  if (!isPlainObject(backup) || !isPlainObject(backup.data)) return false;
  const data = backup.data;
  const times = isPlainObject(backup.changedAt) ? backup.changedAt : {};
  for (const kind of PARKED_KINDS) {
    if (skip.includes(kind) || !Object.prototype.hasOwnProperty.call(data, kind)) continue;
    saveKind(kind, data[kind]);
    const at = times[kind];
    setKindChangedAt(kind, typeof at === 'number' && Number.isFinite(at) ? at : null);
  }
  return true;
}

export function enterRealMode(): void {
  if (restoreParked()) removeStorageSync(KEY_REAL_BACKUP);
  updateMine({ mode: 'real' });
}

/**
 * After a restore (a backup file imported, cloud copies downloaded) the restored kinds are the family's own
 * data. In sample mode that also leaves it: the samples in the other kinds go, parked data comes back into
 * them (never over a restored kind), and the mode is real, so a later "清空示例" cannot wipe the restore.
 * Throws when the store refuses a write; the kinds are then as they were and the mode unchanged.
 */
export function adoptRestoredKinds(restored: readonly Kind[]): void {
  if (!isSampleMode() || restored.length === 0) return;
  // Kept as stored, byte for byte (a kind the restore left missing stays missing).
  const kept = restored.map((kind) => [kind, getStorageSync(KIND_PREFIX + kind), kindChangedAt(kind)] as const);
  const undo = snapshotKinds();
  try {
    clearAllDataNow();
    restoreParked(restored);
    for (const [kind, raw, at] of kept) {
      if (raw === '') removeStorageSync(KIND_PREFIX + kind);
      else setStorageSync(KIND_PREFIX + kind, raw);
      setKindChangedAt(kind, at);
    }
  } catch (err) {
    undo();
    throw err;
  }
  removeStorageSync(KEY_REAL_BACKUP);
  updateMine({ mode: 'real' });
  markGuideSeen();
}

/** The one way out of sample mode: samples are cleared, then any parked data comes back. */
export function leaveSampleMode(): void {
  if (isSampleMode()) clearAllDataNow();
  enterRealMode();
}

/** What the sign-in dialog does after a successful sign-in or "清空示例". */
export function leaveSampleModeAndMarkGuide(): void {
  leaveSampleMode();
  markGuideSeen();
}
