// What the mine page shares with its sections: the page's copy of the personal record, the one way to read
// it again, and the privacy overlay.
import { inject, type InjectionKey, type ShallowRef } from 'vue';
import type { Mine } from '../../core/mine';

export interface MineContext {
  mine: ShallowRef<Mine>;
  /** Loads the personal record again and redraws. */
  reread(): void;
  /** Tells the shell that what it shows (the header's logo and title) may have changed, and re-reads. */
  changed(): void;
  openPrivacy(): void;
}

export const MINE_CTX: InjectionKey<MineContext> = Symbol('mine-page');

export function useMinePage(): MineContext {
  const ctx = inject(MINE_CTX);
  if (!ctx) throw new Error('mine section used outside the mine page');
  return ctx;
}
