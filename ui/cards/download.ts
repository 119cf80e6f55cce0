// Browser downloads: generated files as blobs, data addresses decoded into a blob so large pictures are not
// limited by the length of a link address.
import { saveDownload } from '../core/download';

/** The base64 content of a data address: everything after its first comma. */
export function base64Of(dataUrl: string): string {
  const i = dataUrl.indexOf(',');
  return i >= 0 ? dataUrl.slice(i + 1) : dataUrl;
}

export function dataUrlToBlob(dataUrl: string): Blob {
  const head = dataUrl.slice(0, Math.max(0, dataUrl.indexOf(',')));
  const type = /^data:([^;,]+)/.exec(head)?.[1] ?? 'application/octet-stream';
  const body = base64Of(dataUrl);
  if (/;base64/i.test(head)) {
    const bin = atob(body);
    const bytes = new Uint8Array(bin.length);
    for (let i = 0; i < bin.length; i++) bytes[i] = bin.charCodeAt(i);
    return new Blob([bytes], { type });
  }
  return new Blob([decodeURIComponent(body)], { type });
}

export function downloadDataUrl(dataUrl: string, fileName: string): void {
  downloadBlob(dataUrlToBlob(dataUrl), fileName);
}

/** Hands a blob to the browser (or the desktop web view) as a file download. */
export function downloadBlob(blob: Blob, fileName: string): void {
  void saveDownload(blob, fileName);
}
