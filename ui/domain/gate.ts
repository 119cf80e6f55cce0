// The privacy gate's two answers, apart from how they are drawn.
import { publish } from '../core/bus';
import { ensureAnonId, loadMine, markGuideSeen, markPrivacyGate, updateMine, loadPrivacyGate } from '../core/mine';
import { shouldShowPrivacyGate, exitAppShell } from '../core/platform';
import { hasHost, invokeHost } from '../core/host';
import { toast } from '../core/feedback';

export function privacyGateNeeded(): boolean {
  return shouldShowPrivacyGate() && !loadPrivacyGate();
}

export function acceptPrivacyGate(): void {
  markPrivacyGate();
  markGuideSeen();
  const mine = ensureAnonId(loadMine());
  if (!mine.mode) updateMine({ mode: 'sample' });
  publish('ui:changed');
}

/** Quits through whatever shell can; in a plain page the gate stays with a hint. */
export function declinePrivacyGate(): void {
  const quit = exitAppShell(() => {
    if (!hasHost()) return false;
    invokeHost('exit_app', {}).catch(() => toast('不同意将无法使用'));
    return true;
  });
  if (!quit) toast('不同意将无法使用');
}
