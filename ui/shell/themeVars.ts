import type { Theme } from '../core/prefs';

/** CSS custom properties of a theme; pages use these names in their styles. */
export function themeVars(t: Theme | undefined): Record<string, string> {
  if (!t) return {};
  return {
    '--accent': t.accent,
    '--bg': t.bg,
    '--card': t.card,
    '--text': t.text,
    '--border': t.border,
    '--muted': t.muted,
    '--accent-bg': t.accentBg,
    '--deep': t.deep,
    '--nav': t.nav,
    '--grad-a': t.gradient[0],
    '--grad-b': t.gradient[1],
    '--cat-study': t.cat.study,
    '--cat-sport': t.cat.sport,
    '--cat-play': t.cat.play,
    '--cat-rest': t.cat.rest,
  };
}
