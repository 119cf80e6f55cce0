// Measures a page as a phone shows it: sideways scrolling, text fields too narrow to read six characters,
// tap targets under 44 px and text cut off with no way to read it. Runs inside the page; returns problems.
export function measurePhonePage() {
  const problems = [];
  const vw = window.innerWidth;
  const describe = (el) => {
    const text = (el.getAttribute('aria-label') || el.getAttribute('placeholder') || el.textContent || el.value || '').trim().replace(/\s+/g, ' ').slice(0, 24);
    const cls = typeof el.className === 'string' && el.className ? `.${el.className.trim().split(/\s+/).join('.')}` : '';
    return `${el.tagName.toLowerCase()}${cls} "${text}"`;
  };
  const visible = (el) => {
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.height === 0) return false;
    const s = getComputedStyle(el);
    return s.visibility !== 'hidden' && s.display !== 'none' && Number(s.opacity) > 0;
  };
  // Content that can be reached by scrolling sideways inside the page is not part of the page's width.
  const inScroller = (el) => {
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      const ox = getComputedStyle(p).overflowX;
      if ((ox === 'auto' || ox === 'scroll') && p.scrollWidth > p.clientWidth) return true;
    }
    return false;
  };

  const page = document.scrollingElement;
  if (page.scrollWidth > vw + 1) problems.push(`sideways scrolling: the page is ${page.scrollWidth} px wide in a ${vw} px window`);

  const ruler = document.createElement('canvas').getContext('2d');
  // A box that scrolls sideways hides part of the page the same way, unless it is a carousel that snaps
  // from one whole slide to the next (the header).
  for (const el of document.querySelectorAll('body *')) {
    const st = getComputedStyle(el);
    if (st.overflowX !== 'auto' && st.overflowX !== 'scroll') continue;
    if (el.scrollWidth <= el.clientWidth + 1 || !visible(el) || st.scrollSnapType.startsWith('x')) continue;
    problems.push(`sideways scrolling inside ${describe(el).slice(0, 60)}: ${el.scrollWidth} px in ${el.clientWidth} px`);
  }

  const fieldTypes = new Set(['', 'text', 'number', 'search', 'tel', 'email', 'password', 'url']);
  for (const el of document.querySelectorAll('input, textarea')) {
    if (el.tagName === 'INPUT' && !fieldTypes.has((el.getAttribute('type') || '').toLowerCase())) continue;
    if (!visible(el)) continue;
    const s = getComputedStyle(el);
    const inner = el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight);
    // Six characters of what the field takes: digits in a number field, Chinese characters elsewhere.
    const numeric = el.type === 'number' || /^(numeric|decimal)$/.test(el.inputMode);
    ruler.font = `${s.fontStyle} ${s.fontWeight} ${s.fontSize} ${s.fontFamily}`;
    // The field's width and font size are both in its own (unzoomed) pixels, so big-font mode cancels out.
    // A field that takes fewer characters than six needs only room for those.
    const room = Math.min(6, el.maxLength > 0 ? el.maxLength : 6);
    const sixChars = ruler.measureText((numeric ? '0' : '汉').repeat(room)).width;
    if (inner + 0.5 < sixChars) problems.push(`narrow field: ${describe(el)} shows ${Math.round(inner)} px, six characters need ${Math.round(sixChars)} px`);
  }

  const targets = 'button, a[href], select, [role=button], input[type=checkbox], input[type=radio], input[type=date], input[type=time], summary';
  // Fixed bars float over the scrolling page; only targets of the same layer can cover each other.
  const layerOf = (el) => {
    for (let p = el; p && p !== document.body; p = p.parentElement) {
      const pos = getComputedStyle(p).position;
      if (pos === 'fixed' || pos === 'sticky') return p;
    }
    return null;
  };
  // The part of a target its clipping ancestors let show (a header slide scrolled away shows nothing).
  const shownPart = (el, r) => {
    let { left, top, right, bottom } = r;
    for (let p = el.parentElement; p && p !== document.body; p = p.parentElement) {
      if (getComputedStyle(p).overflowX === 'visible' && getComputedStyle(p).overflowY === 'visible') continue;
      const c = p.getBoundingClientRect();
      left = Math.max(left, c.left);
      top = Math.max(top, c.top);
      right = Math.min(right, c.right);
      bottom = Math.min(bottom, c.bottom);
    }
    return right - left > 1 && bottom - top > 1 ? { left, top, right, bottom } : null;
  };
  const boxes = [];
  for (const el of document.querySelectorAll(targets)) {
    if (!visible(el) || el.closest('[aria-hidden=true]')) continue;
    // A box or radio inside a label is tapped through its label.
    const target = (el.type === 'checkbox' || el.type === 'radio') && el.closest('label') ? el.closest('label') : el;
    const r = target.getBoundingClientRect();
    if (r.height + 0.5 < 44 || r.width + 0.5 < 44) problems.push(`small target: ${describe(el)} is ${Math.round(r.width)}×${Math.round(r.height)} px`);
    boxes.push({ el, target, r: shownPart(target, r), layer: layerOf(target) });
  }
  // Targets grown past the room their layout gave them must not cover each other.
  for (let i = 0; i < boxes.length; i++) {
    for (let j = i + 1; j < boxes.length; j++) {
      const a = boxes[i];
      const b = boxes[j];
      if (a.layer !== b.layer || !a.r || !b.r || a.target.contains(b.target) || b.target.contains(a.target)) continue;
      const w = Math.min(a.r.right, b.r.right) - Math.max(a.r.left, b.r.left);
      const h = Math.min(a.r.bottom, b.r.bottom) - Math.max(a.r.top, b.r.top);
      if (w > 1 && h > 1) problems.push(`overlapping targets: ${describe(a.el)} and ${describe(b.el)}`);
    }
  }

  for (const el of document.querySelectorAll('body *')) {
    if (!visible(el) || el.children.length > 0 && ![...el.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim())) continue;
    if (!el.textContent.trim()) continue;
    const s = getComputedStyle(el);
    const clipsX = s.overflowX === 'hidden' || s.overflowX === 'clip';
    const clipsY = s.overflowY === 'hidden' || s.overflowY === 'clip';
    const cutX = clipsX && el.scrollWidth > el.clientWidth + 1;
    const cutY = clipsY && el.scrollHeight > el.clientHeight + 1;
    if (!cutX && !cutY) continue;
    if (el.closest('[title]') || el.closest('button, a[href], [role=button]')?.getAttribute('aria-label')) continue;
    if (inScroller(el)) continue;
    problems.push(`cut text: ${describe(el)} (${el.scrollWidth}×${el.scrollHeight} in ${el.clientWidth}×${el.clientHeight})`);
  }
  return problems;
}
