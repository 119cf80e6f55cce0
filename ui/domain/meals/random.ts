// Random sources of the engine: the platform's generator for picks, a seeded one for reshuffles.
import type { RandomSource } from './types';

export const platformRandom: RandomSource = () => Math.random();

/** Mulberry32: a small 32-bit generator that gives the same sequence for the same seed. */
export function mulberry32(seed: number): RandomSource {
  let a = seed | 0;
  return () => {
    a = (a + 0x6d2b79f5) | 0;
    let t = Math.imul(a ^ (a >>> 15), 1 | a);
    t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

/** Fisher–Yates from the last index down, in place. */
export function shuffleInPlace<T>(list: T[], rand: RandomSource): T[] {
  for (let i = list.length - 1; i > 0; i--) {
    const j = Math.floor(rand() * (i + 1));
    const tmp = list[i];
    list[i] = list[j];
    list[j] = tmp;
  }
  return list;
}

/** The seeded order of a reshuffle batch. */
export function batchSeed(batch: number): number {
  return 9973 * batch + 1;
}
