// A card's text on its surface: the title and body shown, their saving as the author writes
// (drafts sent on quitting, an outside change read in again), the Markdown view with its own
// history, the split at the caret and the project's undo after a flush.
import type { Editor } from '@tiptap/core';
import { type MutableRefObject, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';
import { pageDisplayOf, splitAtCaret } from './BodyEditor';
import type { CardEditorProps, SplitMode } from './cardEditorTypes';
import { registerDraftFlush } from '../kit/draftFlushes';
import { type RawHistory, recordRaw, startRawHistory } from './rawHistory';
import { createSurfaceSaves, type SurfaceSaves } from './surfaceSaves';

export function useCardText(props: CardEditorProps, live: MutableRefObject<CardEditorProps>, editor: Editor | null) {
  const { backend, card } = props;
  const screenplay = card.formatting === 'screenplay';
  const [titleText, setTitleText] = useState(card.title);
  // In the continuous document the card comes with the body the document holds, so that the
  // page shows at once; the body read from the project follows when it differs.
  const givenBody = useRef(props.surface === 'continuous' && typeof card.body === 'string' ? card.body : null);
  const [body, setBody] = useState<string | null>(givenBody.current);
  const [bodyNonce, setBodyNonce] = useState(0);
  // Counts the field values replaced from outside: the editor draws the values it holds again.
  const [, setFieldsReplaced] = useState(0);
  const localTyping = useRef(false);
  const splitting = useRef(false);
  const [raw, setRaw] = useState(false);
  const [rawHistory, setRawHistory] = useState<RawHistory>(() => startRawHistory(''));
  const rawArea = useRef<HTMLTextAreaElement | null>(null);
  const titleInput = useRef<HTMLInputElement | null>(null);
  const rawSelection = useRef({ start: 0, end: 0 });
  const rawLive = useRef({ raw, rawHistory });
  rawLive.current = { raw, rawHistory };

  const saves = useMemo<SurfaceSaves>(
    () =>
      createSurfaceSaves({
        backend,
        card: { id: card.id, title: card.title, fields: card.fields ?? {} },
        onError: (message) => live.current.onError(message),
        onHistoryAvailabilityChange: (availability) => live.current.onHistoryAvailabilityChange?.(availability),
        onWorkspaceChange: setWorkspace,
        onShowTitle: (title) => setTitleText(title),
        onBodyReplaced: (text) => {
          setBody(text);
          setBodyNonce((n) => n + 1);
          // A new history of the raw view begins with a body replaced from outside.
          setRawHistory(startRawHistory(text));
        },
        onFieldsReplaced: () => setFieldsReplaced((n) => n + 1),
      }),
    // One save state per card: the surface is created anew for another card.
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [card.id],
  );

  // The body is requested once; the removal of the surface sends what is left.
  useEffect(() => {
    let current = true;
    saves.revive();
    saves.loadBody().then((text) => {
      if (!current) return;
      setBody(text ?? '');
      if (givenBody.current !== null && text !== null && text !== givenBody.current) setBodyNonce((n) => n + 1);
    });
    return () => {
      current = false;
      void saves.removal();
    };
  }, [saves]);

  // An outside change of the card's text (an undo, another window) is read in again.
  const summary = `${card.bodyExcerpt ?? ''}|${card.bodyWordCount ?? ''}`;
  const seenSummary = useRef(summary);
  useEffect(() => {
    saves.receiveCard({ id: card.id, title: card.title, fields: card.fields ?? {} });
    if (summary === seenSummary.current || body === null) return;
    seenSummary.current = summary;
    backend.loadCardBody(card.id).then(
      (text: string | null) => saves.receiveCard({ id: card.id, title: card.title, body: text ?? '' }),
      () => {},
    );
  }, [saves, backend, card, summary, body]);

  // Quitting or closing the window sends what is not saved yet.
  useEffect(() => registerDraftFlush(() => saves.draftFlush()), [saves]);

  const saveNow = useCallback(async () => {
    await saves.saveNow();
  }, [saves]);
  const draftFlush = useCallback(() => saves.draftFlush(), [saves]);

  /** The halves of the raw text at its caret (the remembered one when the text area has no focus). */
  const rawHalves = useCallback(() => {
    const text = saves.current().body;
    const area = rawArea.current;
    const offset = area && document.activeElement === area ? area.selectionStart : rawSelection.current.start;
    if (offset <= 0 || offset > text.length) return null;
    return { prefix: text.slice(0, offset), suffix: text.slice(offset) };
  }, [saves]);

  const setRawText = useCallback(
    (text: string, record: boolean) => {
      localTyping.current = true;
      saves.setRawText(text);
      if (record) setRawHistory((h) => recordRaw(h, text));
    },
    [saves],
  );


  const toggleMarkdownView = useCallback(async () => {
    try {
      if (!rawLive.current.raw) {
        await saves.setRaw(true);
        setRawHistory(startRawHistory(saves.current().body));
        setRaw(true);
      } else {
        await saves.setRaw(false);
        setBody(saves.current().body);
        setRaw(false);
      }
    } catch (failure) {
      live.current.onError(messageOf(failure));
    }
  }, [saves]);

  const split = useCallback(
    async (mode: SplitMode): Promise<string | null> => {
      if ((!editor && !rawLive.current.raw) || splitting.current) return null;
      splitting.current = true;
      try {
        await saves.draftFlush();
        const halves = rawLive.current.raw ? rawHalves() : editor ? splitAtCaret(editor, screenplay, pageDisplayOf(live.current.project)) : null;
        if (!halves) return null;
        const newCard = await live.current.onSplitCard(card.id, halves.prefix, halves.suffix, mode);
        if (newCard !== null) {
          localTyping.current = false;
          saves.receiveCard({ id: card.id, title: card.title, body: halves.prefix });
        }
        return newCard;
      } catch (failure) {
        live.current.onError(messageOf(failure));
        return null;
      } finally {
        splitting.current = false;
      }
    },
    [editor, saves, screenplay, card.id, card.title, rawHalves],
  );


  const projectUndo = useCallback(
    async (redo: boolean) => {
      try {
        await saves.draftFlush();
      } catch {
        // The failed draft is already shown; the project's step still runs.
      }
      localTyping.current = false;
      await live.current.onProjectUndo(redo);
    },
    [saves],
  );

  return {
    titleText,
    setTitleText,
    body,
    setBody,
    bodyNonce,
    localTyping,
    raw,
    rawHistory,
    setRawHistory,
    rawArea,
    titleInput,
    rawSelection,
    rawLive,
    saves,
    saveNow,
    draftFlush,
    rawHalves,
    setRawText,
    toggleMarkdownView,
    split,
    projectUndo,
  };
}

export type CardText = ReturnType<typeof useCardText>;
