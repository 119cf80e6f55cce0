// The software update check: ask the service whether a newer build exists for this platform, follow its
// answer, and hand a download to whatever the shell offers.
import { config } from '../core/config';
import { hasHost, hostOpen, hostVersion, invokeHost } from '../core/host';
import { getStorePlatform, isTtMpShell, isWxMpShell } from '../core/platform';
import { isPlainObject } from '../core/store';
import { request } from '../services/request';

export interface UpdateInfo {
  hasUpdate: boolean;
  version: string;
  notes: string;
  url: string;
  forceUpdate: boolean;
}

export interface CheckResult {
  info: UpdateInfo | null;
  currentVersion: string;
}

/** "1.4.0+2da2a90": the version and the build it came from, as the card shows it. */
export function displayVersion(): string {
  return `${config.version}+${config.buildId}`;
}

export function shouldShowUpdateEntry(): boolean {
  return getStorePlatform() !== 'web' || isWxMpShell() || isTtMpShell();
}

/** The host's own version in the desktop program; the built-in version everywhere else or when it fails. */
export async function getCurrentVersion(): Promise<string> {
  if (hasHost()) {
    const v = await hostVersion();
    if (typeof v === 'string' && v.trim() !== '') return v.trim();
  }
  return config.version;
}

/** The reply's members of the right types only; anything else reads as absent. */
export function toUpdateInfo(reply: unknown): UpdateInfo | null {
  if (!isPlainObject(reply)) return null;
  const str = (v: unknown): string => (typeof v === 'string' ? v : '');
  return {
    hasUpdate: reply.hasUpdate === true,
    version: str(reply.version),
    notes: str(reply.notes),
    url: str(reply.url).trim(),
    forceUpdate: reply.forceUpdate === true,
  };
}

/** Never rejects: a failed request or an empty reply gives info null. */
export async function checkUpdate(): Promise<CheckResult> {
  const currentVersion = await getCurrentVersion();
  let info: UpdateInfo | null = null;
  try {
    const reply = await request('update/check', {
      method: 'POST',
      body: { product: config.product, platform: getStorePlatform(), currentVersion },
    });
    info = toUpdateInfo(reply);
  } catch {
    info = null;
  }
  return { info, currentVersion };
}

// The version the user put off with "稍后再说": for this run only, so the next start offers it again.
let skippedVersion = '';

export function isSkipped(version: string): boolean {
  return skippedVersion !== '' && skippedVersion === version;
}

export function markSkipped(version?: string): void {
  skippedVersion = typeof version === 'string' ? version : '';
}

export interface CheckOutcome {
  status: string;
  /** The update to offer in the dialog, when there is one to offer. */
  offer: UpdateInfo | null;
}

export function outcomeOf({ info, currentVersion }: CheckResult): CheckOutcome {
  if (!info) return { status: '检查失败，请检查网络后重试', offer: null };
  if (!info.hasUpdate) {
    return { status: '当前已是最新版本' + (currentVersion ? `（v${currentVersion}）` : ''), offer: null };
  }
  if (isSkipped(info.version)) return { status: `已更新到 v${info.version || '新版本'}（稍后提醒）`, offer: null };
  return { status: '', offer: info };
}

/**
 * One check at a time: a press while a check runs is ignored (resolves null). `onStart` runs when a check
 * really starts, so the card can show its running state.
 */
export class UpdateChecker {
  private running = false;

  constructor(private readonly check: () => Promise<CheckResult> = checkUpdate) {}

  get busy(): boolean {
    return this.running;
  }

  async run(onStart?: () => void): Promise<CheckOutcome | null> {
    if (this.running) return null;
    this.running = true;
    try {
      onStart?.();
      return outcomeOf(await this.check());
    } catch {
      return outcomeOf({ info: null, currentVersion: '' });
    } finally {
      this.running = false;
    }
  }
}

/** Only web addresses are opened or downloaded: anything else from a reply could run in this page. */
export function isWebAddress(url: string): boolean {
  try {
    const u = new URL(url);
    return u.protocol === 'https:' || u.protocol === 'http:';
  } catch {
    return false;
  }
}

/** Opens an address outside the program: the system browser on the desktop, a new window elsewhere. */
export function fallbackOpen(url: string): void {
  if (!isWebAddress(url)) return;
  if (hasHost() && hostOpen(url)) return;
  try {
    // Opened blank first so the new window can be cut off from this page before it loads anything.
    const w = window.open('', '_blank');
    if (w) {
      w.opener = null;
      w.location.href = url;
      return;
    }
    window.location.assign(url);
  } catch {
    window.location.assign(url);
  }
}

export type DownloadRoute = 'none' | 'invalid' | 'host' | 'browser';

/**
 * Hands the download to the shell. On the desktop the host fetches the installer, checks its signature
 * and opens it; when it refuses (no signature, no HTTPS, no network) the address opens in the browser.
 */
export async function goDownload(url: string): Promise<DownloadRoute> {
  const target = typeof url === 'string' ? url.trim() : '';
  if (!target) return 'none';
  if (!isWebAddress(target)) return 'invalid';
  if (hasHost()) {
    try {
      await invokeHost('download_and_open', { url: target });
      return 'host';
    } catch {
      /* the download page below */
    }
  }
  fallbackOpen(target);
  return 'browser';
}

/**
 * The footer's deployment lines out of its HTML: line breaks and closing block tags end a line, other tags
 * go, a few entities are decoded, lines are trimmed and empty ones dropped. Shown as plain text.
 */
export function footerLines(html: unknown): string[] {
  if (typeof html !== 'string') return [];
  const entities: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'", nbsp: ' ' };
  return html
    .replace(/<br\s*\/?>|<\/(div|p|li|h[1-6])\s*>/gi, '\n')
    .replace(/<[^>]*>/g, '')
    .replace(/&(amp|lt|gt|quot|#39|nbsp);/g, (_m, e: string) => entities[e])
    .split('\n')
    .map((l) => l.trim())
    .filter((l) => l !== '');
}
