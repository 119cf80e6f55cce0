// Boxes measured in the window and drawn in a layer of the page. Big-font mode zooms the body, so a fixed
// layer inside it draws in its own (zoomed) pixels while measurements come in window pixels; a full-window
// layer measured both ways tells the factor.

export interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/**
 * A box in the layer's own coordinate space, from two measurements in window (client) space: the box's, and
 * that of a full-window layer whose own size is `layerSize`.
 */
export function toLayerSpace(box: Box, layerRect: Box, layerSize: { width: number; height: number }): Box {
  const w = layerRect.right - layerRect.left;
  const scale = w > 0 && layerSize.width > 0 ? layerSize.width / w : 1;
  return {
    left: (box.left - layerRect.left) * scale,
    top: (box.top - layerRect.top) * scale,
    right: (box.right - layerRect.left) * scale,
    bottom: (box.bottom - layerRect.top) * scale,
  };
}

export function rectOf(el: Element): Box {
  const r = el.getBoundingClientRect();
  return { left: r.left, top: r.top, right: r.right, bottom: r.bottom };
}
