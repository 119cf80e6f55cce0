import { describe, expect, it } from 'vitest';
import { COUNT_UNITS, HEIGHT_UNITS, WEIGHT_UNITS, readNumber, unitsOf } from './numbers';

describe('readNumber', () => {
  it.each([
    // Plain and full-width digits, signs and points.
    ['124', HEIGHT_UNITS, 124],
    ['１２４', HEIGHT_UNITS, 124],
    ['１２３．５', HEIGHT_UNITS, 123.5],
    ['－３', {}, -3],
    ['＋3', {}, 3],
    [' .5 ', {}, 0.5],
    // A decimal comma, half- or full-width.
    ['32,5', WEIGHT_UNITS, 32.5],
    ['32，5kg', WEIGHT_UNITS, 32.5],
    // A trailing unit the field names, with or without a blank, in any letter case; 斤 is half a kilogram.
    ['124cm', HEIGHT_UNITS, 124],
    ['124 CM', HEIGHT_UNITS, 124],
    ['１２４厘米', HEIGHT_UNITS, 124],
    ['30kg', WEIGHT_UNITS, 30],
    ['30 公斤', WEIGHT_UNITS, 30],
    ['64斤', WEIGHT_UNITS, 32],
    ['25页', unitsOf('页'), 25],
    ['40分钟', unitsOf('分钟'), 40],
    ['3个', COUNT_UNITS, 3],
  ])('%j with its field\'s units reads %d', (text, units, n) => {
    expect(readNumber(text, units)).toBe(n);
  });

  it.each([
    ['', HEIGHT_UNITS],
    ['   ', HEIGHT_UNITS],
    ['abc', HEIGHT_UNITS],
    ['124kg', HEIGHT_UNITS],
    ['30cm', WEIGHT_UNITS],
    ['25页', unitsOf('分钟')],
    ['12a', {}],
    ['1.2.3', {}],
    ['1e3', {}],
    ['0x10', {}],
    ['Infinity', {}],
    ['12 34', {}],
    ['cm124', HEIGHT_UNITS],
    // "1,500" may be fifteen hundred as well as one and a half: refused rather than guessed.
    ['1,500', {}],
  ])('%j is not a number of that field', (text, units) => {
    expect(readNumber(text, units)).toBeNull();
  });

  it('numbers pass through; anything else that is not text reads as none', () => {
    expect(readNumber(7)).toBe(7);
    expect(readNumber(Number.NaN)).toBeNull();
    expect(readNumber(null)).toBeNull();
  });
});
