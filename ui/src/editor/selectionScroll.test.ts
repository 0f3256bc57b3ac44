import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import type { EditorView } from '@tiptap/pm/view';
import { scrollSelectionPerFrame } from './BodyEditor';

let frames: FrameRequestCallback[] = [];
const nextFrame = () => frames.splice(0).forEach((run) => run(performance.now()));
beforeEach(() => {
  frames = [];
  vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => frames.push(run));
});
afterEach(() => vi.restoreAllMocks());

/**
 * A view that scrolls as the editor's does: asking the handler first, scrolling itself when it
 * declines. Its selection is not a caret, so the handler has no caret to find in view.
 */
function viewWith(handler: (view: EditorView) => boolean) {
  const scrolled = { count: 0 };
  const view = {
    isDestroyed: false,
    state: { selection: {} },
    scrollToSelection() {
      if (!handler(view as unknown as EditorView)) scrolled.count++;
    },
  };
  return { view, scrolled };
}

it('scrolls the selection into view once at the next frame for every change before it, none within the changes', () => {
  const { view, scrolled } = viewWith(scrollSelectionPerFrame());
  view.scrollToSelection();
  view.scrollToSelection();
  view.scrollToSelection();
  expect(scrolled.count).toBe(0);
  nextFrame();
  expect(scrolled.count).toBe(1);
  nextFrame();
  expect(scrolled.count).toBe(1);
  // The next change's scrolling waits for the frame after it.
  view.scrollToSelection();
  nextFrame();
  expect(scrolled.count).toBe(2);
});

it('does not scroll a view that is gone by the frame', () => {
  const { view, scrolled } = viewWith(scrollSelectionPerFrame());
  view.scrollToSelection();
  view.isDestroyed = true;
  nextFrame();
  expect(scrolled.count).toBe(0);
});
