// Interface preferences (theme, big-font mode) and the theme palettes.
import { KEY_UI_PREFS } from './keys';
import { getStorageSync, setStorageQuietly, isPlainObject } from './store';

export type ThemeId = 'warm' | 'cool' | 'hi';

export interface UiPrefs {
  theme: string;
  big: boolean;
}

export interface Theme {
  id: ThemeId;
  label: string;
  accent: string;
  bg: string;
  card: string;
  text: string;
  border: string;
  muted: string;
  accentBg: string;
  deep: string;
  nav: string;
  gradient: [string, string];
  cat: { study: string; sport: string; play: string; rest: string };
}

export const THEMES: readonly Theme[] = [
  {
    id: 'warm', label: '温暖', accent: '#f59e0b', bg: '#fff7ed', card: '#fff', text: '#5a3e1b', border: '#f3e8d0',
    muted: '#a08c66', accentBg: '#fef3c7', deep: '#b45309', nav: 'rgba(255,255,255,0.92)', gradient: ['#fbbf24', '#f59e0b'],
    cat: { study: '#3b82f6', sport: '#10b981', play: '#f59e0b', rest: '#a78bfa' },
  },
  {
    id: 'cool', label: '凉爽', accent: '#0ea5e9', bg: '#f0f9ff', card: '#e0f2fe', text: '#0c4a6e', border: '#bae6fd',
    muted: '#64748b', accentBg: '#dbeafe', deep: '#075985', nav: 'rgba(224,242,254,0.92)', gradient: ['#38bdf8', '#6366f1'],
    cat: { study: '#3b82f6', sport: '#10b981', play: '#06b6d4', rest: '#a78bfa' },
  },
  {
    id: 'hi', label: '高亮', accent: '#facc15', bg: '#fff', card: '#f8fafc', text: '#000', border: '#e5e7eb',
    muted: '#6b7280', accentBg: '#fef9c3', deep: '#92400e', nav: 'rgba(255,255,255,0.92)', gradient: ['#facc15', '#f97316'],
    cat: { study: '#3b82f6', sport: '#10b981', play: '#facc15', rest: '#a78bfa' },
  },
];

export function themeById(id: string): Theme | undefined {
  return THEMES.find((t) => t.id === id);
}

/** Longest custom header title and child stage text. */
export const MAX_TITLE_LEN = 5;
export const MAX_STAGE_LEN = 24;

export function loadUi(): UiPrefs {
  const v = getStorageSync(KEY_UI_PREFS);
  if (isPlainObject(v) && typeof v.theme === 'string' && v.theme !== '') {
    return { theme: v.theme, big: !!v.big };
  }
  return { theme: 'warm', big: false };
}

export function saveUi(prefs: UiPrefs): void {
  setStorageQuietly(KEY_UI_PREFS, { theme: prefs.theme, big: !!prefs.big });
}
