// A match of Find in Project shown in the card it was found in: the editor selects the
// numbered occurrence of the query (compared without case) in the title or the body, once the
// card's text is there, and then reports the request handled.
import { useEffect, useRef } from 'react';
import { type FocusMatch, focusOffset } from '../aids/projectFind';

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

export function useFocusMatch(
  match: FocusMatch | null | undefined,
  cardId: string,
  targets: FocusTargets,
  ready: boolean,
  onHandled: (() => void) | undefined,
) {
  const live = useRef({ targets, onHandled });
  live.current = { targets, onHandled };
  const wanted = match && match.card === cardId ? match : null;
  useEffect(() => {
    if (!wanted || !ready) return;
    let timer: ReturnType<typeof setTimeout> | null = null;
    const deadline = Date.now() + BODY_WAIT_MS;
    const done = () => live.current.onHandled?.();
    const attempt = () => {
      const { targets: t } = live.current;
      if (wanted.field === 'title') {
        const at = focusOffset(t.titleText(), wanted.query, wanted.occurrence);
        if (at !== null) t.selectTitle(at, wanted.query.length);
        return done();
      }
      if (wanted.field !== 'body') return done();
      const text = t.bodyText();
      const at = text === null ? null : focusOffset(text, wanted.query, wanted.occurrence);
      if (at !== null) {
        t.selectBody(at, wanted.query.length);
        return done();
      }
      // The editor may not hold the loaded body yet.
      if (Date.now() < deadline) timer = setTimeout(attempt, 50);
      else done();
    };
    attempt();
    return () => {
      if (timer) clearTimeout(timer);
    };
  }, [wanted, ready]);
}
