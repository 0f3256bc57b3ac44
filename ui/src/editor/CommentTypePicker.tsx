// The comment type picker: typing "[" in a body offers the comment tags and a card link; a tag
// becomes "[tag:" with the caret after the colon, ready for the comment's words and the "]".
import { type RefObject, useCallback, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { WIKI_PREFIX } from './bodyFormat';
import { type AnchorRect, popupSurface, textAreaOffsetRect, useCaretFollow, useCaretPopupPlace } from './caretPopup';
import { commentTypeOptions, type CommentTypeOption, openCommentBracket } from './comments';

interface TypeState {
  query: string;
  highlight: number;
  anchor: AnchorRect;
}

export interface CommentTypePickerOptions {
  editor: Editor | null;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  rawText: () => string;
  setRawText: (text: string) => void;
  /** Whether typed comments are on. */
  enabled: () => boolean;
  /** The link option: the card-link insertion of the editor. */
  onLink: () => void;
}

/** The open bracket before the rich editor's caret, unless the caret is in a card link. */
function richBracket(editor: Editor) {
  const { $from, empty } = editor.state.selection;
  if (!empty || !$from.parent.isTextblock) return null;
  const inLink = $from.marks().some((mark) => mark.type.name === 'link' && String(mark.attrs.href ?? '').startsWith(WIKI_PREFIX));
  if (inLink) return null;
  const open = openCommentBracket($from.parent.textBetween(0, $from.parentOffset, '\n', '\n'));
  return open && { ...open, from: $from.start() + open.start, caret: $from.pos };
}

/** The open bracket before the Markdown view's caret, on its line. */
function rawBracket(area: HTMLTextAreaElement, text: string) {
  if (area.selectionStart !== area.selectionEnd) return null;
  const caret = area.selectionStart;
  const lineStart = text.lastIndexOf('\n', caret - 1) + 1;
  const open = openCommentBracket(text.slice(lineStart, caret));
  return open && { ...open, from: lineStart + open.start, caret };
}

export function useCommentTypePicker(options: CommentTypePickerOptions) {
  const live = useRef(options);
  live.current = options;
  const [state, setState] = useState<TypeState | null>(null);
  const stateRef = useRef(state);
  stateRef.current = state;
  const dismissed = useRef(false);
  const shown = state ? commentTypeOptions(state.query) : [];
  const shownRef = useRef(shown);
  shownRef.current = shown;

  /** After an edit (`typed`) or a caret move: open on a typed "[", follow the query, close outside it. */
  const follow = useCallback((open: { query: string } | null, typed: boolean, anchor: () => AnchorRect) => {
    if (!open || !live.current.enabled()) {
      dismissed.current = false;
      if (stateRef.current) setState(null);
      return;
    }
    if (dismissed.current || !typed) return;
    const current = stateRef.current;
    if (!current && open.query !== '') return;
    if (current?.query === open.query) return;
    setState({ query: open.query, highlight: 0, anchor: current?.anchor ?? anchor() });
  }, []);

  const { editor } = options;
  const followEditor = useCallback(
    (typed: boolean) => {
      if (!editor) return;
      const open = richBracket(editor);
      follow(open, typed, () => {
        const coords = editor.view.coordsAtPos(Math.max(1, open!.from));
        return { top: coords.top, left: coords.left, bottom: coords.bottom };
      });
    },
    [editor, follow],
  );
  useCaretFollow(editor, followEditor);

  const followRaw = useCallback(
    (typed: boolean) => {
      const area = live.current.rawArea.current;
      if (!area) return;
      const open = rawBracket(area, live.current.rawText());
      follow(open, typed, () => textAreaOffsetRect(area, open!.from));
    },
    [follow],
  );

  const pick = useCallback((option: CommentTypeOption) => {
    const { raw, rawArea, editor: current } = live.current;
    const text = option.kind === 'tag' ? `[${option.tag}:` : '';
    setState(null);
    if (raw) {
      const area = rawArea.current;
      const value = live.current.rawText();
      const open = area && rawBracket(area, value);
      if (!area || !open) return;
      live.current.setRawText(value.slice(0, open.from) + text + value.slice(open.caret));
      const after = open.from + text.length;
      requestAnimationFrame(() => {
        area.focus();
        area.setSelectionRange(after, after);
        if (option.kind === 'link') live.current.onLink();
      });
      return;
    }
    const open = current && richBracket(current);
    if (!current || !open) return;
    const tr = current.state.tr.insertText(text, open.from, open.caret);
    tr.setSelection(TextSelection.create(tr.doc, open.from + text.length));
    current.view.dispatch(tr);
    current.commands.focus();
    if (option.kind === 'link') live.current.onLink();
  }, []);

  /** The picker's keys; answers whether the key was taken. */
  const handleKey = useCallback(
    (event: KeyboardEvent): boolean => {
      const picker = stateRef.current;
      if (!picker) return false;
      const count = shownRef.current.length;
      if (event.key === 'Escape') {
        dismissed.current = true;
        setState(null);
        return true;
      }
      if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setState({ ...picker, highlight: Math.min(Math.max(picker.highlight + step, 0), Math.max(count - 1, 0)) });
        return true;
      }
      if ((event.key === 'Enter' || event.key === 'Tab') && count > 0) {
        pick(shownRef.current[Math.min(picker.highlight, count - 1)]);
        return true;
      }
      return false;
    },
    [pick],
  );

  return { state, options: shown, pick, handleKey, followRaw, setHighlight: (highlight: number) => setState((s) => s && { ...s, highlight }) };
}

export type CommentTypePicker = ReturnType<typeof useCommentTypePicker>;

export function CommentTypePickerPanel({ picker }: { picker: CommentTypePicker }) {
  const { state, options } = picker;
  const panel = useRef<HTMLDivElement | null>(null);
  useCaretPopupPlace(panel, state?.anchor ?? null, [state?.query, options.length]);
  if (!state) return null;
  return createPortal(
    <div
      ref={panel}
      role="dialog"
      aria-label="Comment type"
      className={`${popupSurface} w-[20rem] max-w-[calc(100vw-1rem)] p-1 text-[13px]`}
      style={{ top: 0, left: 0, visibility: 'hidden' }}
      onMouseDown={(event) => event.preventDefault()}
    >
      <p className="px-2 py-1 text-[11px] text-ink-muted">
        {options.length > 0 ? `[${state.query} — choose a comment type` : 'No matching types.'}
      </p>
      {options.length > 0 && (
        <ul role="listbox" aria-label="Comment types" className="max-h-[12rem] overflow-y-auto">
          {options.map((option, at) => (
            <li
              key={option.kind === 'tag' ? option.tag : 'link'}
              role="option"
              aria-selected={at === state.highlight}
              className={`cursor-default rounded px-2 py-1 ${at === state.highlight ? 'bg-hover text-ink' : 'text-ink'}`}
              onMouseEnter={() => picker.setHighlight(at)}
              onClick={() => picker.pick(option)}
            >
              {option.label}
            </li>
          ))}
        </ul>
      )}
    </div>,
    document.body,
  );
}
