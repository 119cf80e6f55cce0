// The square logo cropper's geometry: a picture of w × h under a square stage of S × S, scaled by `scale`
// and moved by (ox, oy) from the stage's centre. The picture always covers the stage.

/** Side of the square stage, in pixels. */
export const STAGE = 336;
/** Side of the stored logo, in pixels. */
export const LOGO_SIDE = 44;
/** Longest logo data address that is kept. */
export const LOGO_MAX_CHARS = 4900;
export const SCALE_MIN = 0.3;
export const SCALE_MAX = 6;

export interface Crop {
  /** The picture's size; 0 or less counts as 1. */
  w: number;
  h: number;
  scale: number;
  ox: number;
  oy: number;
}

function side(v: number): number {
  return Number.isFinite(v) && v > 0 ? v : 1;
}

/** A picture opens at scale 1, centred, then clamped. */
export function openCrop(w: number, h: number, S: number = STAGE): Crop {
  return clampCrop({ w, h, scale: 1, ox: 0, oy: 0 }, S);
}

/** Grows the scale until the picture covers the stage and keeps the offsets inside the picture. */
export function clampCrop(c: Crop, S: number = STAGE): Crop {
  const w = side(c.w);
  const h = side(c.h);
  const scale = Math.max(S / w, S / h, c.scale);
  const W = w * scale;
  const H = h * scale;
  const limit = (offset: number, size: number): number => {
    if (size <= S) return (size - S) / 2;
    const room = (size - S) / 2;
    return Math.min(room, Math.max(-room, offset));
  };
  return { w: c.w, h: c.h, scale, ox: limit(c.ox, W), oy: limit(c.oy, H) };
}

function limitScale(scale: number): number {
  return Math.min(SCALE_MAX, Math.max(SCALE_MIN, scale));
}

/** Moves the picture by the pointer's movement. */
export function dragCrop(c: Crop, dx: number, dy: number, S: number = STAGE): Crop {
  return clampCrop({ ...c, ox: c.ox + dx, oy: c.oy + dy }, S);
}

/** Wheel up (negative delta) zooms in by 1.1, wheel down out by 0.9. */
export function wheelCrop(c: Crop, deltaY: number, S: number = STAGE): Crop {
  if (deltaY === 0) return c;
  return clampCrop({ ...c, scale: limitScale(c.scale * (deltaY < 0 ? 1.1 : 0.9)) }, S);
}

/** Two fingers: the scale follows the ratio of the new to the previous distance between them. */
export function pinchCrop(c: Crop, previous: number, next: number, S: number = STAGE): Crop {
  if (!(previous > 0) || !(next > 0)) return c;
  return clampCrop({ ...c, scale: limitScale(c.scale * (next / previous)) }, S);
}

/** Where the picture is drawn on the stage. */
export function drawRect(c: Crop, S: number = STAGE): { x: number; y: number; w: number; h: number } {
  const W = side(c.w) * c.scale;
  const H = side(c.h) * c.scale;
  return { x: c.ox + (S - W) / 2, y: c.oy + (S - H) / 2, w: W, h: H };
}

/** The square of the picture, in its own pixels, that the stage shows. */
export function sourceSquare(c: Crop, S: number = STAGE): { x: number; y: number; side: number } {
  const r = drawRect(c, S);
  return { x: -r.x / c.scale, y: -r.y / c.scale, side: S / c.scale };
}

/**
 * The logo as a JPEG data address: quality 0.9, again at 0.5 when that is too long; null when even that
 * is longer than the limit.
 */
export function fitLogo(encode: (quality: number) => string): string | null {
  for (const quality of [0.9, 0.5]) {
    const url = encode(quality);
    if (url.length <= LOGO_MAX_CHARS) return url;
  }
  return null;
}
