// Hands a card picture to whatever the current shell offers: the phone plugin, the desktop program,
// another desktop shell, the Web Share API, or a plain download.
import { hasHost, invokeHost } from '../core/host';
import { isTtMpShell, isWxMpShell } from '../core/platform';
import { base64Of, dataUrlToBlob, downloadDataUrl } from './download';
import { showLongPressImgMask } from './longPressMask';
import { inPhoneShell, nativeBridge, otherDesktopBridge } from './shellBridges';

/** "gallery", "pictures", "download", or a word that another shell answers. */
export type SaveResult = string;

const DEFAULT_SAVE_NAME = '会员卡.png';
const SHARE_FILE_NAME = 'Lumora分享卡.png';

/** Saves a PNG data address under a file name. Rejects with the shell's error. */
export async function saveCardImage(dataUrl: string, fileName?: string): Promise<SaveResult> {
  const base64 = base64Of(dataUrl);
  const name = fileName || DEFAULT_SAVE_NAME;
  if (inPhoneShell()) {
    await nativeBridge().saveImage({ base64 });
    return 'gallery';
  }
  if (hasHost()) {
    // The host answers the written path; the page only needs to know that it is in the picture folder.
    await invokeHost('save_image_to_gallery', { base64, fileName: name });
    return 'pictures';
  }
  const other = otherDesktopBridge();
  if (other && typeof other.saveImageToGallery === 'function') {
    const r = await other.saveImageToGallery(base64, name);
    return typeof r === 'string' && r !== '' ? r : 'pictures';
  }
  downloadDataUrl(dataUrl, name);
  return 'download';
}

function isAbort(err: unknown): boolean {
  return typeof err === 'object' && err !== null && (err as { name?: unknown }).name === 'AbortError';
}

/**
 * The system share sheet with the picture, where the browser can share files (phones, mostly). Answers false
 * where it cannot, and the caller downloads the picture as before. A cancelled sheet rejects; a sheet the
 * browser refused (it may, for instance, once the tap that started the share is too long ago) falls back to
 * the download, so the user still gets the picture.
 */
async function webShare(dataUrl: string, text: string): Promise<boolean> {
  const nav = navigator as Navigator & { canShare?: (d: ShareData) => boolean };
  if (typeof nav.share !== 'function' || typeof nav.canShare !== 'function') return false;
  let data: ShareData;
  try {
    data = { files: [new File([dataUrlToBlob(dataUrl)], SHARE_FILE_NAME, { type: 'image/png' })], title: 'Lumora', text };
    if (!nav.canShare(data)) return false;
  } catch {
    return false;
  }
  try {
    await nav.share(data);
  } catch (err) {
    if (isAbort(err)) throw err;
    return false;
  }
  return true;
}

/** Shares a PNG data address with a text. Rejects when sharing failed or the user cancelled. */
export async function shareCardImage(dataUrl: string, text?: string): Promise<void> {
  const base64 = base64Of(dataUrl);
  const body = text ?? '';
  if (isWxMpShell() || isTtMpShell()) {
    showLongPressImgMask(dataUrl);
    return;
  }
  if (inPhoneShell()) {
    const nb = nativeBridge();
    if (typeof nb.shareImage !== 'function') throw new Error('NativeBridge 未就绪');
    await nb.shareImage({ base64, text: body });
    return;
  }
  if (hasHost()) {
    await invokeHost('share_image', { base64, text: body });
    return;
  }
  const other = otherDesktopBridge();
  if (other && typeof other.shareCardToClipboard === 'function') {
    await other.shareCardToClipboard(base64);
    return;
  }
  if (typeof navigator !== 'undefined' && (await webShare(dataUrl, body))) return;
  downloadDataUrl(dataUrl, SHARE_FILE_NAME);
}

