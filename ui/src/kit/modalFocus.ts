// The focus of a modal dialog: it goes into the dialog as the dialog opens, Tab and Shift+Tab go
// round the dialog's own controls (never to the window behind it), and it comes back to where it
// was as the dialog closes. Every box drawn with aria-modal takes it through `useModalDialog`.
import { type RefObject, useEffect } from 'react';
import { afterNextPaint } from './deferred';
import { focusIsLost, useFocusReturn } from './focusReturn';

/** What a key press can reach in a dialog, in the page's order. */
const REACHABLE = 'a[href], button, input, select, textarea, summary, iframe, [tabindex], [contenteditable="true"], [contenteditable=""]';

/** Lists and menus drawn over a dialog (a select's options, a menu a button opened) keep their own keys. */
const OVER_A_DIALOG = '[role="menu"], [role="listbox"], [data-radix-popper-content-wrapper]';

/** The modal boxes open, the topmost last. */
const open: HTMLElement[] = [];

function reachable(box: HTMLElement): HTMLElement[] {
  return [...box.querySelectorAll<HTMLElement>(REACHABLE)].filter(
    (element) =>
      element.tabIndex >= 0 &&
      !(element as HTMLButtonElement).disabled &&
      !(element instanceof HTMLInputElement && element.type === 'hidden') &&
      !element.closest('[hidden], [inert], [aria-hidden="true"]'),
  );
}

/** Focuses the first of `elements` that takes the focus (one not shown does not), else the box itself. */
function focusFirstOf(elements: HTMLElement[], box: HTMLElement) {
  for (const element of elements) {
    element.focus();
    if (document.activeElement === element) return;
  }
  if (!box.hasAttribute('tabindex')) box.setAttribute('tabindex', '-1');
  box.focus();
}

function onTab(event: KeyboardEvent) {
  if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey || event.defaultPrevented) return;
  // The topmost: of the boxes holding no other open one (a dialog drawn inside another is drawn
  // over it), the one opened last.
  const box = [...open].reverse().find((candidate) => !open.some((other) => other !== candidate && candidate.contains(other)));
  if (!box?.isConnected) return;
  const active = document.activeElement;
  if (active instanceof Element && active.closest(OVER_A_DIALOG) && !box.contains(active)) return;
  const elements = reachable(box);
  const inside = active instanceof Node && box.contains(active);
  const first = elements[0];
  const last = elements[elements.length - 1];
  let next: HTMLElement[] | null = null;
  if (!inside) next = event.shiftKey ? [...elements].reverse() : elements;
  else if (elements.length === 0) next = [];
  else if (!event.shiftKey && active === last) next = elements;
  else if (event.shiftKey && active === first) next = [...elements].reverse();
  if (next === null) return;
  event.preventDefault();
  focusFirstOf(next, box);
}

/**
 * Makes the box a modal dialog's for the focus while it is drawn (and `enabled`): the focus
 * goes to its first control once it is on the screen, unless the dialog put it inside already
 * (its field, `useInitialFocus`) or the author moved it meanwhile; Tab stays inside; closed, the
 * focus goes back as `useFocusReturn` gives it.
 */
export function useModalDialog(box: RefObject<HTMLElement | null>, enabled = true) {
  useFocusReturn(enabled);
  useEffect(() => {
    const element = box.current;
    if (!enabled || !element) return;
    const held = document.activeElement;
    open.push(element);
    if (open.length === 1) document.addEventListener('keydown', onTab, true);
    // After the dialog's own placing of the focus, which waits for the same paint.
    let later: ReturnType<typeof setTimeout> | undefined;
    const place = () => {
      const active = document.activeElement;
      if (!element.isConnected || element.contains(active)) return;
      if (active === held || focusIsLost() || element.parentElement?.contains(active)) focusFirstOf(reachable(element), element);
    };
    const stop = afterNextPaint(() => {
      later = setTimeout(place, 0);
    });
    return () => {
      stop();
      clearTimeout(later);
      const at = open.indexOf(element);
      if (at >= 0) open.splice(at, 1);
      if (open.length === 0) document.removeEventListener('keydown', onTab, true);
    };
  }, [box, enabled]);
}
