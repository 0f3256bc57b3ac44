// A chat link's line handed to the card window that shows the card: the window that followed the
// link leaves it in the pages' shared storage, the card window takes it (once, while it is fresh),
// reads the card's body and selects the words of that line in its editor.
import type { FocusMatch } from '../aids/projectFind';
import { locateBodyLine } from '../editor/cardLinks';
import { plainMarkdownLine } from '../editor/markdownLine';

export const BODY_LINE_KEY = 'norvi.cardBodyLine';
/** A request older than this is a leftover of an earlier link, not the one just followed. */
export const BODY_LINE_FRESH_MS = 30000;

export interface BodyLineRequest {
  card: string;
  line: number;
}

export function handOverBodyLine(request: BodyLineRequest, now = Date.now()): void {
  try {
    window.localStorage.setItem(BODY_LINE_KEY, JSON.stringify({ card: request.card, line: request.line, at: now }));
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

/**
 * The words of a body's line, as the editor shows them, to select: the nearest line there is
 * (its last for a number past the end), counted among the same words on the lines before it;
 * null for a line without words.
 */
export function bodyLineMatch(card: string, body: string, line: number): FocusMatch | null {
  const { nearest } = locateBodyLine(body, line);
  const lines = body.split('\n').map(plainMarkdownLine);
  const query = lines[nearest - 1] ?? '';
  if (!query) return null;
  const lower = query.toLocaleLowerCase();
  const before = lines.slice(0, nearest - 1).join('\n').toLocaleLowerCase();
  let occurrence = 0;
  for (let at = before.indexOf(lower); at >= 0; at = before.indexOf(lower, at + lower.length)) occurrence++;
  return { card, field: 'body', query, occurrence };
}
