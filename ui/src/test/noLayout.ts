/** The page layout an editor asks for when it scrolls the caret into view: jsdom lays out nothing. */
export function withoutLayout() {
  const noRects = () => [] as unknown as DOMRectList;
  Element.prototype.getClientRects = noRects;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  Element.prototype.scrollIntoView = () => {};
}
