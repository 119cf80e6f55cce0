// The only module that touches the desktop program's bridge object.

export interface HostBridge {
  invoke(command: string, args: object): Promise<unknown>;
  version(): Promise<string>;
  notify(n: { title: string; body: string }): void;
  open(target: string): void;
  /** The service address the desktop program was started with. */
  readonly serviceBase?: string;
}

export type HostCommand = 'save_image_to_gallery' | 'share_image' | 'download_and_open' | 'exit_app';

declare global {
  interface Window {
    __LUMORA_HOST__?: HostBridge;
  }
}

export function hostBridge(): HostBridge | null {
  if (typeof window === 'undefined') return null;
  const h = window.__LUMORA_HOST__;
  return h && typeof h.invoke === 'function' ? h : null;
}

/** The service address handed over by the desktop program, or null outside it. */
export function hostServiceBase(): string | null {
  const base = hostBridge()?.serviceBase;
  return typeof base === 'string' && base !== '' ? base : null;
}

export function hasHost(): boolean {
  return hostBridge() !== null;
}

/** Runs a host command; rejects with the host's error text, or when there is no host. */
export async function invokeHost(command: HostCommand, args: object = {}): Promise<unknown> {
  const h = hostBridge();
  if (!h) throw new Error('not running in the desktop program');
  return h.invoke(command, args);
}

export async function hostVersion(): Promise<string | null> {
  const h = hostBridge();
  if (!h) return null;
  try {
    return await h.version();
  } catch {
    return null;
  }
}

export function hostNotify(title: string, body: string): boolean {
  const h = hostBridge();
  if (!h) return false;
  try {
    h.notify({ title, body });
    return true;
  } catch {
    return false;
  }
}

export function hostOpen(target: string): boolean {
  const h = hostBridge();
  if (!h) return false;
  try {
    h.open(target);
    return true;
  } catch {
    return false;
  }
}

/** How the desktop program's save of one download ended. */
export interface HostDownloadOutcome {
  ok: boolean;
  /** The host's reason when it failed ('' otherwise). */
  error: string;
}

/** The event the desktop program raises on the window once a download has been written or has failed. */
export const HOST_DOWNLOAD_EVENT = 'lumora-download';

/**
 * Waits for the desktop program to say how the download of `url` (the page's blob: or data: address) ended.
 * Start waiting before the download is started. Without an answer within `timeoutMs` the outcome is
 * unknown, which counts as a failure: a file is only reported as saved when the program said so.
 */
export function hostDownloadOutcome(url: string, timeoutMs = 60_000): Promise<HostDownloadOutcome> {
  return new Promise((resolve) => {
    const done = (outcome: HostDownloadOutcome) => {
      window.removeEventListener(HOST_DOWNLOAD_EVENT, onEvent);
      clearTimeout(timer);
      resolve(outcome);
    };
    const onEvent = (e: Event) => {
      const detail = (e as CustomEvent<unknown>).detail;
      if (detail === null || typeof detail !== 'object') return;
      const d = detail as Record<string, unknown>;
      if (d.url !== url) return;
      done({ ok: d.ok === true, error: typeof d.error === 'string' ? d.error : '' });
    };
    const timer = setTimeout(() => done({ ok: false, error: 'no answer from the desktop program' }), timeoutMs);
    window.addEventListener(HOST_DOWNLOAD_EVENT, onEvent);
  });
}
