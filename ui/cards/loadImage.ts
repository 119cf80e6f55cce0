// Loads a picture for drawing onto a card; resolves null when it cannot be used.

const LOAD_LIMIT_MS = 8000;

export type ImageLoader = (src: string) => Promise<CanvasImageSource & { width: number; height: number } | null>;

export const loadCardImage: ImageLoader = (src) =>
  new Promise((resolve) => {
    if (typeof Image === 'undefined' || !src) {
      resolve(null);
      return;
    }
    const img = new Image();
    // A picture from another site must allow it, or drawing it would make the card impossible to export.
    if (/^https?:/i.test(src)) img.crossOrigin = 'anonymous';
    let done = false;
    const finish = (v: HTMLImageElement | null): void => {
      if (done) return;
      done = true;
      clearTimeout(timer);
      resolve(v && v.naturalWidth > 0 && v.naturalHeight > 0 ? v : null);
    };
    // A picture that never answers is treated like a broken one, so sharing cannot hang.
    const timer = setTimeout(() => finish(null), LOAD_LIMIT_MS);
    img.onload = () => finish(img);
    img.onerror = () => finish(null);
    img.src = src;
  });
