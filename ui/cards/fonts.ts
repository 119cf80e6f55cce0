// Card fonts: the generic sans-serif family everywhere, and Courier New for the invite code. The
// engine's own font fallback finds Chinese and emoji faces for the characters the family lacks.

export const SANS_STACK = 'sans-serif';
export const MONO_STACK = "'Courier New', monospace";

/** A canvas font string: "bold 22px <stack>". */
export function cardFont(size: number, bold = false, stack: string = SANS_STACK): string {
  return `${bold ? 'bold ' : ''}${size}px ${stack}`;
}

export function monoFont(size: number, bold = false): string {
  return cardFont(size, bold, MONO_STACK);
}

// Covers Latin, Chinese and an emoji so each face a card draws with is asked for.
const SAMPLE = 'Aa1汉字🍲';

interface FontFaceSetLike {
  load(font: string, text?: string): Promise<unknown>;
  ready: Promise<unknown>;
}

function fontSet(): FontFaceSetLike | null {
  if (typeof document === 'undefined') return null;
  const fonts = (document as { fonts?: FontFaceSetLike }).fonts;
  return fonts && typeof fonts.load === 'function' ? fonts : null;
}

/**
 * Waits until the faces of the given fonts are ready, so the first card drawn after start does not
 * come out in a fallback face. Without a font set (tests, old engines) it returns at once.
 */
export async function waitForCardFonts(fonts: readonly string[]): Promise<void> {
  const set = fontSet();
  if (!set) return;
  try {
    await Promise.all([...new Set(fonts)].map((f) => set.load(f, SAMPLE)));
    await set.ready;
  } catch {
    // A face that fails to load leaves the fallback face: the card is still drawn.
  }
}
