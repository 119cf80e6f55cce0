// The browser's offer to install the web edition as an application. The offer comes once, early, and is
// kept until the install card uses it; the card itself opens when the main tour flow ends.
import { ref } from 'vue';
import { subscribe } from '../core/bus';
import { isNativeShell, isOtherDesktopShell, isWxMpShell, isTtMpShell } from '../core/platform';

/** The event Chromium-based browsers fire when the page may be installed. */
interface InstallOffer extends Event {
  prompt: () => Promise<unknown>;
}

let offer: InstallOffer | null = null;
/** Whether the browser has offered installation (so "立即安装" can be shown). */
export const installOffered = ref(false);
/** Whether the card is open. */
export const installCardOpen = ref(false);

/** Plain browsers only: the desktop program and the other shells install themselves. */
export function installCardApplies(): boolean {
  return !isNativeShell() && !isOtherDesktopShell() && !isWxMpShell() && !isTtMpShell();
}

export function watchInstallOffer(win: Window = window): void {
  if (!installCardApplies()) return;
  win.addEventListener('beforeinstallprompt', (e) => {
    e.preventDefault();
    offer = e as InstallOffer;
    installOffered.value = typeof offer.prompt === 'function';
  });
  win.addEventListener('appinstalled', () => {
    offer = null;
    installOffered.value = false;
    installCardOpen.value = false;
  });
  subscribe('tour:ended', (flow) => {
    if (flow === 'main') installCardOpen.value = true;
  });
}

export function closeInstallCard(): void {
  installCardOpen.value = false;
}

/** Shows the browser's own install question; the offer can be used once. */
export async function installNow(): Promise<void> {
  const pending = offer;
  offer = null;
  installOffered.value = false;
  installCardOpen.value = false;
  if (!pending) return;
  try {
    await pending.prompt();
  } catch {
    /* the browser withdrew the offer */
  }
}
