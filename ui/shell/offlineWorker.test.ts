import { describe, expect, it } from 'vitest';
import { offlineWorkerApplies } from './offlineWorker';

describe('offlineWorkerApplies', () => {
  const withWorkers = { serviceWorker: {} };
  it.each([
    ['a browser over https', 'https:', withWorkers, false, true],
    ['a browser over http (loopback)', 'http:', withWorkers, false, true],
    ['the desktop window', 'lumora:', withWorkers, true, false],
    ['the desktop bridge under http', 'http:', withWorkers, true, false],
    ['a page opened from a file', 'file:', withWorkers, false, false],
    ['a browser without workers', 'https:', {}, false, false],
  ])('%s', (_name, protocol, nav, nativeShell, expected) => {
    expect(offlineWorkerApplies({ protocol }, nav, nativeShell)).toBe(expected);
  });
});
