// The local store: one synchronous key-value map (the page's localStorage), every value wrapped in
// the envelope {"data": value}. This is the only module that touches localStorage (and the tab's own
// sessionStorage, which keeps a web sign-in's state until WeChat sends the tab back).
import { KEY_KIND_TIMES, KIND_PREFIX, type Kind } from './keys';

export type Json = null | boolean | number | string | Json[] | { [key: string]: Json };

function backend(): Storage | null {
  try {
    return typeof localStorage === 'undefined' ? null : localStorage;
  } catch {
    // Some browsers throw on access when storage is disabled.
    return null;
  }
}

/** Writes {"data": value} under key. Throws when the store refuses the write (for example when full). */
export function setStorageSync(key: string, value: unknown = ''): void {
  if (typeof key !== 'string') {
    console.error('[store] refused a non-text key', key);
    return;
  }
  const store = backend();
  if (!store) throw new Error('local store unavailable');
  store.setItem(key, JSON.stringify({ data: value === undefined ? '' : value }));
}

/** The `data` member of the stored envelope, or "" when the key is missing or holds no envelope. */
export function getStorageSync(key: string): unknown {
  let text: string | null = null;
  try {
    text = backend()?.getItem(key) ?? null;
  } catch {
    return '';
  }
  if (!text) return '';
  try {
    const parsed: unknown = JSON.parse(text);
    if (parsed !== null && typeof parsed === 'object' && Object.prototype.hasOwnProperty.call(parsed, 'data')) {
      return (parsed as { data: unknown }).data;
    }
  } catch {
    /* not JSON: reads as missing */
  }
  return '';
}

/** Whether the store can be read at all (a disabled or broken store throws on every access). */
export function storageReadable(): boolean {
  try {
    const store = backend();
    if (!store) return false;
    store.getItem('');
    return true;
  } catch {
    return false;
  }
}

export function removeStorageSync(key: string): void {
  try {
    backend()?.removeItem(key);
  } catch {
    /* nothing to remove */
  }
}

export function getStorageInfoSync(): { keys: string[] } {
  const store = backend();
  const keys: string[] = [];
  if (!store) return { keys };
  for (let i = 0; i < store.length; i++) {
    const k = store.key(i);
    if (k !== null) keys.push(k);
  }
  return { keys };
}

/** Decodes a JSON-text payload; a direct payload is accepted unchanged. Empty or unreadable gives null. */
export function readJsonText(key: string): unknown {
  const v = getStorageSync(key);
  if (v === '' || v === 0 || v === false || v === null || v === undefined) return null;
  if (typeof v === 'string') {
    try {
      return JSON.parse(v) as unknown;
    } catch {
      return null;
    }
  }
  return v;
}

/** Stores value as compact JSON text inside the envelope. Throws when the store refuses. */
export function writeJsonText(key: string, value: unknown): void {
  setStorageSync(key, JSON.stringify(value === undefined ? null : value));
}

/** Like writeJsonText, for the writers whose failure only means the value is not kept. */
export function writeJsonTextQuietly(key: string, value: unknown): boolean {
  try {
    writeJsonText(key, value);
    return true;
  } catch {
    return false;
  }
}

export function setStorageQuietly(key: string, value: unknown): boolean {
  try {
    setStorageSync(key, value);
    return true;
  } catch {
    return false;
  }
}

export function loadKind(kind: Kind | string): unknown {
  return readJsonText(KIND_PREFIX + kind);
}

/** Stores a kind record and notes when it changed, so a later cloud download can tell which copy is newer. */
export function saveKind(kind: Kind | string, value?: unknown): void {
  writeJsonText(KIND_PREFIX + kind, value === undefined ? null : value);
  setKindChangedAt(kind, Date.now());
}

/** Every noted change time; a damaged record reads as none noted. */
export function kindChangeTimes(): Record<string, number> {
  const v = getStorageSync(KEY_KIND_TIMES);
  const out: Record<string, number> = {};
  if (!isPlainObject(v)) return out;
  for (const [k, t] of Object.entries(v)) if (typeof t === 'number' && Number.isFinite(t)) out[k] = t;
  return out;
}

/** When the kind was last written on this machine, or null when that is not known. */
export function kindChangedAt(kind: Kind | string): number | null {
  return kindChangeTimes()[kind] ?? null;
}

/**
 * Notes (or, with null, forgets) a kind's change time. The time is a hint for the cloud download, so a
 * full store only loses the hint: the kind itself was already written.
 */
export function setKindChangedAt(kind: Kind | string, at: number | null): void {
  const times = kindChangeTimes();
  if (at === null) delete times[kind];
  else times[kind] = at;
  setStorageQuietly(KEY_KIND_TIMES, times);
}

/** True for a plain object (not an array, not null). */
export function isPlainObject(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

function tabStore(): Storage | null {
  try {
    return typeof sessionStorage === 'undefined' ? null : sessionStorage;
  } catch {
    return null;
  }
}

/** A text kept in the browser tab's own storage, which lasts as long as the tab; null when missing. */
export function getTabValue(key: string): string | null {
  try {
    return tabStore()?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Keeps a text for the life of the tab; answers false when the tab's storage refuses it. */
export function setTabValue(key: string, value: string): boolean {
  try {
    const store = tabStore();
    if (!store) return false;
    store.setItem(key, value);
    return true;
  } catch {
    return false;
  }
}

export function removeTabValue(key: string): void {
  try {
    tabStore()?.removeItem(key);
  } catch {
    /* nothing to remove */
  }
}
