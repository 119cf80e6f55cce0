// Sample mode and real mode: the user's own data waits in the real-data backup while samples are shown.
import { KEY_REAL_BACKUP, MODE_SWITCH_KINDS, type Kind } from '../core/keys';
import { loadGuideSeen, loadMine, markGuideSeen, updateMine } from '../core/mine';
import {
  kindChangedAt, loadKind, readJsonText, removeStorageSync, saveKind, setKindChangedAt, writeJsonText, isPlainObject,
} from '../core/store';
import { clearAllDataNow } from './reset';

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

export function enterRealMode(): void {
  const backup = readJsonText(KEY_REAL_BACKUP);
  if (isPlainObject(backup) && isPlainObject(backup.data)) {
    const data = backup.data;
    const times = isPlainObject(backup.changedAt) ? backup.changedAt : {};
    for (const kind of PARKED_KINDS) {
      if (!Object.prototype.hasOwnProperty.call(data, kind)) continue;
      saveKind(kind, data[kind]);
      const at = times[kind];
      setKindChangedAt(kind, typeof at === 'number' && Number.isFinite(at) ? at : null);
    }
    removeStorageSync(KEY_REAL_BACKUP);
  }
  updateMine({ mode: 'real' });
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
