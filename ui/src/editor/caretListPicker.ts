// The list pickers that open at the caret while a body is typed (the comment types after "[",
// the text expansions after "/"): the open query before the caret in the rich editor or the
// Markdown view, the highlighted option, the keys, and putting a text in place of the query.
import { type RefObject, useCallback, useRef, useState } from 'react';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { type AnchorRect, pickerKeyAction, textAreaOffsetRect, useCaretFollow } from './caretPopup';

/** An open query and the range it covers: from where it starts to the caret. */
export interface OpenQuery {
  query: string;
  from: number;
  caret: number;
}

export interface CaretListPickerOptions<Option> {
  editor: Editor | null;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  rawText: () => string;
  setRawText: (text: string) => void;
  /** The open query before the rich editor's caret (document positions). */
  richQuery: (editor: Editor) => OpenQuery | null;
  /** The open query before the Markdown view's caret (text offsets). */
  rawQuery: (area: HTMLTextAreaElement, text: string) => OpenQuery | null;
  options: (query: string) => Option[];
  /** Whether an open query opens the picker, or changes the open one (`shown`), after an edit (`typed`) or a caret move. */
  opens: (query: OpenQuery, typed: boolean, shown: boolean) => boolean;
  /** Whether the arrows are the picker's while it lists nothing. */
  arrowsWhenEmpty: boolean;
  onPick: (option: Option) => void;
}

interface PickerState {
  query: string;
  highlight: number;
  anchor: AnchorRect;
}

export function useCaretListPicker<Option>(options: CaretListPickerOptions<Option>) {
  const live = useRef(options);
  live.current = options;
  const [state, setState] = useState<PickerState | null>(null);
  const stateRef = useRef(state);
  stateRef.current = state;
  // Escape keeps the typed text; the picker stays closed until the query before the caret ends.
  const dismissed = useRef(false);
  const shown = state ? options.options(state.query) : [];
  const shownRef = useRef(shown);
  shownRef.current = shown;
  // The highlight stays on the last option when the list shrinks beneath it.
  const highlight = state ? Math.min(state.highlight, Math.max(shown.length - 1, 0)) : 0;

  const follow = useCallback((open: OpenQuery | null, typed: boolean, anchor: () => AnchorRect) => {
    if (!open) {
      dismissed.current = false;
      if (stateRef.current) setState(null);
      return;
    }
    const current = stateRef.current;
    if (dismissed.current || !live.current.opens(open, typed, current !== null) || current?.query === open.query) return;
    // The first option is highlighted whenever the query changes.
    setState({ query: open.query, highlight: 0, anchor: current?.anchor ?? anchor() });
  }, []);

  const { editor } = options;
  const followEditor = useCallback(
    (typed: boolean) => {
      if (!editor || editor.isDestroyed) return;
      const open = live.current.richQuery(editor);
      follow(open, typed, () => {
        const coords = editor.view.coordsAtPos(Math.max(1, open!.from));
        return { top: coords.top, left: coords.left, bottom: coords.bottom };
      });
    },
    [editor, follow],
  );
  useCaretFollow(editor, followEditor);

  /** Looks for an open query before the Markdown view's caret (after an edit, when `typed`). */
  const followRaw = useCallback(
    (typed: boolean) => {
      const area = live.current.rawArea.current;
      if (!area) return;
      const open = live.current.rawQuery(area, live.current.rawText());
      follow(open, typed, () => textAreaOffsetRect(area, open!.from));
    },
    [follow],
  );

  /** Closes the picker and puts `text` in place of the open query, with the caret after it; then `after`. */
  const replaceQuery = useCallback((text: string, after?: () => void) => {
    const { raw, rawArea, editor: current } = live.current;
    dismissed.current = false;
    setState(null);
    if (raw) {
      const area = rawArea.current;
      const value = live.current.rawText();
      const open = area && live.current.rawQuery(area, value);
      if (!area || !open) return;
      live.current.setRawText(value.slice(0, open.from) + text + value.slice(open.caret));
      const caret = open.from + text.length;
      requestAnimationFrame(() => {
        area.focus();
        area.setSelectionRange(caret, caret);
        after?.();
      });
      return;
    }
    const open = current && live.current.richQuery(current);
    if (!current || !open) return;
    const tr = current.state.tr.insertText(text, open.from, open.caret);
    tr.setSelection(TextSelection.create(tr.doc, open.from + text.length));
    current.view.dispatch(tr);
    current.commands.focus();
    after?.();
  }, []);

  /** The picker's keys, taken before the editor sees them; answers whether the key was taken. */
  const handleKey = useCallback((event: KeyboardEvent): boolean => {
    const picker = stateRef.current;
    if (!picker) return false;
    const count = shownRef.current.length;
    const action = pickerKeyAction(event, Math.min(picker.highlight, Math.max(count - 1, 0)), count, live.current.arrowsWhenEmpty);
    if (action?.kind === 'close') {
      dismissed.current = true;
      setState(null);
    } else if (action?.kind === 'move') setState({ ...picker, highlight: action.highlight });
    else if (action?.kind === 'pick') live.current.onPick(shownRef.current[action.index]);
    return action !== null;
  }, []);

  return {
    state,
    options: shown,
    highlight,
    pick: (option: Option) => live.current.onPick(option),
    handleKey,
    followRaw,
    replaceQuery,
    setHighlight: (at: number) => setState((current) => current && { ...current, highlight: at }),
  };
}

/** The open query of a rich editor's empty selection, found by `find` in the text of its block before the caret. */
export function richBlockQuery(editor: Editor, find: (before: string) => { start: number; query: string } | null): OpenQuery | null {
  const { $from, empty } = editor.state.selection;
  if (!empty || !$from.parent.isTextblock) return null;
  const open = find($from.parent.textBetween(0, $from.parentOffset, '\n', '\n'));
  return open && { query: open.query, from: $from.start() + open.start, caret: $from.pos };
}
