// The picture functions that the phone shell and the other desktop shell offer to the page.
import { getStorePlatform } from '../core/platform';

export interface NativeBridgePlugin {
  saveImage(arg: { base64: string }): Promise<unknown>;
  shareImage(arg: { base64: string; text: string }): Promise<unknown>;
}

export interface OtherDesktopBridge {
  saveImageToGallery?: (base64: string, fileName: string) => unknown;
  shareCardToClipboard?: (base64: string) => unknown;
}

interface ShellGlobals {
  __LUMORA_PHONE__?: { plugins?: { NativeBridge?: NativeBridgePlugin } };
  __LUMORA_DESKTOP__?: OtherDesktopBridge;
}

function globals(): ShellGlobals {
  return (typeof window === 'undefined' ? {} : window) as unknown as ShellGlobals;
}

export function inPhoneShell(): boolean {
  const p = getStorePlatform();
  return p === 'ios' || p === 'android';
}

/** The phone shell's picture plugin; throws the shell's own message when it is missing. */
export function nativeBridge(): NativeBridgePlugin {
  const nb = globals().__LUMORA_PHONE__?.plugins?.NativeBridge;
  if (!nb || typeof nb.saveImage !== 'function') throw new Error('NativeBridge 未就绪');
  return nb;
}

export function otherDesktopBridge(): OtherDesktopBridge | null {
  const b = globals().__LUMORA_DESKTOP__;
  return b && typeof b === 'object' ? b : null;
}
