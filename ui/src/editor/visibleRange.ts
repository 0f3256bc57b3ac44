// The part of a document the decorations of the writing aids are drawn over: the whole document
// when it is small, else the blocks on screen widened by 1600 pixels above and below.
import type { EditorView } from '@tiptap/pm/view';

const SMALL_DOCUMENT = 4000;
const MARGIN_PX = 1600;

export function visibleRange(view: EditorView): { from: number; to: number } {
  const { doc } = view.state;
  const size = doc.content.size;
  if (size < SMALL_DOCUMENT) return { from: 0, to: size };
  const top = -MARGIN_PX;
  const bottom = window.innerHeight + MARGIN_PX;
  let from = -1;
  let to = 0;
  doc.forEach((node, offset) => {
    const element = view.nodeDOM(offset);
    if (!(element instanceof HTMLElement)) return;
    const box = element.getBoundingClientRect();
    if (box.bottom < top || box.top > bottom) return;
    if (from < 0) from = offset;
    to = offset + node.nodeSize;
  });
  return from < 0 ? { from: 0, to: Math.min(size, SMALL_DOCUMENT) } : { from, to };
}

/** Calls `run` at most once per animation frame while the page scrolls. */
export function onScrollFrames(run: () => void): () => void {
  let frame = 0;
  const listener = () => {
    if (frame) return;
    frame = requestAnimationFrame(() => {
      frame = 0;
      run();
    });
  };
  window.addEventListener('scroll', listener, true);
  return () => {
    window.removeEventListener('scroll', listener, true);
    if (frame) cancelAnimationFrame(frame);
  };
}
