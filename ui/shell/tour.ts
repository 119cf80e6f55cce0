// The guided tour: the controls each flow lights up, the running state every page shares, the flows already
// seen, and where the highlight and its tip go. Drawing is TourOverlay's.
import { publish } from '../core/bus';
import { KEY_TOUR_SEEN } from '../core/keys';
import { readJsonText, writeJsonTextQuietly } from '../core/store';
import { getTexts } from '../core/texts';
import type { Box } from './layerSpace';

export interface TourStepDef {
  /** CSS selector of the control to light. */
  target: string;
  /** Index into the texts table's tour entries. */
  text: number;
  hint?: string;
  /** Used instead in wide windows (at least WIDE_MIN_WIDTH pixels). */
  wideTarget?: string;
  wideHint?: string;
}

export interface TourStep extends TourStepDef {
  title: string;
  body: string;
}

export interface TourState {
  active: boolean;
  flow: string;
  idx: number;
}

export const WIDE_MIN_WIDTH = 768;

const nav = (key: string): string => `[data-nav-key="${key}"]`;

const FLOWS: Record<string, readonly TourStepDef[]> = {
  main: [
    { target: nav('today'), text: 1 },
    { target: nav('recipe'), text: 2 },
    { target: nav('companion'), text: 3 },
    { target: nav('plan'), text: 4 },
    { target: nav('settings'), text: 0 },
    { target: '[data-tour="logo"]', text: 8 },
    {
      target: '[data-tour="header-strip"]',
      text: 7,
      hint: '左右滑动这里，可打开时光机',
      wideTarget: '[data-tour="timemachine"]',
      wideHint: '点这里进入时光机，记录重要节点',
    },
  ],
  settings: [
    { target: '[data-tour="打印"]', text: 5 },
    { target: '[data-tour="数据"]', text: 6 },
  ],
};

/** Which flow starts by itself on a page, and after how long. */
export const AUTO_START: Readonly<Record<string, { flow: string; delayMs: number }>> = {
  today: { flow: 'main', delayMs: 700 },
  settings: { flow: 'settings', delayMs: 1200 },
};

export function getTourSteps(flow: string): TourStep[] {
  const defs = Object.prototype.hasOwnProperty.call(FLOWS, flow) ? FLOWS[flow] : [];
  const texts = getTexts().tour;
  return defs.map((d) => ({ ...d, title: texts[d.text]?.title ?? '', body: texts[d.text]?.text ?? '' }));
}

// ---- seen flows: read once per run, then held ----

let seen: string[] | null = null;

function seenList(): string[] {
  if (seen) return seen;
  let stored: unknown = null;
  try {
    stored = readJsonText(KEY_TOUR_SEEN);
  } catch {
    stored = null;
  }
  seen = Array.isArray(stored) ? [...new Set(stored.filter((x): x is string => typeof x === 'string'))] : [];
  return seen;
}

export function isFlowSeen(flow: string): boolean {
  return seenList().includes(flow);
}

function markSeen(flow: string): void {
  const list = seenList();
  if (list.includes(flow)) return;
  list.push(flow);
  // A failed write only means the flow offers itself again next run.
  writeJsonTextQuietly(KEY_TOUR_SEEN, list);
}

// ---- running state ----

let state: TourState = { active: false, flow: '', idx: 0 };
const listeners = new Set<(s: TourState) => void>();

function setState(next: TourState): void {
  state = next;
  for (const l of [...listeners]) l({ ...state });
}

export function getTourState(): TourState {
  return { ...state };
}

/** The listener hears the state at once and after every change. */
export function subscribeTour(listener: (s: TourState) => void): () => void {
  listeners.add(listener);
  listener({ ...state });
  return () => listeners.delete(listener);
}

export function startTour(flow: string): void {
  setState({ active: true, flow, idx: 0 });
}

export function restartMainTour(): void {
  startTour('main');
}

export function endTour(): void {
  const flow = state.flow;
  if (flow) markSeen(flow);
  setState({ active: false, flow: '', idx: 0 });
  publish('tour:ended', flow);
}

export function nextTourStep(): void {
  if (!state.flow) {
    endTour();
    return;
  }
  const n = getTourSteps(state.flow).length;
  if (state.idx >= n - 1) endTour();
  else setState({ ...state, idx: state.idx + 1 });
}

// ---- placement (all figures in the layer the overlay draws in) ----

export const RETRY_MS = 180;
export const MAX_ATTEMPTS = 8;
export const MAX_SCROLLS = 3;
export const SCROLL_SETTLE_MS = 280;

/** Whether a target measured in the window lies above or below it. */
export function outOfView(rect: Box, windowHeight: number): boolean {
  return rect.top < -4 || rect.bottom > windowHeight + 4;
}

/** The scroll position that brings the target's top to the middle of the window. */
export function scrollTopFor(rect: Box, scrollY: number, windowHeight: number): number {
  return Math.max(0, rect.top + scrollY - windowHeight / 2);
}

/** The highlight: the target's box moved inside the window sideways and not above its top. */
export function highlightBox(target: Box, win: { width: number; height: number }): Box {
  const width = target.right - target.left;
  const height = target.bottom - target.top;
  const left = Math.min(Math.max(0, target.left), Math.max(0, win.width - width));
  const top = Math.max(0, target.top);
  return { left, top, right: left + width, bottom: top + height };
}

export interface TipPlace {
  left: number;
  top: number;
  width: number;
  /** Whether the tip sits below the highlight (its pointer then on its top edge). */
  below: boolean;
  /** The pointer's offset from the tip's left edge. */
  pointerX: number;
}

const DEFAULT_WIN = { width: 375, height: 667 };

function usableWin(win: { width: number; height: number } | null | undefined): { width: number; height: number } {
  const width = win && win.width > 0 ? win.width : DEFAULT_WIN.width;
  const height = win && win.height > 0 ? win.height : DEFAULT_WIN.height;
  return { width, height };
}

export function placeTip(hl: Box, window: { width: number; height: number } | null): TipPlace {
  const { width: W, height: H } = usableWin(window);
  const w = Math.min(320, 0.88 * W);
  const centre = (hl.left + hl.right) / 2;
  const left = Math.min(Math.max(centre - w / 2, 10), W - w - 10);
  const belowTop = hl.bottom + 19;
  const below = belowTop + 156 < H - 70;
  const top = below ? belowTop : Math.max(52, hl.top - 175);
  const pointerX = Math.min(Math.max(centre - left, 18), w - 18);
  return { left, top, width: w, below, pointerX };
}

/** The tip without a highlight: centred, 92 px above the bottom. */
export function placeLoneTip(window: { width: number; height: number } | null): { width: number; bottom: number } {
  const { width: W } = usableWin(window);
  return { width: Math.min(340, 0.88 * W), bottom: 92 };
}
