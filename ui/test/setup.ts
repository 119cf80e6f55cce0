import { beforeEach } from 'vitest';
import { MemoryStorage } from './memoryStorage';

// Every test starts from an empty store.
beforeEach(() => {
  (globalThis as { localStorage?: Storage }).localStorage = new MemoryStorage();
});

export function memoryStore(): MemoryStorage {
  return globalThis.localStorage as unknown as MemoryStorage;
}
