// The personal record ("mp_mine"), the anonymous identifier, the flags and the rating-prompt keys.
import {
  KEY_GUIDE_SEEN, KEY_MINE, KEY_PRIVACY_GATE, KEY_REVIEW_DONE, KEY_REVIEW_LATER_AT,
} from './keys';
import { getStorageSync, readJsonText, setStorageQuietly, setStorageSync, writeJsonText, isPlainObject } from './store';

export interface Growth {
  points: number;
  level: number;
}

export interface Mine {
  anonId: string;
  firstUseDate: number;
  username: string;
  numId: string;
  inviteCode: string;
  growth: Growth;
  createdAt: number;
  wxBound: boolean;
  wxNick: string;
  dyBound: boolean;
  dyNick: string;
  wxEverLogin: boolean;
  dyEverLogin: boolean;
  mode?: 'sample' | 'real';
  personalRec?: boolean;
  profile?: { logo: string | null; title: string };
  invitedBy?: string;
  /** How many accounts this one invited, from the account state. */
  invitees?: number;
}

export const ANON_ALPHABET = 'ABCDEFGHJKLMNPQRSTUVWXYZ23456789';

export function emptyMine(): Mine {
  return {
    anonId: '',
    firstUseDate: Date.now(),
    username: '',
    numId: '',
    inviteCode: '',
    growth: { points: 0, level: 1 },
    createdAt: 0,
    wxBound: false,
    wxNick: '',
    dyBound: false,
    dyNick: '',
    wxEverLogin: false,
    dyEverLogin: false,
  };
}

export function loadMine(): Mine {
  const stored = readJsonText(KEY_MINE);
  const base = emptyMine();
  return isPlainObject(stored) ? ({ ...base, ...stored } as Mine) : base;
}

export function saveMine(record: Mine): void {
  writeJsonText(KEY_MINE, record);
}

export function updateMine(patch: Partial<Mine>): Mine {
  const next = { ...loadMine(), ...patch };
  saveMine(next);
  return next;
}

/** Eight characters drawn uniformly from the 32-letter alphabet (no I, O, 0 or 1). */
export function newAnonId(): string {
  const bytes = new Uint8Array(8);
  globalThis.crypto.getRandomValues(bytes);
  // 256 is a multiple of 32, so taking the low five bits keeps the draw uniform.
  return Array.from(bytes, (b) => ANON_ALPHABET[b & 31]).join('');
}

export function ensureAnonId(record: Mine): Mine {
  if (typeof record.anonId === 'string' && record.anonId !== '') return record;
  return updateMine({ anonId: newAnonId(), firstUseDate: record.firstUseDate || Date.now() });
}

export function gatePass(): Mine {
  const m = loadMine();
  return m.anonId ? m : ensureAnonId(m);
}

export function clearAccountResidue(record: Mine): Mine {
  return {
    ...record,
    anonId: '',
    username: '',
    numId: '',
    inviteCode: '',
    wxNick: '',
    dyNick: '',
    growth: { points: 0, level: 1 },
    wxBound: false,
    dyBound: false,
    createdAt: 0,
    invitees: 0,
  };
}

function flag(key: string): boolean {
  try {
    return !!getStorageSync(key);
  } catch {
    return false;
  }
}

export const loadGuideSeen = (): boolean => flag(KEY_GUIDE_SEEN);
export const markGuideSeen = (): void => setStorageSync(KEY_GUIDE_SEEN, true);
export const loadPrivacyGate = (): boolean => flag(KEY_PRIVACY_GATE);
export const markPrivacyGate = (): void => setStorageSync(KEY_PRIVACY_GATE, true);

export const loadReviewDone = (): boolean => flag(KEY_REVIEW_DONE);

export function markReviewDone(): void {
  setStorageQuietly(KEY_REVIEW_DONE, true);
}

export function loadReviewLaterAt(): number {
  const v = getStorageSync(KEY_REVIEW_LATER_AT);
  return typeof v === 'number' && Number.isFinite(v) ? v : 0;
}

export function markReviewLater(days: number): void {
  setStorageQuietly(KEY_REVIEW_LATER_AT, Date.now() + days * 86_400_000);
}
