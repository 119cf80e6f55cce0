// A full-window overlay that shows a card so the mini-program's own long-press menu can save or forward it.

export const LONG_PRESS_MASK_ID = 'lpImgMask';

export function showLongPressImgMask(dataUrl: string): HTMLElement {
  document.getElementById(LONG_PRESS_MASK_ID)?.remove();
  const mask = document.createElement('div');
  mask.id = LONG_PRESS_MASK_ID;
  Object.assign(mask.style, {
    position: 'fixed',
    inset: '0',
    zIndex: '10001',
    background: 'rgba(0,0,0,.82)',
    padding: '18px',
    display: 'flex',
    flexDirection: 'column',
    alignItems: 'center',
    justifyContent: 'center',
    boxSizing: 'border-box',
  } satisfies Partial<CSSStyleDeclaration>);

  const img = document.createElement('img');
  img.src = dataUrl;
  img.alt = '分享卡片';
  Object.assign(img.style, {
    maxWidth: '92%',
    maxHeight: '76%',
    borderRadius: '8px',
    boxShadow: '0 8px 30px rgba(0,0,0,.45)',
  } satisfies Partial<CSSStyleDeclaration>);
  // The image itself keeps its own long-press menu and does not close the overlay.
  img.addEventListener('click', (e) => e.stopPropagation());

  const caption = document.createElement('div');
  caption.textContent = '长按图片转发给好友';
  Object.assign(caption.style, { color: '#fff', fontSize: '14px', marginTop: '14px' } satisfies Partial<CSSStyleDeclaration>);

  const close = document.createElement('button');
  close.type = 'button';
  close.textContent = '关闭';
  Object.assign(close.style, {
    marginTop: '14px',
    background: '#fff',
    color: '#333',
    border: 'none',
    borderRadius: '18px',
    padding: '8px 28px',
    fontSize: '14px',
    cursor: 'pointer',
  } satisfies Partial<CSSStyleDeclaration>);

  const remove = (): void => mask.remove();
  close.addEventListener('click', (e) => {
    e.stopPropagation();
    remove();
  });
  mask.addEventListener('click', remove);

  mask.append(img, caption, close);
  document.body.appendChild(mask);
  return mask;
}
