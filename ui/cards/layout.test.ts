import { describe, expect, it } from 'vitest';
import { coverRect, invitePillLayout, sparkPoints, splitChars, wrapLines, clampRadius } from './layout';

// Every character is 10 wide, except "W" (25) which can be wider than a whole column.
const measure = (t: string): number => splitChars(t).reduce((w, ch) => w + (ch === 'W' ? 25 : 10), 0);

describe('wrapLines', () => {
  it.each([
    ['fits on one line', 'abcd', 40, 3, ['abcd']],
    ['breaks exactly at the width', 'abcdefgh', 40, 3, ['abcd', 'efgh']],
    ['keeps three lines and drops the rest', '一二三四五六七八九十甲乙丙丁', 40, 3, ['一二三四', '五六七八', '九十甲乙']],
    ['draws the last partial line', 'abcdef', 40, 3, ['abcd', 'ef']],
    ['a character wider than the column gets a line of its own', 'aWb', 20, 5, ['a', 'W', 'b']],
    ['empty text draws nothing', '', 40, 3, []],
    ['an emoji sequence is never split', '🍲🍲👨‍👩‍👧🍲', 20, 5, ['🍲🍲', '👨‍👩‍👧🍲']],
  ])('%s', (_name, text, width, max, lines) => {
    expect(wrapLines(measure, text, width, max)).toEqual(lines);
  });

  it('cuts a week card dish text to exactly three 220-wide lines', () => {
    // 14 px CJK text at about 14 wide per character: 15 per line at 220.
    const m14 = (t: string): number => splitChars(t).length * 14;
    const text = '🍲番茄蛋花汤、清蒸鲈鱼、蒜蓉西兰花、香菇滑鸡、红烧排骨、紫菜虾皮汤、凉拌黄瓜、糖醋里脊';
    const lines = wrapLines(m14, text, 220, 3);
    expect(lines).toHaveLength(3);
    expect(lines.every((l) => m14(l) <= 220)).toBe(true);
    expect(lines.join('')).toBe(splitChars(text).slice(0, 45).join(''));
  });
});

describe('invitePillLayout', () => {
  const fm = (t: string, font: string): number => splitChars(t).length * (font.includes('mono') ? 11 : 14);

  it('centres a pill sized from the label and the code', () => {
    const p = invitePillLayout(fm, 'AB12CD', '14px sans', 'bold 18px mono');
    expect(p.labelWidth).toBe(42);
    expect(p.codeWidth).toBe(66);
    expect(p.width).toBe(42 + 12 + 66 + 28);
    expect(p.x).toBe((360 - p.width) / 2);
    expect(p.labelX).toBe(p.x + 14);
    expect(p.codeX).toBe(p.x + 14 + 42 + 12);
  });

  it('narrows for the placeholder and widens for a long code', () => {
    const dash = invitePillLayout(fm, '—', '14px sans', 'bold 18px mono');
    const long = invitePillLayout(fm, 'ABCDEFGHIJ', '14px sans', 'bold 18px mono');
    expect(dash.width).toBe(42 + 12 + 11 + 28);
    expect(long.width - dash.width).toBe(9 * 11);
    expect(long.x + long.width / 2).toBe(180);
  });
});

describe('shape helpers', () => {
  it('clamps the corner radius to half the shorter side and never below 0', () => {
    expect(clampRadius(100, 30, 22)).toBe(15);
    expect(clampRadius(100, 100, 22)).toBe(22);
    expect(clampRadius(10, 10, -3)).toBe(0);
  });

  it('puts sparkle points at full and 0.22 radius, first one straight up', () => {
    const pts = sparkPoints(0, 0, 10);
    expect(pts).toHaveLength(8);
    expect(pts[0][0]).toBeCloseTo(0);
    expect(pts[0][1]).toBeCloseTo(-10);
    expect(Math.hypot(...pts[1])).toBeCloseTo(2.2);
  });

  it('covers a box with a centred image', () => {
    expect(coverRect(200, 100, 3, 3, 354, 194)).toEqual({ x: 3 + (354 - 388) / 2, y: 3, w: 388, h: 194 });
  });
});
