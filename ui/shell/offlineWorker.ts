// The web edition's worker: it keeps each build's files so the program opens without the service, and it
// takes up a new build only when the user asks for it, so a page never mixes files of two builds.
import { ref } from 'vue';
import { registerSW } from 'virtual:pwa-register';
import { isNativeShell } from '../core/platform';

/** How often an open page asks whether a new build has been published. */
const UPDATE_CHECK_MS = 60 * 60 * 1000;

/** A new build is installed and waits for "发现新版本，点此刷新". */
export const updateWaiting = ref(false);

let applyUpdate: ((reloadPage?: boolean) => Promise<void>) | null = null;

/**
 * Only a browser page served over http(s) registers the worker: the desktop window (lumora://) and the phone
 * shell carry the program's files themselves, and a page opened from a file cannot have one.
 */
export function offlineWorkerApplies(loc: Pick<Location, 'protocol'>, nav: object, nativeShell: boolean): boolean {
  if (nativeShell) return false;
  if (loc.protocol !== 'http:' && loc.protocol !== 'https:') return false;
  return 'serviceWorker' in nav;
}

function checkNow(registration: ServiceWorkerRegistration): void {
  // Offline, or the service is down: the next check tries again.
  registration.update().catch(() => {});
}

export function registerOfflineWorker(): void {
  if (!offlineWorkerApplies(window.location, navigator, isNativeShell())) return;
  applyUpdate = registerSW({
    immediate: true,
    onNeedRefresh() {
      updateWaiting.value = true;
    },
    onRegisteredSW(_url, registration) {
      if (!registration) return;
      setInterval(() => checkNow(registration), UPDATE_CHECK_MS);
      // A page left open on a phone comes back to the front far more often than it reloads.
      document.addEventListener('visibilitychange', () => {
        if (document.visibilityState === 'visible') checkNow(registration);
      });
    },
    onRegisterError(error: unknown) {
      console.error('[offline worker] registration failed:', error);
    },
  });
}

/** Hands the page over to the waiting build; the page reloads once the new worker has taken it. */
export function takeUpNewBuild(): void {
  if (!applyUpdate) return;
  void applyUpdate(true);
}
