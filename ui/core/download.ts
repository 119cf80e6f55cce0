// Files the interface offers to the user (backup, CSV exports) as downloads, and the toast that reports how
// each one ended. In the desktop program the window says whether the file was written; a browser saves it
// itself and tells the page nothing, so there the download counts as handed over.
import { toast } from './feedback';
import { hasHost, hostDownloadOutcome, type HostDownloadOutcome } from './host';

export const DOWNLOAD_SAVED_TEXT = '已导出到下载目录';
export const DOWNLOAD_FAILED_TEXT = '导出失败：文件没有写入下载目录，请检查磁盘空间和文件夹权限';

/** Starts the download of `blob` under `fileName` and resolves with how it ended. */
export function saveDownload(blob: Blob, fileName: string, revokeAfterMs = 30_000): Promise<HostDownloadOutcome> {
  const url = URL.createObjectURL(blob);
  // Listening starts before the click, so an answer can never come too early.
  const outcome = hasHost() ? hostDownloadOutcome(url) : Promise.resolve({ ok: true, error: '' });
  const a = document.createElement('a');
  a.href = url;
  a.download = fileName;
  a.rel = 'noopener';
  a.style.display = 'none';
  document.body.appendChild(a);
  a.click();
  a.remove();
  // The browser has taken the blob once the click is handled; give it a moment before letting go.
  setTimeout(() => URL.revokeObjectURL(url), revokeAfterMs);
  return outcome;
}

/** Offers the file and, once its outcome is known, shows "已导出到下载目录" or the failure. True when saved. */
export async function exportFile(blob: Blob, fileName: string): Promise<boolean> {
  const outcome = await saveDownload(blob, fileName);
  if (!outcome.ok) console.warn('[download] not saved:', fileName, outcome.error);
  toast(outcome.ok ? DOWNLOAD_SAVED_TEXT : DOWNLOAD_FAILED_TEXT, { icon: 'none' });
  return outcome.ok;
}
