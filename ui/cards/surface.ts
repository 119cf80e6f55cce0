// Off-screen drawing surfaces for the cards. Drawers take a factory so tests and benchmarks can hand
// in their own surface.

/** The part of a canvas element that the cards use. */
export interface CardCanvas {
  width: number;
  height: number;
  getContext(contextId: '2d'): CanvasRenderingContext2D | null;
  toDataURL(type?: string): string;
}

export type CanvasFactory = (width: number, height: number) => CardCanvas;

export const domCanvas: CanvasFactory = (width, height) => {
  if (typeof document === 'undefined') throw new Error('没有可用的画布');
  const c = document.createElement('canvas');
  c.width = width;
  c.height = height;
  return c;
};

/** A fresh surface of the card's pixel size, with its context scaled to layout units. */
export function openSurface(
  make: CanvasFactory,
  layoutW: number,
  layoutH: number,
  scale: number,
): { canvas: CardCanvas; ctx: CanvasRenderingContext2D } {
  const canvas = make(Math.round(layoutW * scale), Math.round(layoutH * scale));
  canvas.width = Math.round(layoutW * scale);
  canvas.height = Math.round(layoutH * scale);
  const ctx = canvas.getContext('2d');
  if (!ctx) throw new Error('无法创建画布');
  ctx.setTransform(scale, 0, 0, scale, 0, 0);
  ctx.textBaseline = 'alphabetic';
  ctx.textAlign = 'left';
  return { canvas, ctx };
}

/** The PNG of a surface as a data address. */
export function toPngDataUrl(canvas: CardCanvas): string {
  return canvas.toDataURL('image/png');
}
