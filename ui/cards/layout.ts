// Pure text layout for the cards. Each helper takes a measuring function, so the geometry can be
// checked without a drawing surface.

/** Width of a text in the font that is current when it is called. */
export type MeasureFn = (text: string) => number;

/** Width of a text in a named font. */
export type FontMeasureFn = (text: string, font: string) => number;

export type Align = 'left' | 'right' | 'center';

/** The x at which a left-aligned draw puts a text of this width so it sits at x with the alignment. */
export function alignedX(x: number, width: number, align: Align = 'left'): number {
  if (align === 'right') return x - width;
  if (align === 'center') return x - width / 2;
  return x;
}

let segmenter: Intl.Segmenter | null | undefined;

/** User-perceived characters, so an emoji made of several code points is never cut in half. */
export function splitChars(text: string): string[] {
  if (segmenter === undefined) {
    segmenter = typeof Intl !== 'undefined' && 'Segmenter' in Intl ? new Intl.Segmenter('zh', { granularity: 'grapheme' }) : null;
  }
  if (segmenter) return Array.from(segmenter.segment(text), (s) => s.segment);
  return Array.from(text);
}

/**
 * Breaks a text into lines no wider than maxWidth, character by character. A character that would
 * make a non-empty line too wide starts the next line; a single character wider than the limit still
 * gets a line of its own. At most maxLines lines are kept and the rest is dropped without an ellipsis.
 */
export function wrapLines(measure: MeasureFn, text: string, maxWidth: number, maxLines = 99): string[] {
  const lines: string[] = [];
  if (maxLines <= 0) return lines;
  let line = '';
  for (const ch of splitChars(text)) {
    const next = line + ch;
    if (line !== '' && measure(next) > maxWidth) {
      lines.push(line);
      if (lines.length >= maxLines) return lines;
      line = ch;
    } else {
      line = next;
    }
  }
  if (line !== '') lines.push(line);
  return lines;
}

/** Geometry of the invite code pill: label width l, code width c, pill width s and its left edge x. */
export interface InvitePill {
  labelWidth: number;
  codeWidth: number;
  width: number;
  x: number;
  labelX: number;
  codeX: number;
}

export function invitePillLayout(
  measure: FontMeasureFn,
  code: string,
  labelFont: string,
  codeFont: string,
  cardWidth = 360,
): InvitePill {
  const l = measure('邀请码', labelFont);
  const c = measure(code, codeFont);
  const s = l + 12 + c + 28;
  const x = (cardWidth - s) / 2;
  return { labelWidth: l, codeWidth: c, width: s, x, labelX: x + 14, codeX: x + 14 + l + 12 };
}

/** The clamped corner radius of a rounded rectangle. */
export function clampRadius(w: number, h: number, r: number): number {
  return Math.max(0, Math.min(r, w / 2, h / 2));
}

/** The eight points of a four-pointed sparkle around (cx, cy). */
export function sparkPoints(cx: number, cy: number, r: number): Array<[number, number]> {
  const pts: Array<[number, number]> = [];
  for (let i = 0; i < 8; i++) {
    const a = (Math.PI / 4) * i - Math.PI / 2;
    const rr = i % 2 === 0 ? r : 0.22 * r;
    pts.push([cx + Math.cos(a) * rr, cy + Math.sin(a) * rr]);
  }
  return pts;
}

/** Layout height of the weekly menu card for a number of days. */
export function weekRecipeCardH(days: number): number {
  return 60 + 70 * days + 24;
}

/** Scale that makes an image cover a box, and the offset that centres it. */
export function coverRect(
  imgW: number,
  imgH: number,
  boxX: number,
  boxY: number,
  boxW: number,
  boxH: number,
): { x: number; y: number; w: number; h: number } {
  const scale = Math.max(boxW / imgW, boxH / imgH);
  const w = imgW * scale;
  const h = imgH * scale;
  return { x: boxX + (boxW - w) / 2, y: boxY + (boxH - h) / 2, w, h };
}
