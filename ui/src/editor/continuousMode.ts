// The card surface inside the continuous document: what the document hands it, and the rule by
// which the arrow keys leave the card for its neighbour in reading order.
import type { ReactNode } from 'react';
import type { EditorState } from '@tiptap/pm/state';

export type Direction = 'up' | 'down';

/** Whether a caret in raw Markdown text sits on its first line (up) or its last line (down). */
export function rawCaretAtEdge(text: string, start: number, end: number, direction: Direction): boolean {
  if (start !== end) return false;
  return direction === 'down' ? !text.slice(end).includes('\n') : !text.slice(0, start).includes('\n');
}

/**
 * Whether an arrow key moves to the neighbouring card: never with Shift, Ctrl or Meta; always
 * with Alt; otherwise only when the caret stands at the body's edge in that direction.
 */
export function arrowMovesCard(key: { altKey: boolean; shiftKey: boolean; ctrlKey: boolean; metaKey: boolean }, atEdge: () => boolean): boolean {
  if (key.shiftKey || key.ctrlKey || key.metaKey) return false;
  return key.altKey || atEdge();
}

export type BodyPosition = 'start' | 'end';

export interface ContinuousSurface {
  /** The column label or section path over the card (with its rename), or nothing. */
  columnLine: ReactNode;
  previousId: string | null;
  nextId: string | null;
  /** Moves to another card of the document with the caret at its start or end. */
  onSequenceNavigate: (cardId: string, position: BodyPosition) => void;
  /** A move is running: further moves wait. */
  navigating: boolean;
  /** Where the caret goes when the surface opens, or nothing when it does not take the focus. */
  autofocus: BodyPosition | null;
}

/**
 * Whether a collapsed caret of the rich editor stands at the end (down) or start (up) of its
 * text block, that block being the document's last (down) or first (up) text block.
 */
export function richCaretAtEdge(state: EditorState, direction: Direction): boolean {
  const { selection, doc } = state;
  if (!selection.empty) return false;
  const at = selection.$head;
  if (!at.parent.isTextblock) return false;
  if (at.parentOffset !== (direction === 'down' ? at.parent.content.size : 0)) return false;
  const block = at.before();
  let beyond = false;
  doc.descendants((node, position) => {
    if (beyond) return false;
    if (!node.isTextblock) return true;
    if (direction === 'down' ? position > block : position < block) beyond = true;
    return false;
  });
  return !beyond;
}

export interface ArrowKey {
  key: string;
  altKey: boolean;
  shiftKey: boolean;
  ctrlKey: boolean;
  metaKey: boolean;
}

/**
 * The card an arrow key moves to and where its caret goes: the next card for ArrowDown and the
 * previous one for ArrowUp, with Alt from anywhere, else from the body's edge; the caret at the
 * start of the card, except for a plain ArrowUp, which puts it at the end.
 */
export function sequenceMove(
  key: ArrowKey,
  atEdge: (direction: Direction) => boolean,
  surface: Pick<ContinuousSurface, 'previousId' | 'nextId' | 'navigating'>,
): { cardId: string; position: BodyPosition } | null {
  if ((key.key !== 'ArrowDown' && key.key !== 'ArrowUp') || surface.navigating) return null;
  const direction: Direction = key.key === 'ArrowDown' ? 'down' : 'up';
  const target = direction === 'down' ? surface.nextId : surface.previousId;
  if (!target || !arrowMovesCard(key, () => atEdge(direction))) return null;
  return { cardId: target, position: direction === 'up' && !key.altKey ? 'end' : 'start' };
}

/** The same edge of the raw Markdown text area. */
export function textAreaCaretAtEdge(area: HTMLTextAreaElement | null, direction: Direction): boolean {
  return !!area && rawCaretAtEdge(area.value, area.selectionStart, area.selectionEnd, direction);
}
