// Which shell the interface runs in: the desktop program, a phone shell, a mini-program or a browser.
import { hasHost } from './host';

/** User-agent marker of another desktop shell that wraps the web edition. */
const OTHER_DESKTOP_MARKER = /LumoraDesktop/i;

/** A native sign-in plugin of the phone shell: `login` answers {code} or fails with an error code. */
export interface LoginPlugin {
  login(): Promise<unknown>;
}

interface PhoneShell {
  platform?: string;
  exitApp?: () => void;
  plugins?: Record<string, unknown>;
}

function ua(): string {
  return typeof navigator === 'undefined' ? '' : navigator.userAgent || '';
}

function phoneShell(): PhoneShell | null {
  const w = typeof window === 'undefined' ? undefined : (window as unknown as { __LUMORA_PHONE__?: PhoneShell });
  return w?.__LUMORA_PHONE__ ?? null;
}

export function isNativeShell(): boolean {
  return hasHost() || phoneShell() !== null;
}

/** The phone shell's plugin of that name, or null outside the phone shell or in a version without it. */
export function phoneLoginPlugin(name: 'WechatLogin' | 'DouyinLogin'): LoginPlugin | null {
  const plugin = phoneShell()?.plugins?.[name] as Partial<LoginPlugin> | undefined;
  return plugin && typeof plugin.login === 'function' ? (plugin as LoginPlugin) : null;
}

/** Inside the phone shell (not the desktop program). */
export function isPhoneShell(): boolean {
  return phoneShell() !== null;
}

export function isWxMpShell(): boolean {
  return /miniprogram/i.test(ua());
}

export function isTtMpShell(): boolean {
  return /toutiaomicroapp/i.test(ua());
}

export function isOtherDesktopShell(): boolean {
  return OTHER_DESKTOP_MARKER.test(ua());
}

export function shouldShowPrivacyGate(): boolean {
  return isNativeShell() || isOtherDesktopShell();
}

export type StorePlatform = 'deskhost' | 'ios' | 'android' | 'desktop' | 'web';

export function getStorePlatform(): StorePlatform {
  try {
    if (hasHost()) return 'deskhost';
    const phone = phoneShell();
    if (phone) return phone.platform === 'ios' ? 'ios' : 'android';
    if (isOtherDesktopShell()) return 'desktop';
  } catch {
    /* detection failed: a browser */
  }
  return 'web';
}

/** Asks the surrounding shell to quit; false when no shell can. */
export function exitAppShell(exitViaHost: () => boolean): boolean {
  const phone = phoneShell();
  if (phone?.exitApp) {
    phone.exitApp();
    return true;
  }
  if (exitViaHost()) return true;
  if (isOtherDesktopShell()) {
    window.close();
    return true;
  }
  return false;
}
