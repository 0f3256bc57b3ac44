// A chat link's line handed to the card window that shows the card: the window that followed the
// link leaves the line in the pages' shared storage, the card window takes it (once, while it is
// fresh) and its editor, which holds the body as it is now, puts the caret at that line.
import type { BodyLineRequest } from '../editor/cardLinks';

export const BODY_LINE_KEY = 'norvi.cardBodyLine';
/** A request older than this is a leftover of an earlier link, not the one just followed. */
export const BODY_LINE_FRESH_MS = 30000;

/** Leaves the line for the card window; none takes back one left earlier. */
export function handOverBodyLine(request: BodyLineRequest | null, now = Date.now()): void {
  try {
    if (request) window.localStorage.setItem(BODY_LINE_KEY, JSON.stringify({ card: request.card, line: request.line, at: now }));
    else window.localStorage.removeItem(BODY_LINE_KEY);
  } catch {
    // Storage that cannot be written leaves the card opened at its start.
  }
}

/** The fresh request for this card, taken out of the storage; null when there is none. */
export function takeBodyLine(card: string, now = Date.now()): BodyLineRequest | null {
  try {
    const value: unknown = JSON.parse(window.localStorage.getItem(BODY_LINE_KEY) ?? 'null');
    if (!value || typeof value !== 'object') return null;
    const { card: asked, line, at } = value as Record<string, unknown>;
    if (asked !== card || typeof line !== 'number' || typeof at !== 'number' || !(now - at >= 0 && now - at < BODY_LINE_FRESH_MS)) return null;
    window.localStorage.removeItem(BODY_LINE_KEY);
    return { card, line };
  } catch {
    return null;
  }
}

/** What a card window says, quietly, when the line a link named is past the end of the card. */
export const STALE_LINE_NOTE = 'That line is no longer in this card; the caret is on its last line.';
