// What a page saves before its window closes, the program ends or another project opens in the
// window: the host asks each page ("norvi-flush-drafts"), the fields holding typed text commit it,
// then every open card editor sends what it holds, and the page answers ("norvi-drafts-flushed")
// so that the host need not wait out its bound. The title bar's Close button runs the same flush.
import { useEffect, useRef, useState } from 'react';
import { listen, shellOp, type Unlisten } from '../native/bridge';

/**
 * The fields that hold what the author typed until they are left or their form is submitted:
 * those that save as they are left (blur, Enter) and the bars and in-place forms that stay open
 * while the focus is elsewhere (only Cancel or Escape drops what they hold). Each registers its
 * commit with the flush (`useFlushCommit`, `useLeftText`), so that the window going saves what it
 * holds as leaving or submitting it would: once, and nothing when nothing was typed. A card's
 * title and fields are the card surface's own (its drafts). A search box or a modal dialog with
 * Cancel is none of these: what it holds goes unless it is submitted.
 */
export const LEFT_FIELDS = {
  commentNote: 'the References panel: the note of a comment being written or edited',
  captionBar: "the card editor's caption bar",
  linkBar: "the card editor's link bar",
  noteBar: "the card editor's footnote or reference bar",
  columnLineSection: 'the section name over a card in sequential reading',
  boardSection: "a section's name on a kanban board",
  newCardTitle: "the title of a kanban column's new card",
  listCell: "a text field's cell in the list view",
  timelineLabel: "a timeline period's label being renamed",
  conversationTitle: "a conversation's title being renamed",
  projectFieldLabel: "a field's label in Project Settings",
  spellingOverride: "a language override in the spelling settings",
} as const;
export type LeftField = keyof typeof LEFT_FIELDS;

/** The ways a page is asked to flush: the host's request (a window closed by the program, quitting, another project opened in the window) and the title bar's Close button. */
export const FLUSH_PATHS = ['hostRequest', 'closeButton'] as const;
export type FlushPath = (typeof FLUSH_PATHS)[number];

const fieldCommits = new Set<() => unknown>();
const flushes = new Set<() => Promise<void>>();

/** Registers a card editor's draft flush; answers the function that removes it. */
export function registerDraftFlush(flush: () => Promise<void>): () => void {
  flushes.add(flush);
  return () => {
    flushes.delete(flush);
  };
}

/**
 * Keeps a field's commit registered with the flush while the field is shown. `commit` is the
 * field's own save (what its blur, Enter or submit runs); it sends nothing when the field holds
 * nothing new, and nothing twice.
 */
export function useFlushCommit(_field: LeftField, commit: () => unknown): void {
  const latest = useRef(commit);
  latest.current = commit;
  useEffect(() => {
    const run = () => latest.current();
    fieldCommits.add(run);
    return () => {
      fieldCommits.delete(run);
    };
  }, []);
}

/**
 * The text of a field that saves as it is left. `stored` is what the project holds (a new stored
 * value replaces the text); `commit` sends the text when it differs from what was last committed
 * (a save answering false puts the text back as it was); `restore` (Escape) takes the last
 * committed text again. The flush commits it too.
 */
export function useLeftText(field: LeftField, stored: string, save: (text: string) => unknown) {
  const [value, setShown] = useState(stored);
  // What the field holds as typed, read by a commit that comes before the field is drawn again.
  const typed = useRef(stored);
  const setValue = (text: string) => {
    typed.current = text;
    setShown(text);
  };
  const committed = useRef(stored);
  useEffect(() => {
    committed.current = stored;
    typed.current = stored;
    setShown(stored);
  }, [stored]);
  const commit = async () => {
    const text = typed.current;
    if (text === committed.current) return;
    const previous = committed.current;
    committed.current = text;
    if ((await save(text)) === false && committed.current === text) {
      committed.current = previous;
      setValue(previous);
    }
  };
  useFlushCommit(field, commit);
  return {
    value,
    setValue,
    commit: () => void commit(),
    restore: () => setValue(committed.current),
  };
}

/**
 * Runs every registered flush; a failing one does not stop the others. The fields commit first: a
 * caption, link or note they hold is part of the card text the card editors then send.
 */
export async function flushAllDrafts(): Promise<void> {
  await Promise.allSettled([...fieldCommits].map(async (commit) => commit()));
  await Promise.allSettled([...flushes].map((flush) => flush()));
}

/** Answers the host's flush requests for this page. */
export function answerDraftFlushRequests(): Promise<Unlisten> {
  return listen('norvi-flush-drafts', () => {
    void flushAllDrafts().then(() =>
      shellOp('plugin:event|emit', { event: 'norvi-drafts-flushed', payload: null }).catch(() => {}),
    );
  });
}
