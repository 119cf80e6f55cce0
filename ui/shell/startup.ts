// Start-up, run once when the interface loads. Every step is isolated: a failing step never stops the rest,
// and its failure is written to the console under the step's name so that it never goes unnoticed.
import { config } from '../core/config';
import { completeWebSignInReturn, watchDeletedAccount } from '../domain/account';
import { initAlarmEngine } from '../domain/alarmEngine';
import { ensureSampleOnce } from '../domain/sample';
import { watchInstallOffer } from './installPrompt';
import { registerOfflineWorker } from './offlineWorker';

export interface StartupStep {
  name: string;
  /** May return a promise: its rejection is reported like a thrown error, without holding up later steps. */
  run: () => unknown;
}

function report(name: string, error: unknown): void {
  console.error(`[startup] ${name} failed:`, error);
}

/** Runs the steps in order; each one's failure, now or later, is reported and the next still runs. */
export function runSteps(steps: readonly StartupStep[]): void {
  for (const step of steps) {
    try {
      const result = step.run();
      if (result instanceof Promise) result.catch((error: unknown) => report(step.name, error));
    } catch (error) {
      report(step.name, error);
    }
  }
}

function isEditable(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || el.isContentEditable;
}

/** Pressing anywhere outside a text field clears a stale text selection. */
export function installSelectionClearing(doc: Document = document): void {
  doc.addEventListener(
    'mousedown',
    (e) => {
      const sel = doc.getSelection();
      if (sel && !sel.isCollapsed && sel.rangeCount > 0 && !isEditable(e.target)) sel.removeAllRanges();
    },
    { capture: true },
  );
}

/**
 * The WeChat web sign-in return inside the desktop program: the sign-in page, framed by the desktop page,
 * is loaded again with code, state and wxbridge=1; the code is handed to the desktop page only (never to
 * another origin). Answers whether a message was posted.
 */
export function bridgeWebSignInReturn(loc: Location = window.location, win: Window = window): boolean {
  const q = new URLSearchParams(loc.search);
  const code = q.get('code');
  const state = q.get('state');
  if (!code || !state || q.get('wxbridge') !== '1') return false;
  if (!win.parent || win.parent === win) return false;
  // The return message is JSON text, the form the QR popup reads from either source.
  win.parent.postMessage(JSON.stringify({ type: 'kpt_wx_code', code, state }), config.desktopOrigin);
  return true;
}

/**
 * The start-up step for a web sign-in return: the desktop relay when framed with wxbridge=1; otherwise a
 * WeChat return to this tab completes the sign-in it started (a stale or foreign state does nothing).
 */
export function handleWebSignInReturn(loc: Location = window.location, win: Window = window): unknown {
  if (bridgeWebSignInReturn(loc, win)) return true;
  return completeWebSignInReturn(loc.search);
}

export const STARTUP_STEPS: readonly StartupStep[] = [
  // Starts once the remaining steps are done, so the first page is not held up.
  { name: 'alarm engine', run: () => Promise.resolve().then(initAlarmEngine) },
  { name: 'selection clearing', run: () => installSelectionClearing() },
  // The browser's install offer comes early; it is kept for the card shown after the main tour.
  { name: 'install offer', run: () => watchInstallOffer() },
  // The web edition keeps its files for offline use; the desktop window never registers a worker.
  { name: 'offline worker', run: () => registerOfflineWorker() },
  // Its synchronous part (the marker, the default records) lands before the first page draws.
  { name: 'first-start check', run: () => ensureSampleOnce() },
  { name: 'web sign-in return', run: () => handleWebSignInReturn() },
  { name: 'deleted account', run: () => watchDeletedAccount() },
];

export function runStartup(): void {
  runSteps(STARTUP_STEPS);
}
