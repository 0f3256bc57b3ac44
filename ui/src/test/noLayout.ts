/** The page layout an editor asks for when it scrolls the caret into view: jsdom lays out nothing. */
export function withoutLayout() {
  const noRects = () => [] as unknown as DOMRectList;
  Element.prototype.getClientRects = noRects;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  Element.prototype.scrollIntoView = () => {};
}

/** Element sizes, which jsdom never observes: an observer that reports nothing, where none is. */
export function withoutSizes() {
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
}
