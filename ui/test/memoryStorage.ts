// An in-memory Storage for unit tests; `quota` makes writes fail the way a full browser store does.
export class MemoryStorage implements Storage {
  private map = new Map<string, string>();
  quota = Infinity;

  get length(): number {
    return this.map.size;
  }
  clear(): void {
    this.map.clear();
  }
  getItem(key: string): string | null {
    return this.map.has(key) ? (this.map.get(key) as string) : null;
  }
  key(index: number): string | null {
    return [...this.map.keys()][index] ?? null;
  }
  removeItem(key: string): void {
    this.map.delete(key);
  }
  setItem(key: string, value: string): void {
    const next = String(value);
    let used = 0;
    for (const [k, v] of this.map) if (k !== key) used += k.length + v.length;
    if (used + key.length + next.length > this.quota) {
      const err = new Error('The quota has been exceeded.');
      err.name = 'QuotaExceededError';
      throw err;
    }
    this.map.set(key, next);
  }
  /** Raw text, for tests that plant damaged values. */
  raw(key: string): string | null {
    return this.getItem(key);
  }
}
