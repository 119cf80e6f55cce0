import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveCardImage, shareCardImage } from './deliver';
import { downloadDataUrl } from './download';
import { saveResultText, shareFailedText, shareSuccessText, shareWithReward } from './messages';

vi.mock('./download', async (original) => ({ ...(await original<typeof import('./download')>()), downloadDataUrl: vi.fn() }));

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
type W = { __LUMORA_HOST__?: unknown; __LUMORA_PHONE__?: unknown };

function withWindow(w: W): void {
  (globalThis as { window?: unknown }).window = w;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
  vi.unstubAllGlobals();
  vi.mocked(downloadDataUrl).mockClear();
});

describe('delivery on the desktop', () => {
  it('saves under the default name and reports the picture folder', async () => {
    const invoke = vi.fn(async () => '/home/u/Pictures/Lumora/会员卡.png');
    withWindow({ __LUMORA_HOST__: { invoke, version: vi.fn(), notify: vi.fn(), open: vi.fn() } });
    await expect(saveCardImage(PNG)).resolves.toBe('pictures');
    expect(invoke).toHaveBeenCalledWith('save_image_to_gallery', { base64: 'iVBORw0KGgo=', fileName: '会员卡.png' });
  });

  it('passes the share text with the picture and rejects with the host error', async () => {
    const invoke = vi.fn(async () => '/p');
    withWindow({ __LUMORA_HOST__: { invoke, version: vi.fn(), notify: vi.fn(), open: vi.fn() } });
    await shareCardImage(PNG, '我刚专注了 50 分钟');
    expect(invoke).toHaveBeenCalledWith('share_image', { base64: 'iVBORw0KGgo=', text: '我刚专注了 50 分钟' });
    invoke.mockRejectedValueOnce('Permission denied');
    await expect(saveCardImage(PNG, 'a.png')).rejects.toBe('Permission denied');
  });
});

describe('delivery in the phone shell', () => {
  it('uses the plugin, or rejects when it is missing', async () => {
    const saveImage = vi.fn(async () => undefined);
    withWindow({ __LUMORA_PHONE__: { platform: 'ios', plugins: { NativeBridge: { saveImage, shareImage: vi.fn() } } } });
    await expect(saveCardImage(PNG, 'x.png')).resolves.toBe('gallery');
    expect(saveImage).toHaveBeenCalledWith({ base64: 'iVBORw0KGgo=' });
    withWindow({ __LUMORA_PHONE__: { platform: 'android' } });
    await expect(saveCardImage(PNG)).rejects.toThrow('NativeBridge 未就绪');
    await expect(shareCardImage(PNG)).rejects.toThrow('NativeBridge 未就绪');
  });
});

describe('sharing in a browser', () => {
  const abort = Object.assign(new Error('Share canceled'), { name: 'AbortError' });
  const refused = Object.assign(new Error('no user gesture'), { name: 'NotAllowedError' });
  type Share = (data: ShareData) => Promise<void>;
  const opens: Share = async () => undefined;
  const refuses: Share = async () => Promise.reject(refused);
  it.each([
    // [case, navigator.share, navigator.canShare answer, sheet opened with the picture, downloaded]
    ['a phone that shares files opens its share sheet', opens, true, true, false],
    ['a browser that shares text only downloads', opens, false, false, true],
    ['a browser without the share API downloads', undefined, undefined, false, true],
    ['a sheet the browser refuses falls back to the download', refuses, true, true, true],
  ] as const)('%s', async (_case, share, canShareAnswer, sheet, downloaded) => {
    withWindow({});
    const shareSpy = vi.fn<Share>(share ?? opens);
    const canShare = canShareAnswer === undefined ? undefined : vi.fn(() => canShareAnswer);
    vi.stubGlobal('navigator', { share: share ? shareSpy : undefined, canShare });
    await expect(shareCardImage(PNG, '我刚专注了 50 分钟')).resolves.toBeUndefined();
    if (sheet) {
      const data = shareSpy.mock.calls[0]?.[0];
      expect(data?.text).toBe('我刚专注了 50 分钟');
      expect(data?.files?.map((f) => [f.name, f.type])).toEqual([['Lumora分享卡.png', 'image/png']]);
    } else {
      expect(shareSpy).not.toHaveBeenCalled();
    }
    expect(vi.mocked(downloadDataUrl).mock.calls).toEqual(downloaded ? [[PNG, 'Lumora分享卡.png']] : []);
  });

  it('a cancelled sheet rejects and downloads nothing', async () => {
    withWindow({});
    vi.stubGlobal('navigator', { share: vi.fn(async () => Promise.reject(abort)), canShare: () => true });
    await expect(shareCardImage(PNG, 'x')).rejects.toBe(abort);
    expect(downloadDataUrl).not.toHaveBeenCalled();
  });
});

describe('result messages', () => {
  it.each([
    ['gallery', 'menu', '食谱图片已保存到相册'],
    ['download', 'menu', '食谱图片已下载'],
    ['pictures', 'menu', '食谱图片已保存到图片文件夹'],
    ['gallery', 'member', '会员卡图片已保存到相册'],
    ['something', 'member', '会员卡图片已保存到图片文件夹'],
  ] as const)('save result %s (%s)', (result, wording, text) => {
    expect(saveResultText(result, wording)).toBe(text);
  });

  it.each([
    [Object.assign(new Error('x'), { name: 'AbortError' }), '已取消分享'],
    [new Error('User CANCELLED the sheet'), '已取消分享'],
    [new Error('disk full'), '分享失败：disk full'],
    [{}, '分享失败：'],
  ])('share failure %#', (err, text) => {
    expect(shareFailedText(err)).toBe(text);
  });

  it('reports the share reward', async () => {
    expect(shareSuccessText({ alreadyToday: true })).toBe('今天已分享过，明天再来领 +20');
    expect(shareSuccessText({})).toBe('分享成功 +20');
    expect(shareSuccessText({ reward: 5 })).toBe('分享成功 +5');
    const ok = async (): Promise<void> => undefined;
    expect((await shareWithReward(ok, async () => Promise.reject(new Error('offline')))).text).toBe('分享成功');
    expect((await shareWithReward(ok, null)).text).toBe('分享成功');
  });
});
