// The focus of a panel or a bar drawn beside the author's work rather than over it (the panels
// beside a window's workspace, the bars under a card editor's header). As it opens, the focus
// goes into it, unless it placed the focus itself (its field), the author moved it meanwhile,
// or it opened while the author was writing (a comment typed in the text opens the References
// panel: the typing goes on in the text). As it closes with the focus in it, the focus goes
// back as `useFocusReturn` gives it: to the panel's home when it names one shown, else where it
// came from, else to the view's resting place.
import { type KeyboardEvent, type ReactNode, useEffect, useRef } from 'react';
import { afterNextPaint } from './deferred';
import { type FocusPlace, awaitFocusTaker, mayTakeFocus, useFocusReturn } from './focusReturn';

/** Whether the element is in a menu, list or dialog the panel opened, which Escape closes first. */
const inOwnPopup = (target: EventTarget) =>
  target instanceof Element && !!target.closest('[role="menu"], [role="listbox"], [role="dialog"], [role="tooltip"]');

/**
 * Escape pressed in a panel beside the work, and not taken by a control of its own (a menu or a
 * list it opened, a completion in its text), closes the panel. Every such panel's keys go through
 * here, from `SideFocus` or from its own box.
 */
export function closeOnEscape(event: KeyboardEvent, close: () => void) {
  if (event.key !== 'Escape' || event.defaultPrevented || event.nativeEvent.isComposing || inOwnPopup(event.target)) return;
  event.preventDefault();
  event.stopPropagation();
  close();
}

/** Whether the element is one the author writes in. */
const writesText = (element: Element | null) =>
  element instanceof HTMLElement && (element.isContentEditable || element instanceof HTMLTextAreaElement || element instanceof HTMLInputElement);

/**
 * Draws `children` (one panel or bar, its box the first element) with the focus of a side panel.
 * The wrapper takes no room of its own: the box stands in its parent's layout as it would alone.
 * With `ownsKeys` the keys pressed in it go no further than it: the view beside it, which takes
 * Enter, Space and the arrows on the window for its own cells, leaves the panel's controls theirs.
 */
export function SideFocus({
  home,
  ownsKeys = false,
  onClose,
  children,
}: {
  home?: () => FocusPlace | null;
  ownsKeys?: boolean;
  /** How the panel closes: Escape pressed in it, and not taken by a control of its own, closes it. */
  onClose?: () => void;
  children: ReactNode;
}) {
  const wrapper = useRef<HTMLDivElement>(null);
  useFocusReturn(true, home);
  useEffect(() => {
    const held = document.activeElement;
    const box = () => wrapper.current?.firstElementChild;
    let stopPaint = () => {};
    let later: ReturnType<typeof setTimeout> | undefined;
    // Until the panel has placed the focus, a focus given back meanwhile (the menu that asked
    // for the panel closing) waits for it rather than going to the view's resting place first.
    const taken = writesText(held) ? () => {} : awaitFocusTaker();
    // After the panel's own placing of the focus, which waits for the same paint.
    const place = () => {
      taken();
      const element = box();
      if (!(element instanceof HTMLElement) || element.contains(document.activeElement)) return;
      if (writesText(held) || !mayTakeFocus(element, held)) return;
      if (!element.hasAttribute('tabindex')) element.setAttribute('tabindex', '-1');
      element.focus({ preventScroll: true });
    };
    const whenDrawn = () => {
      stopPaint = afterNextPaint(() => {
        later = setTimeout(place, 0);
      });
    };
    // A panel whose code is still on its way is drawn later: the focus goes in once it is.
    const drawn = new MutationObserver(() => {
      if (!box()) return;
      drawn.disconnect();
      whenDrawn();
    });
    if (box()) whenDrawn();
    else if (wrapper.current) drawn.observe(wrapper.current, { childList: true });
    return () => {
      drawn.disconnect();
      stopPaint();
      clearTimeout(later);
      taken();
    };
  }, []);
  return (
    <div
      ref={wrapper}
      className="contents"
      onKeyDown={(event) => {
        if (onClose) closeOnEscape(event, onClose);
        if (ownsKeys) event.stopPropagation();
      }}
    >
      {children}
    </div>
  );
}
