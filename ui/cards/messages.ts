// Toast texts that report what became of a card picture.

/** The message of an error, or the error itself as text. */
export function errorText(err: unknown): string {
  if (err instanceof Error) return err.message || String(err);
  if (typeof err === 'string') return err;
  if (err && typeof err === 'object') {
    const m = (err as { message?: unknown }).message;
    if (typeof m === 'string' && m !== '') return m;
    try {
      return JSON.stringify(err);
    } catch {
      return String(err);
    }
  }
  return String(err);
}

export type SaveWording = 'member' | 'menu';

const SAVED: Record<SaveWording, { gallery: string; download: string; other: string }> = {
  member: { gallery: '会员卡图片已保存到相册', download: '会员卡图片已下载', other: '会员卡图片已保存到图片文件夹' },
  menu: { gallery: '食谱图片已保存到相册', download: '食谱图片已下载', other: '食谱图片已保存到图片文件夹' },
};

export function saveResultText(result: string, wording: SaveWording): string {
  const w = SAVED[wording];
  if (result === 'gallery') return w.gallery;
  if (result === 'download') return w.download;
  return w.other;
}

export function saveFailedText(err: unknown): string {
  return '保存失败：' + errorText(err);
}

export function drawFailedText(err: unknown): string {
  return '生成图片失败：' + (err instanceof Error ? err.message : errorText(err));
}

export interface ShareRewardReply {
  alreadyToday?: boolean;
  reward?: number;
}

/** The toast after a successful share; `reply` is null when the reward could not be asked for. */
export function shareSuccessText(reply: ShareRewardReply | null): string {
  if (!reply) return '分享成功';
  if (reply.alreadyToday) return '今天已分享过，明天再来领 +20';
  return '分享成功 +' + (typeof reply.reward === 'number' ? reply.reward : 20);
}

export function shareFailedText(err: unknown): string {
  const name = typeof err === 'object' && err !== null ? (err as { name?: unknown }).name : undefined;
  const message =
    err instanceof Error
      ? err.message
      : typeof err === 'string'
        ? err
        : typeof err === 'object' && err !== null && typeof (err as { message?: unknown }).message === 'string'
          ? ((err as { message: string }).message)
          : '';
  if (name === 'AbortError' || /cancel/i.test(message)) return '已取消分享';
  return '分享失败：' + message;
}

/**
 * Shares a picture and reports the outcome: on success it asks for the daily share reward when an
 * anonymous id is known (the caller passes the request), and returns the toast text plus the reply.
 */
export async function shareWithReward<R extends ShareRewardReply>(
  share: () => Promise<void>,
  askReward: (() => Promise<R>) | null,
): Promise<{ text: string; reply: R | null }> {
  try {
    await share();
  } catch (err) {
    return { text: shareFailedText(err), reply: null };
  }
  if (!askReward) return { text: shareSuccessText(null), reply: null };
  try {
    const reply = await askReward();
    return { text: shareSuccessText(reply ?? null), reply: reply ?? null };
  } catch {
    return { text: shareSuccessText(null), reply: null };
  }
}
