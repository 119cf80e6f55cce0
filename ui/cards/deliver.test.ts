import { afterEach, describe, expect, it, vi } from 'vitest';
import { saveCardImage, shareCardImage } from './deliver';
import { saveResultText, shareFailedText, shareSuccessText, shareWithReward } from './messages';

const PNG = 'data:image/png;base64,iVBORw0KGgo=';
type W = { __LUMORA_HOST__?: unknown; __LUMORA_PHONE__?: unknown };

function withWindow(w: W): void {
  (globalThis as { window?: unknown }).window = w;
}

afterEach(() => {
  delete (globalThis as { window?: unknown }).window;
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
