// A match of Find in Project shown in the card it was found in: the editor selects the
// numbered occurrence of the query (compared without case) in the title or the body, once the
// card's text is there, and then reports the request handled. A line a link named is shown the
// same way: the caret is put at the start of that line's words.
import { useEffect, useRef } from 'react';
import { type FocusMatch, focusOffset } from '../aids/projectFind';
import type { BodyLineRequest } from './cardLinks';
import { locateBodyLine } from './cardLinks';
import { bodyLineWords } from './markdownLine';

export interface FocusTargets {
  /** The text the title box shows. */
  titleText: () => string;
  selectTitle: (start: number, length: number) => void;
  /** The body's text as the editor shows it (Markdown or the rich document's text); null while it loads. */
  bodyText: () => string | null;
  selectBody: (start: number, length: number) => void;
}

/** Waits this long at the most for the body's text to hold the match before giving up. */
const BODY_WAIT_MS = 2000;

/**
 * Runs `attempt` for a request meant for this card once the editor is ready, again every 50 ms
 * while it answers false (the editor may not hold the loaded body yet) until the wait is over,
 * and then reports the request handled. A request for another card is left alone.
 */
function useFocusRequest<T extends { card: string }>(
  request: T | null | undefined,
  cardId: string,
  ready: boolean,
  attempt: (wanted: T, last: boolean) => boolean,
  onHandled: (() => void) | undefined,
) {
  const wanted = request && request.card === cardId ? request : null;
  const live = useRef({ attempt, onHandled });
  live.current = { attempt, onHandled };
  useEffect(() => {
    if (!wanted || !ready) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const deadline = Date.now() + BODY_WAIT_MS;
    const tryOnce = () => {
      const last = Date.now() >= deadline;
      if (live.current.attempt(wanted, last) || last) return live.current.onHandled?.();
      timer = setTimeout(tryOnce, 50);
    };
    tryOnce();
    return () => {
      if (timer) clearTimeout(timer);
    };
  }, [wanted, ready]);
}

export function useFocusMatch(
  match: FocusMatch | null | undefined,
  cardId: string,
  targets: FocusTargets,
  ready: boolean,
  onHandled: (() => void) | undefined,
) {
  useFocusRequest(
    match,
    cardId,
    ready,
    (found) => {
      if (found.field === 'title') {
        const at = focusOffset(targets.titleText(), found.query, found.occurrence);
        if (at !== null) targets.selectTitle(at, found.query.length);
        return true;
      }
      if (found.field !== 'body') return true;
      const text = targets.bodyText();
      const at = text === null ? null : focusOffset(text, found.query, found.occurrence);
      if (at === null) return false;
      targets.selectBody(at, found.query.length);
      return true;
    },
    onHandled,
  );
}

export interface BodyLineTargets {
  /** The body as Markdown when the editor shows it so (its lines are the body's own); else null. */
  markdown: () => string | null;
  /** The drawn document's text; null while it loads. */
  documentText: () => string | null;
  /** Puts the caret at the start (or the end) of a stretch of the text the editor shows and scrolls it into view. */
  placeCaret: (place: BodyLinePlace) => void;
}

/** A stretch of the text an editor shows, and whether the caret goes at its end rather than its start. */
export interface BodyLinePlace {
  start: number;
  length: number;
  end: boolean;
}

/**
 * Where the caret goes for a body line in the text the editor shows: in Markdown the start of the
 * line itself; in the drawn document the start of the line's words (the end of the words above
 * an empty line); null while the document does not hold them yet.
 */
export function bodyLineCaret(targets: Pick<BodyLineTargets, 'markdown' | 'documentText'>, body: string, line: number): BodyLinePlace | null {
  const markdown = targets.markdown();
  if (markdown !== null) return { start: locateBodyLine(markdown, line).offset, length: 0, end: false };
  const text = targets.documentText();
  if (text === null) return null;
  const words = bodyLineWords(body, line);
  if (!words) return { start: 0, length: 0, end: false };
  const at = focusOffset(text, words.query, words.occurrence);
  return at === null ? null : { start: at, length: words.query.length, end: words.end };
}

/**
 * Shows the line a link named once the card's body is there: the caret at it (at the last line of
 * a body that has fewer, which is reported stale), scrolled into view.
 */
export function useBodyLineFocus(
  request: BodyLineRequest | null | undefined,
  cardId: string,
  body: string | null,
  targets: BodyLineTargets,
  ready: boolean,
  onHandled: ((stale: boolean) => void) | undefined,
) {
  const stale = useRef(false);
  useFocusRequest(
    request,
    cardId,
    ready,
    (asked, last) => {
      stale.current = locateBodyLine(body ?? '', asked.line).stale;
      const place = bodyLineCaret(targets, body ?? '', asked.line);
      // A body the document never came to hold: the caret stays at its start.
      if (place === null && !last) return false;
      targets.placeCaret(place ?? { start: 0, length: 0, end: false });
      return true;
    },
    onHandled && (() => onHandled(stale.current)),
  );
}
