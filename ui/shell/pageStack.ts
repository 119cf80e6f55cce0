// The page stack. A page opened on top keeps the pages below it alive (their timers run on, their dialogs
// and typed text stay); going back shows the page below as it was left. A redirect or relaunch drops the
// whole stack and opens one fresh page. Pure functions here; the router drives them (router.ts).

export interface StackEntry {
  /** Unique for the life of the run: a page opened again is a new entry with a new id. */
  id: number;
  fullPath: string;
  /** The browser history position the entry was shown at. */
  position: number;
}

/** How a page change came about: one of the app's own operations, or the browser moving through history. */
export type StackMove =
  | { kind: 'push' | 'replace' | 'relaunch'; fullPath: string; position: number }
  | { kind: 'history'; fullPath: string; position: number };

/** Deeper stacks drop their oldest page; a family never reads ten articles deep. */
export const MAX_STACK_DEPTH = 10;

export function applyMove(stack: readonly StackEntry[], move: StackMove, nextId: () => number): StackEntry[] {
  const fresh = (): StackEntry => ({ id: nextId(), fullPath: move.fullPath, position: move.position });
  switch (move.kind) {
    case 'push': {
      const next = [...stack, fresh()];
      return next.length > MAX_STACK_DEPTH ? next.slice(next.length - MAX_STACK_DEPTH) : next;
    }
    case 'replace':
    case 'relaunch':
      return [fresh()];
    case 'history': {
      // Back: pages above the position are closed. The entry at the position is shown again when it is
      // the same address; anything else (forward, or history from before a relaunch) opens fresh.
      const kept = stack.filter((e) => e.position <= move.position);
      const top = kept[kept.length - 1];
      if (top && top.position === move.position && top.fullPath === move.fullPath) return kept;
      if (top && top.position === move.position) kept.pop();
      return [...kept, fresh()];
    }
  }
}
