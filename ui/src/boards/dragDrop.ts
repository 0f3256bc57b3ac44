// Card drag data between views and windows, the insert position of a drop in a column and the
// announcements that tell other windows and views what a drop did.
import type { DragEvent } from 'react';
import { emit, inHost } from '../native/bridge';
import { dragAction } from '../kit/dragActions';

export const CARD_TYPE = 'application/x-norvi-card';
export const FROM_TYPE_PREFIX = 'application/x-norvi-from-';
export const TAB_TEAR_TYPE = 'application/x-norvi-tab-tear';
export const DROP_ACCEPTED_EVENT = 'norvi-card-drop-accepted';
export const CARD_LEFT_EVENT = 'norvi-card-left-board';

export interface CardPayload {
  card: string;
  fromBoard: string;
}

export function parseCardPayload(text: string | null | undefined): CardPayload | null {
  if (!text) return null;
  try {
    const value = JSON.parse(text) as unknown;
    if (typeof value !== 'object' || value === null) return null;
    const { card, fromBoard } = value as Record<string, unknown>;
    return typeof card === 'string' && typeof fromBoard === 'string' ? { card, fromBoard } : null;
  } catch {
    return null;
  }
}

/** Reads the card type first, then the plain-text fallback. */
export function readCardPayload(data: Pick<DataTransfer, 'getData'>): CardPayload | null {
  return parseCardPayload(data.getData(CARD_TYPE)) ?? parseCardPayload(data.getData('text/plain'));
}

export function writeCardPayload(data: Pick<DataTransfer, 'setData'>, payload: CardPayload): void {
  const text = JSON.stringify(payload);
  data.setData(CARD_TYPE, text);
  data.setData('text/plain', text);
}

/** The source board a drag names in its types, before its data can be read. */
export function sourceBoardOfTypes(types: readonly string[]): string | null {
  const type = types.find((t) => t.toLowerCase().startsWith(FROM_TYPE_PREFIX) && t.length > FROM_TYPE_PREFIX.length);
  return type ? type.slice(FROM_TYPE_PREFIX.length) : null;
}

/**
 * Whether a board as a whole (its workspace tab or body) takes a drag: only a card that names a
 * source board other than the target, which card tabs do and tiles and rows do not.
 */
export function cardDropAllowed(types: readonly string[], targetBoard: string): boolean {
  if (!types.includes(CARD_TYPE)) return false;
  const source = sourceBoardOfTypes(types);
  return source !== null && source.toLowerCase() !== targetBoard.toLowerCase();
}

/**
 * The drag-over and drop handlers of a board as a whole: a card from another board is announced
 * as taken and handed on; a drop without a payload, or from the board itself, is left alone.
 */
export function boardDropHandlers(targetBoard: string, onDrop: (payload: CardPayload) => void) {
  return {
    ...dragAction('card-to-board'),
    onDragOver: (e: DragEvent) => {
      if (!cardDropAllowed(Array.from(e.dataTransfer.types), targetBoard)) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'move';
    },
    onDrop: (e: DragEvent) => {
      if (!cardDropAllowed(Array.from(e.dataTransfer.types), targetBoard)) return;
      e.preventDefault();
      const payload = readCardPayload(e.dataTransfer);
      if (!payload || payload.fromBoard === targetBoard) return;
      announceDropAccepted();
      onDrop(payload);
    },
  };
}

/**
 * The index a dropped card takes in a column: the first card whose middle lies below the
 * pointer, less one when the dragged card stands in front of it, clamped to the column.
 */
export function insertIndex(middles: readonly number[], pointerY: number, cardIds: readonly string[], dragged: string): number {
  const raw = rawInsertIndex(middles, pointerY);
  const own = cardIds.indexOf(dragged);
  const index = own >= 0 && own < raw ? raw - 1 : raw;
  const others = cardIds.filter((id) => id !== dragged).length;
  return Math.min(Math.max(index, 0), others);
}

export function rawInsertIndex(middles: readonly number[], pointerY: number): number {
  const at = middles.findIndex((middle) => middle > pointerY);
  return at < 0 ? middles.length : at;
}

/** The vertical middles of the card elements inside a drop target, each card once. */
export function cardMiddles(target: Element): { ids: string[]; middles: number[] } {
  const elements = target.matches('[data-card-id]') ? [target] : Array.from(target.querySelectorAll('[data-card-id]'));
  const seen = new Set<string>();
  const ids: string[] = [];
  const middles: number[] = [];
  for (const element of elements) {
    const id = element.getAttribute('data-card-id')!;
    if (seen.has(id)) continue;
    seen.add(id);
    const box = element.getBoundingClientRect();
    ids.push(id);
    middles.push(box.top + box.height / 2);
  }
  return { ids, middles };
}

let dropAccepted = false;
export const dropWasAccepted = () => dropAccepted;
export const clearDropAccepted = () => {
  dropAccepted = false;
};

/** Marks the drop as taken here and tells every window, so that a dragged tab is not torn off. */
export function announceDropAccepted(): void {
  dropAccepted = true;
  if (inHost()) emit(DROP_ACCEPTED_EVENT, {}).catch(() => {});
  else window.dispatchEvent(new Event(DROP_ACCEPTED_EVENT));
}

/** Tells this window's views (and, in the desktop shell, every window) that a card left a board. */
export function announceCardLeftBoard(board: string, card: string): void {
  window.dispatchEvent(new CustomEvent(CARD_LEFT_EVENT, { detail: { board, card } }));
  if (inHost()) emit('card-left-board', { board, card }).catch(() => {});
}
