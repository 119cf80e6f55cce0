// Drawing aids shared by the cards.
import { alignedX, clampRadius, sparkPoints, wrapLines, type Align } from './layout';

export type Ctx2D = CanvasRenderingContext2D;

/** Draws a text left-aligned, right-aligned (x is its right end) or centred on x. */
export function fillTextAlign(ctx: Ctx2D, text: string, x: number, y: number, align: Align = 'left'): void {
  const w = ctx.measureText(text).width;
  ctx.fillText(text, alignedX(x, w, align), y);
}

/**
 * Draws a text in lines no wider than maxWidth, moving down by lineHeight, and keeps at most
 * maxLines lines. Returns the number of lines drawn.
 */
export function wrapText(
  ctx: Ctx2D,
  text: string,
  x: number,
  y: number,
  maxWidth: number,
  lineHeight: number,
  maxLines = 99,
  align: Align = 'left',
): number {
  const lines = wrapLines((t) => ctx.measureText(t).width, text, maxWidth, maxLines);
  lines.forEach((line, i) => fillTextAlign(ctx, line, x, y + i * lineHeight, align));
  return lines.length;
}

/** Adds the path of a rounded rectangle; a radius of 0 gives a plain rectangle. */
export function roundRect(ctx: Ctx2D, x: number, y: number, w: number, h: number, r: number): void {
  const rr = clampRadius(w, h, r);
  ctx.beginPath();
  ctx.moveTo(x + rr, y);
  ctx.lineTo(x + w - rr, y);
  ctx.arcTo(x + w, y, x + w, y + rr, rr);
  ctx.lineTo(x + w, y + h - rr);
  ctx.arcTo(x + w, y + h, x + w - rr, y + h, rr);
  ctx.lineTo(x + rr, y + h);
  ctx.arcTo(x, y + h, x, y + h - rr, rr);
  ctx.lineTo(x, y + rr);
  ctx.arcTo(x, y, x + rr, y, rr);
  ctx.closePath();
}

/** A four-pointed sparkle, filled warm gold. */
export function drawSparkStar(ctx: Ctx2D, cx: number, cy: number, r: number): void {
  const pts = sparkPoints(cx, cy, r);
  ctx.save();
  ctx.beginPath();
  pts.forEach(([px, py], i) => (i === 0 ? ctx.moveTo(px, py) : ctx.lineTo(px, py)));
  ctx.closePath();
  ctx.fillStyle = 'rgba(255,200,90,.9)';
  ctx.fill();
  ctx.restore();
}
