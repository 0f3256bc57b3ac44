// Find and replace in a card (in the Markdown view's text or the rich document), the match of
// Find in Project selected once the card shows it, and the caret put at the line a link named.
import type { Editor } from '@tiptap/core';
import { type MutableRefObject, useMemo } from 'react';
import type { CardEditorProps } from './cardEditorTypes';
import { documentFindTarget, documentText, type FindTarget, matchRange, replaceAllInText } from './find';
import { findMatchKey } from './findHighlight';
import { useBodyLineFocus, useFocusMatch } from './focusMatch';
import type { CardText } from './useCardText';

export function useCardFind(
  live: MutableRefObject<CardEditorProps>,
  editor: Editor | null,
  text: Pick<CardText, 'raw' | 'saves' | 'rawArea' | 'setRawText' | 'titleInput' | 'body'>,
): FindTarget {
  const props = live.current;
  const { card } = props;
  const { raw, saves, rawArea, setRawText, titleInput, body } = text;
  const findTarget = useMemo<FindTarget>(() => {
    if (raw) {
      return {
        text: () => saves.current().body,
        select: (start, length) => {
          const area = rawArea.current;
          area?.focus();
          area?.setSelectionRange(start, start + length);
        },
        replace: (start, length, replacement) => {
          const text = saves.current().body;
          setRawText(text.slice(0, start) + replacement + text.slice(start + length), true);
        },
        replaceAll: (query, replacement) => {
          const { text, count } = replaceAllInText(saves.current().body, query, replacement);
          if (count > 0) setRawText(text, true);
          return count;
        },
      };
    }
    return documentFindTarget(
      () => editor?.view ?? null,
      (range) => {
        if (!editor) return;
        editor.view.dispatch(editor.state.tr.setMeta(findMatchKey, range));
        if (range) (editor.view.domAtPos(range.from).node as HTMLElement | null)?.parentElement?.scrollIntoView({ block: 'center' });
      },
    );
  }, [raw, editor, saves, setRawText]);

  useFocusMatch(
    props.focusMatch,
    card.id,
    {
      titleText: () => titleInput.current?.value ?? '',
      selectTitle: (start, length) => {
        titleInput.current?.focus();
        titleInput.current?.setSelectionRange(start, start + length);
      },
      bodyText: () => (raw ? saves.current().body : editor ? documentText(editor.state.doc).text : null),
      selectBody: (start, length) => {
        if (raw) return findTarget.select(start, length);
        if (editor) editor.chain().focus().setTextSelection(matchRange(documentText(editor.state.doc), start, length)).scrollIntoView().run();
      },
    },
    body !== null && (raw || !!editor),
    props.onFocusHandled,
  );
  useBodyLineFocus(
    props.bodyLineFocus,
    card.id,
    body === null ? null : saves.current().body,
    {
      markdown: () => (raw ? saves.current().body : null),
      documentText: () => (editor ? documentText(editor.state.doc).text : null),
      placeCaret: ({ start, length, end }) => {
        if (raw) return findTarget.select(end ? start + length : start, 0);
        if (!editor) return;
        const index = documentText(editor.state.doc);
        if (index.runs.length === 0) return void editor.chain().focus('start').scrollIntoView().run();
        const { from, to } = matchRange(index, start, Math.max(1, length));
        editor.chain().focus().setTextSelection(end ? to : from).scrollIntoView().run();
      },
    },
    body !== null && (raw || !!editor),
    props.onBodyLineHandled,
  );
  return findTarget;
}
