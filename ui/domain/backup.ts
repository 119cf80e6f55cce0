// The backup file: every kind record as plain JSON, exported to disk and imported back by replacing
// whole kinds.
import { exportFile } from '../core/download';
import { confirmDialog, toast } from '../core/feedback';
import { KIND_PREFIX, KINDS } from '../core/keys';
import { getProfile } from './profile';
import { getStorageSync, loadKind, saveKind, isPlainObject } from '../core/store';
import { dateStr } from './dates';
import { snapshotKinds } from './reset';
import { rekeyRecipeValue } from './meals/weekKeys';
import { adoptRestoredKinds } from './modes';
import type { Kind } from '../core/keys';

export const BACKUP_TYPE = 'lumora_settings_export';
export const BACKUP_VERSION = 1;
/** Far above any real backup (the whole local store is a few megabytes); larger files are refused unread. */
export const MAX_BACKUP_BYTES = 32 * 1024 * 1024;
export const IMPORT_CONFIRM_TEXT =
  '备份文件中的数据将覆盖本机的同名数据。账号身份等账号状态不在备份中，需通过登录与云端同步恢复。确定继续？';

export function buildBackup(): Record<string, unknown> {
  const out: Record<string, unknown> = { _type: BACKUP_TYPE, _v: BACKUP_VERSION };
  for (const kind of KINDS) {
    let v: unknown = null;
    try {
      v = loadKind(kind);
    } catch {
      v = null;
    }
    out[kind] = v === undefined ? null : v;
  }
  return out;
}

export function backupText(backup: Record<string, unknown> = buildBackup()): string {
  return JSON.stringify(backup, null, 2);
}

export function backupFileName(now: Date = new Date()): string {
  let name = '';
  try {
    const n = getProfile().name;
    name = typeof n === 'string' ? n.trim() : '';
  } catch {
    name = '';
  }
  // The name goes into a file name: characters that file systems refuse become "_".
  const safe = name.replace(/[\\/:*?"<>|\u0000-\u001f]/g, '_');
  return `Lumora设置_${safe || '我'}_${dateStr(now).replace(/-/g, '')}.json`;
}

/** Offers the backup as a download and, once the file is written (or not), says so with a toast. */
export async function exportAll(): Promise<boolean> {
  return exportFile(new Blob([backupText()], { type: 'application/json' }), backupFileName());
}

export type ParsedBackup = { ok: true; data: Record<string, unknown> } | { ok: false };

/** A backup must be a JSON object; anything else (arrays included) is refused. */
export function parseBackupText(text: unknown): ParsedBackup {
  if (typeof text !== 'string' || text.length > MAX_BACKUP_BYTES) return { ok: false };
  try {
    const v: unknown = JSON.parse(text);
    return isPlainObject(v) ? { ok: true, data: v } : { ok: false };
  } catch {
    return { ok: false };
  }
}

/**
 * Writes every kind the backup holds (null included). The restored kinds are the family's own data: in
 * sample mode the import also leaves it, so clearing the samples later cannot wipe them. When the store
 * refuses a write, every kind goes back to what it was, so a failed import changes nothing, and it throws.
 * Answers the number of kinds the file held.
 */
export function applyBackup(data: Record<string, unknown>): number {
  const undo = snapshotKinds();
  const restored: Kind[] = [];
  try {
    for (const kind of KINDS) {
      if (!Object.prototype.hasOwnProperty.call(data, kind)) continue;
      restored.push(kind);
      // Weeks an older version kept under their offset are placed in the calendar weeks they meant today.
      const value = kind === 'recipe' ? rekeyRecipeValue(data[kind]) : data[kind];
      // A null for a kind this machine never stored reads the same as the missing kind: leave it missing,
      // so exporting and importing again leaves the store exactly as it was.
      if (value === null && getStorageSync(KIND_PREFIX + kind) === '') continue;
      saveKind(kind, value);
    }
    adoptRestoredKinds(restored);
  } catch (err) {
    undo();
    throw err;
  }
  return restored.length;
}

function pickJsonFile(): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = 'application/json,.json';
    input.style.display = 'none';
    input.addEventListener('change', () => {
      resolve(input.files && input.files.length > 0 ? input.files[0] : null);
      input.remove();
    });
    input.addEventListener('cancel', () => {
      resolve(null);
      input.remove();
    });
    document.body.appendChild(input);
    input.click();
  });
}

export interface ImportOptions {
  /** Chooses the file; defaults to the system file chooser. */
  pickFile?: () => Promise<File | Blob | null>;
  /** Runs 800 ms after a successful import: re-read the lists and reopen the settings page. */
  afterImport?: () => void;
}

export type ImportOutcome = 'cancelled' | 'bad-format' | 'declined' | 'failed' | 'imported';

export async function importAll(options: ImportOptions = {}): Promise<ImportOutcome> {
  const file = await (options.pickFile ?? pickJsonFile)();
  if (!file) return 'cancelled';
  let parsed: ParsedBackup = { ok: false };
  if (file.size <= MAX_BACKUP_BYTES) {
    try {
      parsed = parseBackupText(await file.text());
    } catch {
      parsed = { ok: false };
    }
  }
  if (!parsed.ok) {
    toast('备份文件格式不对', { icon: 'none' });
    return 'bad-format';
  }
  const yes = await confirmDialog({ title: '导入设置', content: IMPORT_CONFIRM_TEXT });
  if (!yes) return 'declined';
  try {
    applyBackup(parsed.data);
  } catch {
    toast('导入失败，本机存储空间不足，数据未改动', { icon: 'error' });
    return 'failed';
  }
  toast('导入成功，正在刷新', { icon: 'success' });
  if (options.afterImport) setTimeout(options.afterImport, 800);
  return 'imported';
}
