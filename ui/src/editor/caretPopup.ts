// The place of a small panel opened at the caret (the link and comment pickers): below the
// anchor, above it when there is more room there and the panel does not fit below, and always
// inside the window with an 8 pixel margin.
import { type RefObject, useEffect, useLayoutEffect } from 'react';
import type { Editor } from '@tiptap/core';

export interface AnchorRect {
  top: number;
  left: number;
  bottom: number;
}

export function placeCaretPopup(
  anchor: AnchorRect,
  panel: { width: number; height: number },
  viewport: { width: number; height: number },
): { top: number; left: number } {
  const below = anchor.bottom + 4;
  const roomBelow = viewport.height - 8 - below;
  const roomAbove = anchor.top - 8;
  let top = panel.height > roomBelow && roomAbove > roomBelow ? anchor.top - panel.height - 4 : below;
  let left = anchor.left;
  left = Math.min(Math.max(left, 8), Math.max(8, viewport.width - panel.width - 8));
  top = Math.min(Math.max(top, 8), Math.max(8, viewport.height - panel.height - 8));
  return { top, left };
}

/** The screen place of a text area's character offset, measured on a hidden copy of its text. */
export function textAreaOffsetRect(area: HTMLTextAreaElement, offset: number): AnchorRect {
  const style = window.getComputedStyle(area);
  const mirror = document.createElement('div');
  for (const property of ['font', 'letterSpacing', 'lineHeight', 'padding', 'border', 'boxSizing', 'width', 'wordWrap', 'tabSize'] as const) {
    mirror.style[property] = style[property];
  }
  mirror.style.position = 'absolute';
  mirror.style.visibility = 'hidden';
  mirror.style.whiteSpace = 'pre-wrap';
  mirror.style.top = '0';
  mirror.style.left = '-9999px';
  mirror.textContent = area.value.slice(0, offset);
  const marker = document.createElement('span');
  marker.textContent = '\u200b';
  mirror.appendChild(marker);
  document.body.appendChild(mirror);
  const box = area.getBoundingClientRect();
  const top = box.top + marker.offsetTop - area.scrollTop;
  const left = box.left + marker.offsetLeft - area.scrollLeft;
  const height = marker.offsetHeight || parseFloat(style.lineHeight) || 16;
  mirror.remove();
  return { top, left, bottom: top + height };
}

/** Keeps a floating panel at its anchor as it changes size and the window scrolls or resizes. */
export function useCaretPopupPlace(panel: RefObject<HTMLElement | null>, anchor: AnchorRect | null, deps: unknown[]) {
  useLayoutEffect(() => {
    const element = panel.current;
    if (!element || !anchor) return;
    const place = () => {
      const box = element.getBoundingClientRect();
      const at = placeCaretPopup(anchor, { width: box.width, height: box.height }, { width: window.innerWidth, height: window.innerHeight });
      element.style.top = `${at.top}px`;
      element.style.left = `${at.left}px`;
      element.style.visibility = 'visible';
    };
    place();
    window.addEventListener('resize', place);
    window.addEventListener('scroll', place, true);
    return () => {
      window.removeEventListener('resize', place);
      window.removeEventListener('scroll', place, true);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [panel, anchor, ...deps]);
}

export const popupSurface = 'fixed z-50 rounded-md border border-line bg-raised text-ink shadow-lg';

/** Calls `check` after every edit of the editor (`typed` true) and every caret move while it has the focus. */
export function useCaretFollow(editor: Editor | null, check: (typed: boolean) => void) {
  useEffect(() => {
    if (!editor) return;
    const onUpdate = () => check(true);
    const onSelection = () => editor.isFocused && check(false);
    editor.on('update', onUpdate);
    editor.on('selectionUpdate', onSelection);
    return () => {
      editor.off('update', onUpdate);
      editor.off('selectionUpdate', onSelection);
    };
  }, [editor, check]);
}

/** What a key does to a list picker at the caret. */
export type PickerKeyAction = { kind: 'close' } | { kind: 'move'; highlight: number } | { kind: 'pick'; index: number } | null;

/**
 * The list pickers' keys: Escape closes; the arrows move the highlight one step, stopping at the
 * ends (with an empty list only when `arrowsWhenEmpty`); Enter and Tab pick the highlighted option
 * of a list that has one. Other keys, and arrows with a modifier, are left to the editor.
 */
export function pickerKeyAction(
  event: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey'>,
  highlight: number,
  count: number,
  arrowsWhenEmpty: boolean,
): PickerKeyAction {
  if (event.key === 'Escape') return { kind: 'close' };
  if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !event.altKey && !event.ctrlKey && !event.metaKey) {
    if (count === 0 && !arrowsWhenEmpty) return null;
    const step = event.key === 'ArrowDown' ? 1 : -1;
    return { kind: 'move', highlight: Math.min(Math.max(highlight + step, 0), Math.max(count - 1, 0)) };
  }
  if ((event.key === 'Enter' || event.key === 'Tab') && count > 0) return { kind: 'pick', index: Math.min(highlight, count - 1) };
  return null;
}
