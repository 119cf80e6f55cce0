// What the companion page shares with its cards: the record as last read, the pause, the note being typed,
// the growth figures, and the one way to change the record.
import { inject, type InjectionKey, type Ref, type ShallowRef } from 'vue';
import type { CompanionRecord, GrowthSummary } from '../../domain/companion';
import type { RunEvent, RunStep } from '../../domain/companionRun';

export interface CompanionPageContext {
  rec: ShallowRef<CompanionRecord | null>;
  paused: Ref<boolean>;
  /** What the child and companion did today; emptied each time the page is shown. */
  note: Ref<string>;
  summary: ShallowRef<GrowthSummary>;
  /** Runs an event on the stored record and redraws; null when the store refused the write. */
  act(ev: RunEvent): RunStep | null;
  /** Resolves true when the text check lets the text through; otherwise the message was shown. */
  passes(text: string, message: string): Promise<boolean>;
  /** "结束学伴", or the end of the plan. */
  finish(natural: boolean): Promise<void>;
}

export const COMPANION_CTX: InjectionKey<CompanionPageContext> = Symbol('companion-page');

export function useCompanionPage(): CompanionPageContext {
  const ctx = inject(COMPANION_CTX);
  if (!ctx) throw new Error('companion card used outside the companion page');
  return ctx;
}
