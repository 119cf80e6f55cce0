// Sample mode and real mode: the user's own data waits in the real-data backup while samples are shown.
import { KEY_REAL_BACKUP, MODE_SWITCH_KINDS } from '../core/keys';
import { loadGuideSeen, loadMine, markGuideSeen, updateMine } from '../core/mine';
import { loadKind, readJsonText, removeStorageSync, saveKind, writeJsonText, isPlainObject } from '../core/store';
import { clearAllDataNow } from './reset';

export function isSampleMode(): boolean {
  const mode = loadMine().mode;
  if (mode === 'real') return false;
  return mode === 'sample' || !loadGuideSeen();
}

export function exitToSampleMode(): void {
  if (!isSampleMode()) {
    const data: Record<string, unknown> = {};
    for (const kind of MODE_SWITCH_KINDS) data[kind] = loadKind(kind);
    writeJsonText(KEY_REAL_BACKUP, { savedAt: Date.now(), data });
  }
  updateMine({ mode: 'sample' });
}

export function enterRealMode(): void {
  const backup = readJsonText(KEY_REAL_BACKUP);
  if (isPlainObject(backup) && isPlainObject(backup.data)) {
    const data = backup.data;
    for (const kind of MODE_SWITCH_KINDS) {
      if (Object.prototype.hasOwnProperty.call(data, kind)) saveKind(kind, data[kind]);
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
