// The card-link picker: it opens as the author types "[[" (or edits a link through its menu),
// offers the matching cards, a web address or a new card, and puts the chosen link in place of
// the brackets and the query, in the rich editor or in the Markdown view.
import { type RefObject, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { type Editor, getMarkRange } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import type { Backend } from '../native/backend';
import type { Board, Project } from '../native/types';
import { Button } from '../kit/Button';
import { usePressOutside } from '../kit/pressOutside';
import { WIKI_PREFIX } from './bodyFormat';
import { type AnchorRect, popupSurface, textAreaOffsetRect, useCaretFollow, useCaretPopupPlace } from './caretPopup';
import { openWikiQuery, type WikiOption, wikiLinkText, wikiOptions } from './wikiLinks';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';

export interface PickerState {
  query: string;
  label: string;
  highlight: number;
  anchor: AnchorRect;
  /** The document range of the link being edited, when the picker edits one. */
  editing: { from: number; to: number } | null;
}

export interface WikiPickerOptions {
  backend: Backend;
  editor: Editor | null;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  project: Project;
  cardId: string;
  board: Board | null | undefined;
  /** The Markdown view's text as last set (the text area may still show the one before). */
  rawText: () => string;
  setRawText: (text: string) => void;
  onError: (message: string | null) => void;
}


/** The text and caret of the rich editor's current block before the caret. */
function richBefore(editor: Editor) {
  const { $from } = editor.state.selection;
  if (!$from.parent.isTextblock) return null;
  return { before: $from.parent.textBetween(0, $from.parentOffset, '\n', '\n'), blockStart: $from.start(), caret: $from.pos };
}

/** The card a link's title names exactly. */
export const cardTitled = (project: Project, title: string) => project.cards.find((card) => card.title.trim() === title.trim());

/** The board a new card of the picker goes to: the editor's board, else the project's first; with its first column. */
export function creationPlace(project: Project, board: Board | null | undefined): { board: string; column: string } | null {
  const target = board ?? project.boards[0];
  const column = target?.columns?.[0];
  return target && column ? { board: target.id, column: column.id } : null;
}

/** Puts `text` linked to `href` over a range of the rich editor, keeping the marks there, and the caret after it. */
export function placeLink(editor: Editor, range: { from: number; to: number }, text: string, href: string) {
  const { state } = editor;
  const linkType = state.schema.marks.link;
  const marks = state.doc
    .resolve(range.from)
    .marks()
    .filter((mark) => mark.type !== linkType);
  const tr = state.tr.replaceWith(range.from, range.to, state.schema.text(text, [...marks, linkType.create({ href })]));
  tr.setSelection(TextSelection.create(tr.doc, range.from + text.length));
  tr.removeStoredMark(linkType);
  editor.view.dispatch(tr);
  editor.commands.focus();
}

export function useWikiPicker(options: WikiPickerOptions) {
  const live = useRef(options);
  live.current = options;
  const [state, setState] = useState<PickerState | null>(null);
  const stateRef = useRef(state);
  stateRef.current = state;
  // Escape keeps the typed text; the picker stays closed until the open "[[" is gone.
  const dismissed = useRef(false);
  // Set while a text put into the Markdown view waits for its caret to be placed.
  const placing = useRef(false);

  const shown = useMemo(
    () => (state ? wikiOptions(options.project.cards, options.cardId, state.query) : []),
    [state, options.project.cards, options.cardId],
  );
  const shownRef = useRef(shown);
  shownRef.current = shown;

  const follow = useCallback((query: string | null, anchor: () => AnchorRect) => {
    if (query === null) {
      dismissed.current = false;
      if (stateRef.current && !stateRef.current.editing) setState(null);
      return;
    }
    if (dismissed.current || stateRef.current?.editing) return;
    setState((current) =>
      current && current.query === query ? current : { query, label: current?.label ?? '', highlight: 0, anchor: anchor(), editing: null },
    );
  }, []);

  /** Looks for an open query before the rich editor's caret. */
  const followEditor = useCallback(() => {
    const editor = live.current.editor;
    if (!editor || editor.isDestroyed) return;
    const at = richBefore(editor);
    const open = at && editor.state.selection.empty ? openWikiQuery(at.before) : null;
    follow(open?.query ?? null, () => {
      const coords = editor.view.coordsAtPos(Math.max(1, at!.blockStart + open!.start));
      return { top: coords.top, left: coords.left, bottom: coords.bottom };
    });
  }, [follow]);

  /** Looks for an open query before the Markdown view's caret (after the author's own edit, when `edited`). */
  const followRaw = useCallback((edited = false) => {
    if (edited) placing.current = false;
    const area = live.current.rawArea.current;
    if (!area || placing.current) return;
    const open = area.selectionStart === area.selectionEnd ? openWikiQuery(live.current.rawText().slice(0, area.selectionStart)) : null;
    follow(open?.query ?? null, () => textAreaOffsetRect(area, open!.start));
  }, [follow]);

  useCaretFollow(options.editor, followEditor);

  const close = useCallback((refocus: boolean) => {
    setState(null);
    if (!refocus) return;
    const { raw, rawArea, editor: current } = live.current;
    if (raw) rawArea.current?.focus();
    else current?.commands.focus();
  }, []);

  /** Puts the link in place: over the edited link, else over "[[" and the query before the caret. */
  const insert = useCallback(
    (title: string | null, address: string | null, label: string | null) => {
      const picker = stateRef.current;
      const { raw, rawArea, editor: current } = live.current;
      const text = label ?? title ?? address ?? '';
      if (raw) {
        const area = rawArea.current;
        if (!area) return;
        const caret = area.selectionStart;
        const value = live.current.rawText();
        const open = openWikiQuery(value.slice(0, caret));
        if (!open) return;
        const link = title !== null ? wikiLinkText(title, label) : `[${text}](${address})`;
        live.current.setRawText(value.slice(0, open.start) + link + value.slice(caret));
        const after = open.start + link.length;
        placing.current = true;
        requestAnimationFrame(() => {
          area.focus();
          area.setSelectionRange(after, after);
          placing.current = false;
        });
        return;
      }
      if (!current) return;
      const href = title !== null ? `${WIKI_PREFIX}${encodeURIComponent(title)}` : (address ?? '');
      if (picker?.editing) return placeLink(current, picker.editing, text, href);
      const at = richBefore(current);
      const open = at ? openWikiQuery(at.before) : null;
      if (!at || !open) return;
      placeLink(current, { from: at.blockStart + open.start, to: at.caret }, text, href);
    },
    [],
  );

  const pick = useCallback(
    async (option: WikiOption) => {
      const picker = stateRef.current;
      if (!picker) return;
      const label = picker.label.trim() || null;
      if (option.kind === 'card') insert(option.card.title, null, label);
      else if (option.kind === 'url') insert(null, option.address, label);
      else {
        const { project, board, backend } = live.current;
        const place = creationPlace(project, board);
        if (!place) return;
        try {
          live.current.onError(null);
          setWorkspace(await backend.createCard(place.board, place.column, option.title));
        } catch (failure) {
          live.current.onError(messageOf(failure));
          return;
        }
        insert(option.title, null, label);
      }
      dismissed.current = false;
      close(true);
    },
    [insert, close],
  );

  /** The picker's keys, taken before the editor sees them; answers whether the key was taken. */
  const handleKey = useCallback(
    (event: KeyboardEvent | React.KeyboardEvent): boolean => {
      const picker = stateRef.current;
      if (!picker) return false;
      if (event.key === 'Escape') {
        dismissed.current = !picker.editing;
        close(true);
        return true;
      }
      const count = shownRef.current.length;
      if ((event.key === 'ArrowDown' || event.key === 'ArrowUp') && !event.altKey && !event.ctrlKey && !event.metaKey) {
        const step = event.key === 'ArrowDown' ? 1 : -1;
        setState({ ...picker, highlight: Math.min(Math.max(picker.highlight + step, 0), Math.max(count - 1, 0)) });
        return true;
      }
      if ((event.key === 'Enter' || event.key === 'Tab') && count > 0) {
        void pick(shownRef.current[Math.min(picker.highlight, count - 1)]);
        return true;
      }
      return false;
    },
    [close, pick],
  );

  /** "Insert card link": "[[" at the caret (over the selection in the Markdown view), then the picker. */
  const insertCardLink = useCallback(() => {
    dismissed.current = false;
    const { raw, rawArea, editor: current } = live.current;
    if (raw) {
      const area = rawArea.current;
      if (!area) return;
      const { selectionStart: start, selectionEnd: end } = area;
      const value = live.current.rawText();
      live.current.setRawText(value.slice(0, start) + '[[' + value.slice(end));
      placing.current = true;
      requestAnimationFrame(() => {
        area.focus();
        area.setSelectionRange(start + 2, start + 2);
        placing.current = false;
        followRaw();
      });
      return;
    }
    current?.chain().focus().insertContent('[[').run();
  }, [followRaw]);

  /** Opens the picker on the link at a document position, to change its target or text. */
  const editLink = useCallback((position: number, title: string, text: string, anchor: AnchorRect) => {
    const current = live.current.editor;
    if (!current) return;
    const range = getMarkRange(current.state.doc.resolve(position), current.state.schema.marks.link);
    if (!range) return;
    setState({ query: title, label: text !== title ? text : '', highlight: 0, anchor, editing: range });
  }, []);

  return {
    state,
    options: shown,
    setQuery: (query: string) => setState((current) => current && { ...current, query, highlight: 0 }),
    setLabel: (label: string) => setState((current) => current && { ...current, label }),
    setHighlight: (highlight: number) => setState((current) => current && { ...current, highlight }),
    pick,
    cancel: () => {
      dismissed.current = !stateRef.current?.editing;
      close(true);
    },
    handleKey,
    followRaw,
    insertCardLink,
    editLink,
  };
}

export type WikiPicker = ReturnType<typeof useWikiPicker>;

export function WikiLinkPicker({ picker }: { picker: WikiPicker }) {
  const { state, options } = picker;
  const panel = useRef<HTMLDivElement | null>(null);
  const list = useRef<HTMLUListElement | null>(null);
  useCaretPopupPlace(panel, state?.anchor ?? null, [state?.query, state?.label, options.length]);
  useEffect(() => {
    list.current?.querySelector('[aria-selected="true"]')?.scrollIntoView({ block: 'nearest' });
  }, [state?.highlight]);
  if (!state) return null;
  const onKeyDown = (event: React.KeyboardEvent) => {
    if (picker.handleKey(event)) event.preventDefault();
  };
  return createPortal(
    <div
      ref={panel}
      role="dialog"
      aria-label="Wiki-link picker"
      className={`${popupSurface} flex w-[20rem] max-w-[calc(100vw-1rem)] flex-col gap-2 p-2 text-[13px]`}
      style={{ top: 0, left: 0, visibility: 'hidden' }}
      onMouseDown={(event) => {
        // The editor keeps the caret unless a box of the picker is clicked.
        if (!(event.target as HTMLElement).closest('input, button')) event.preventDefault();
      }}
    >
      <div className="flex gap-2">
        <label className="flex min-w-0 flex-1 flex-col gap-0.5 text-[11px] text-ink-muted">
          Card or URL
          <input
            value={state.query}
            autoFocus={state.editing !== null}
            spellCheck={false}
            onChange={(event) => picker.setQuery(event.target.value)}
            onKeyDown={onKeyDown}
            className="rounded border border-line bg-panel px-1.5 py-1 text-[13px] text-ink outline-none focus:border-accent"
          />
        </label>
        <label className="flex w-28 flex-col gap-0.5 text-[11px] text-ink-muted">
          Display label
          <input
            value={state.label}
            placeholder="Optional"
            spellCheck={false}
            onChange={(event) => picker.setLabel(event.target.value)}
            onKeyDown={onKeyDown}
            className="rounded border border-line bg-panel px-1.5 py-1 text-[13px] text-ink outline-none placeholder:text-ink-faint focus:border-accent"
          />
        </label>
      </div>
      <ul ref={list} role="listbox" aria-label="Matching cards" className="max-h-[12rem] overflow-y-auto">
        {options.map((option, at) => (
          <li
            key={option.kind === 'card' ? option.card.id : option.kind}
            role="option"
            aria-selected={at === state.highlight}
            className={`cursor-default rounded px-2 py-1 ${at === state.highlight ? 'bg-hover text-ink' : 'text-ink'}`}
            onMouseEnter={() => picker.setHighlight(at)}
            onMouseDown={(event) => event.preventDefault()}
            onClick={() => void picker.pick(option)}
          >
            {option.kind === 'card' ? (
              <>
                <span className="block truncate">{option.card.title || 'Untitled'}</span>
                {option.preview && <span className="block truncate text-[11px] text-ink-faint">{option.preview}</span>}
              </>
            ) : option.kind === 'url' ? (
              <span className="block truncate">{option.address}</span>
            ) : (
              <span className="block truncate">Create “{option.title}”</span>
            )}
          </li>
        ))}
      </ul>
      <div className="flex justify-end">
        <Button type="button" variant="ghost" size="sm" onClick={picker.cancel}>
          Cancel
        </Button>
      </div>
    </div>,
    document.body,
  );
}

export interface LinkMenuState {
  title: string;
  label: string;
  position: number;
  anchor: AnchorRect;
}

/** The menu of a clicked card link: open the card it names, or edit the link. */
export function WikiLinkMenu({
  menu,
  canOpen,
  onOpen,
  onEdit,
  onClose,
}: {
  menu: LinkMenuState;
  canOpen: boolean;
  onOpen: () => void;
  onEdit: () => void;
  onClose: () => void;
}) {
  const panel = useRef<HTMLDivElement | null>(null);
  useCaretPopupPlace(panel, menu.anchor, []);
  usePressOutside(panel, onClose);
  useEffect(() => {
    const key = (event: KeyboardEvent) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      onClose();
    };
    document.addEventListener('keydown', key, true);
    return () => document.removeEventListener('keydown', key, true);
  }, [onClose]);
  const row =
    'block w-full rounded-sm px-2 py-1.5 text-left outline-none hover:bg-hover focus-visible:bg-hover disabled:pointer-events-none disabled:opacity-40';
  return createPortal(
    <div ref={panel} role="menu" aria-label="Wiki-link" className={`${popupSurface} min-w-32 p-1 text-sm`} style={{ top: 0, left: 0, visibility: 'hidden' }}>
      <button type="button" role="menuitem" className={row} disabled={!canOpen} onClick={onOpen}>
        Open
      </button>
      <button type="button" role="menuitem" className={row} onClick={onEdit}>
        Edit
      </button>
    </div>,
    document.body,
  );
}
