import { describe, expect, it } from 'vitest';
import { coverRect, invitePillLayout, sparkPoints, wrapLines, clampRadius } from './layout';

// The fixtures count characters with their own segmenter, so a fault in the product's splitting cannot
// cancel out in the measure.
const graphemes = (t: string): string[] => Array.from(new Intl.Segmenter('zh', { granularity: 'grapheme' }).segment(t), (s) => s.segment);
// Every character is 10 wide, except "W" (25) which can be wider than a whole column.
const measure = (t: string): number => graphemes(t).reduce((w, ch) => w + (ch === 'W' ? 25 : 10), 0);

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

  it('cuts a week card dish text of 48 characters to exactly three 220-wide lines', () => {
    // 14 wide per character: 15 × 14 = 210 fits in 220, 16 × 14 = 224 does not, so 15 per line; the
    // last 3 characters ("炒时蔬") are dropped.
    const m14 = (t: string): number => graphemes(t).length * 14;
    const text = '🍲番茄蛋花汤、清蒸鲈鱼、蒜蓉西兰花、香菇滑鸡、红烧排骨、紫菜虾皮汤、凉拌黄瓜、糖醋里脊、清炒时蔬';
    expect(wrapLines(m14, text, 220, 3)).toEqual(['🍲番茄蛋花汤、清蒸鲈鱼、蒜蓉西', '兰花、香菇滑鸡、红烧排骨、紫菜', '虾皮汤、凉拌黄瓜、糖醋里脊、清']);
  });
});

describe('invitePillLayout', () => {
  // The label font is 14 wide per character, the code font 11.
  const fm = (t: string, font: string): number => graphemes(t).length * (font.includes('mono') ? 11 : 14);

  it.each([
    // "邀请码" is 3 × 14 = 42 wide. Six code characters: 66, pill 42 + 12 + 66 + 28 = 148, x = (360 − 148) / 2 = 106.
    ['AB12CD', { labelWidth: 42, codeWidth: 66, width: 148, x: 106, labelX: 120, codeX: 174 }],
    // The placeholder dash: 11, pill 93, x 133.5.
    ['—', { labelWidth: 42, codeWidth: 11, width: 93, x: 133.5, labelX: 147.5, codeX: 201.5 }],
    // Ten characters: 110, pill 192, x 84.
    ['ABCDEFGHIJ', { labelWidth: 42, codeWidth: 110, width: 192, x: 84, labelX: 98, codeX: 152 }],
  ])('centres the pill for the code %j', (code, pill) => {
    expect(invitePillLayout(fm, code, '14px sans', 'bold 18px mono')).toEqual(pill);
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
    // Scale max(354 / 200, 194 / 100) = 1.94 gives 388 × 194, centred: x = 3 + (354 − 388) / 2 = −14.
    expect(coverRect(200, 100, 3, 3, 354, 194)).toEqual({ x: -14, y: 3, w: 388, h: 194 });
  });
});
