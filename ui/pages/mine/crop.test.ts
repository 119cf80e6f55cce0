import { describe, expect, it } from 'vitest';
import { clampCrop, dragCrop, drawRect, fitLogo, openCrop, pinchCrop, sourceSquare, wheelCrop, type Crop } from './crop';

const near = (c: Crop) => ({ scale: +c.scale.toFixed(6), ox: +c.ox.toFixed(6), oy: +c.oy.toFixed(6) });

function zoom(c: Crop, deltaY: number, times: number): Crop {
  let out = c;
  for (let i = 0; i < times; i++) out = wheelCrop(out, deltaY);
  return out;
}

describe('crop geometry on the 336 × 336 stage', () => {
  it.each([
    // picture, what happens, expected scale and offsets
    ['4000 × 1000 opens', () => openCrop(4000, 1000), { scale: 1, ox: 0, oy: 0 }],
    ['4000 × 1000 zoomed far out stops where the height fills the stage', () => zoom(openCrop(4000, 1000), 100, 40), { scale: 0.336, ox: 0, oy: 0 }],
    // At 0.336 the picture is 1344 × 336: sideways there is (1344 − 336) ÷ 2 = 504 either way, upwards none.
    ['… then only sideways panning is left', () => dragCrop(zoom(openCrop(4000, 1000), 100, 40), 900, 80), { scale: 0.336, ox: 504, oy: 0 }],
    ['… and the other way', () => dragCrop(zoom(openCrop(4000, 1000), 100, 40), -900, -80), { scale: 0.336, ox: -504, oy: 0 }],
    ['100 × 50 opens with its height filling the stage', () => openCrop(100, 50), { scale: 6.72, ox: 0, oy: 0 }],
    ['100 × 50 zoomed in stays: the wheel stops at 6, below what covering needs', () => zoom(openCrop(100, 50), -100, 3), { scale: 6.72, ox: 0, oy: 0 }],
    ['1000 × 1000 one wheel step up', () => wheelCrop(openCrop(1000, 1000), -1), { scale: 1.1, ox: 0, oy: 0 }],
    ['1000 × 1000 one wheel step down (0.9) still covers', () => wheelCrop(openCrop(1000, 1000), 1), { scale: 0.9, ox: 0, oy: 0 }],
    ['1000 × 1000 wheel up many times stops at 6', () => zoom(openCrop(1000, 1000), -1, 40), { scale: 6, ox: 0, oy: 0 }],
    ['1000 × 1000 dragged past its edge stops at (1000 − 336) ÷ 2', () => dragCrop(openCrop(1000, 1000), 500, -500), { scale: 1, ox: 332, oy: -332 }],
    ['two fingers moving apart to twice their distance', () => pinchCrop(openCrop(1000, 1000), 100, 200), { scale: 2, ox: 0, oy: 0 }],
    ['two fingers spreading far stop at 6', () => pinchCrop(openCrop(1000, 1000), 10, 1000), { scale: 6, ox: 0, oy: 0 }],
    ['a picture without a size counts as 1 × 1', () => openCrop(0, 0), { scale: 336, ox: 0, oy: 0 }],
  ])('%s', (_what, run, expected) => {
    expect(near(run())).toEqual(expected);
  });

  it('zooming out re-clamps the offsets to the smaller picture: (3600 − 336) ÷ 2 and (900 − 336) ÷ 2', () => {
    const moved = dragCrop(openCrop(4000, 1000), 1800, 300);
    expect(near(moved)).toEqual({ scale: 1, ox: 1800, oy: 300 });
    expect(near(wheelCrop(moved, 1))).toEqual({ scale: 0.9, ox: 1632, oy: 282 });
  });

  it('the opened 4000 × 1000 picture shows a 336 × 336 window of its centre', () => {
    const c = openCrop(4000, 1000);
    expect(drawRect(c)).toEqual({ x: -1832, y: -332, w: 4000, h: 1000 });
    expect(sourceSquare(c)).toEqual({ x: 1832, y: 332, side: 336 });
  });

  it('the source square follows the zoom and the pan', () => {
    // 0.336: the whole height (1000) is shown; panned fully right the left edge of the picture is in view.
    const c = dragCrop(zoom(openCrop(4000, 1000), 100, 40), 900, 0);
    const s = sourceSquare(c);
    expect(s.side).toBeCloseTo(1000, 6);
    expect(s.x).toBeCloseTo(0, 6);
    expect(s.y).toBeCloseTo(0, 6);
  });

  it('a clamp of a clamped state changes nothing', () => {
    const c = dragCrop(pinchCrop(openCrop(640, 480), 100, 150), 37, -12);
    expect(clampCrop(c)).toEqual(c);
  });
});

describe('fitLogo', () => {
  const sized = (lengths: Record<number, number>) => {
    const asked: number[] = [];
    const encode = (q: number) => {
      asked.push(q);
      return 'x'.repeat(lengths[q]);
    };
    return { asked, encode };
  };

  it.each([
    ['quality 0.9 fits (exactly 4900)', { 0.9: 4900, 0.5: 10 }, 4900, [0.9]],
    ['0.9 is one too long, 0.5 fits', { 0.9: 4901, 0.5: 3000 }, 3000, [0.9, 0.5]],
    ['neither fits', { 0.9: 9000, 0.5: 4901 }, null, [0.9, 0.5]],
  ])('%s', (_what, lengths, expectedLength, expectedAsked) => {
    const { asked, encode } = sized(lengths);
    const url = fitLogo(encode);
    expect(url === null ? null : url.length).toBe(expectedLength);
    expect(asked).toEqual(expectedAsked);
  });
});
