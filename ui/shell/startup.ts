// Start-up, run once when the interface loads. Every step is isolated: a failing step never stops the rest.
import { config } from '../core/config';

type Hook<T> = () => Promise<T>;

// Modules that later start-up steps call into; looked up lazily so start-up never waits on them.
const alarmModules = import.meta.glob<{ initAlarmEngine?: () => unknown }>('../domain/alarmEngine.ts');
// The first-start check is bundled in (eager) so its synchronous writes land before the first page draws.
const sampleModules = import.meta.glob<{ ensureSampleOnce?: () => unknown }>('../domain/sample.ts', { eager: true });
const signInModules = import.meta.glob<{ completeWxWebReturn?: (code: string, state: string) => unknown }>(
  '../services/signin.ts',
);

function firstModule<T>(mods: Record<string, Hook<T>>): Promise<T | null> {
  const load = Object.values(mods)[0];
  return load ? load() : Promise.resolve(null);
}

/** Step 1: the alarm engine loads and starts in the background. */
export function startAlarmEngine(): void {
  firstModule(alarmModules)
    .then((m) => m?.initAlarmEngine?.())
    .catch(() => {});
}

function isEditable(el: EventTarget | null): boolean {
  if (!(el instanceof HTMLElement)) return false;
  const tag = el.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || el.isContentEditable;
}

/** Step 2: pressing anywhere outside a text field clears a stale text selection. */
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

/** Step 3: the first-start check (sample data on an empty store); its asynchronous tail runs on its own. */
export function runFirstStartCheck(): void {
  try {
    const m = Object.values(sampleModules)[0];
    const pending = m?.ensureSampleOnce?.();
    if (pending instanceof Promise) pending.catch(() => {});
  } catch {
    /* start without samples */
  }
}

/**
 * Step 4: a WeChat web sign-in return. Inside a parent frame with wxbridge=1 the code is handed to the
 * desktop page only (never to another origin); otherwise the sign-in completes here.
 */
export function bridgeWebSignInReturn(loc: Location = window.location, win: Window = window): 'posted' | 'signin' | 'none' {
  try {
    const q = new URLSearchParams(loc.search);
    const code = q.get('code');
    const state = q.get('state');
    if (!code || !state) return 'none';
    const inFrame = win.parent && win.parent !== win;
    if (q.get('wxbridge') === '1' && inFrame) {
      win.parent.postMessage({ type: 'kpt_wx_code', code, state }, config.desktopOrigin);
      return 'posted';
    }
    firstModule(signInModules)
      .then((m) => m?.completeWxWebReturn?.(code, state))
      .catch(() => {});
    return 'signin';
  } catch {
    return 'none';
  }
}

export function runStartup(): void {
  startAlarmEngine();
  try {
    installSelectionClearing();
  } catch {
    /* not fatal */
  }
  runFirstStartCheck();
  bridgeWebSignInReturn();
}
