// A recording stand-in for a 2D context, for tests that check where a drawer puts its text.
import type { CardCanvas } from '../cards/surface';

export interface TextCall {
  text: string;
  x: number;
  y: number;
  font: string;
  fill: string;
}

export function recordingCanvas(charWidth = 14): { canvas: CardCanvas; texts: TextCall[]; calls: string[] } {
  const texts: TextCall[] = [];
  const calls: string[] = [];
  const ctx: Record<string, unknown> = {
    font: '10px sans-serif',
    fillStyle: '#000',
    strokeStyle: '#000',
    lineWidth: 1,
    textBaseline: 'alphabetic',
    textAlign: 'left',
    shadowColor: 'transparent',
    shadowBlur: 0,
    measureText: (t: string) => ({ width: Array.from(t).length * charWidth }),
    fillText(text: string, x: number, y: number) {
      texts.push({ text, x, y, font: String(ctx.font), fill: String(ctx.fillStyle) });
    },
    createLinearGradient: () => ({ addColorStop: () => undefined }),
  };
  const proxy = new Proxy(ctx, {
    get(target, prop: string) {
      if (prop in target) return target[prop];
      return (...args: unknown[]) => {
        calls.push(`${prop}(${args.join(',')})`);
      };
    },
  });
  const canvas: CardCanvas = {
    width: 0,
    height: 0,
    getContext: () => proxy as unknown as CanvasRenderingContext2D,
    toDataURL: () => 'data:image/png;base64,',
  };
  return { canvas, texts, calls };
}
