// The session a card editor gives its host (what the menus, the palette and the shortcuts do to
// it), registered with the host's save functions on every drawing, and the editor's own keys.
import type { Editor } from '@tiptap/core';
import { type Dispatch, type MutableRefObject, type SetStateAction, useCallback, useEffect, useMemo } from 'react';
import { messageOf } from '../native/errors';
import { anythingBefore } from './BodyEditor';
import type { CardEditorProps, EditorSession } from './cardEditorTypes';
import { copySelection, cutSelection, pasteText, selectedText } from './clipboard';
import { type ContinuousSurface, richCaretAtEdge, sequenceMove, textAreaCaretAtEdge } from './continuousMode';
import type { FindMode } from './FindBar';
import { canRunFormatCommand, caretInTable, insertTable, runFormatCommand } from './formatCommands';
import { rawText, redoRaw, undoRaw } from './rawHistory';
import type { useCardComments } from './useCardComments';
import type { useCardFiles } from './useCardFiles';
import type { useCardLinks } from './useCardLinks';
import type { useCardNotes } from './useCardNotes';
import type { useCardSpelling } from './useCardSpelling';
import type { CardText } from './useCardText';
import type { GrammarActivity } from './useGrammarMarks';

/** A picker that may take a key press (the card link, comment type and expansion pickers). */
interface KeyPicker {
  state: unknown;
  handleKey: (event: KeyboardEvent) => boolean;
}

export interface CardSessionParts {
  live: MutableRefObject<CardEditorProps & { continuous?: ContinuousSurface }>;
  editor: Editor | null;
  text: CardText;
  comments: ReturnType<typeof useCardComments>;
  links: Pick<ReturnType<typeof useCardLinks>, 'selectionTitle' | 'createFromSelection'>;
  notes: Pick<ReturnType<typeof useCardNotes>, 'openNote'>;
  files: Pick<ReturnType<typeof useCardFiles>, 'chooseFilesRef' | 'setImageOpen'>;
  spelling: Pick<ReturnType<typeof useCardSpelling>, 'focusIssue'>;
  grammarActivity: MutableRefObject<GrammarActivity>;
  panels: MutableRefObject<{ appearsInOpen: boolean; appearsInAvailable: boolean; fieldsOpen: boolean }>;
  setFindMode: (mode: FindMode) => void;
  setCaptionOpen: (open: boolean) => void;
  setLinkBarOpen: (open: boolean) => void;
  setFieldsOpen: Dispatch<SetStateAction<boolean>>;
  setAppearsInOpen: Dispatch<SetStateAction<boolean>>;
  picker: KeyPicker;
  typePicker: KeyPicker;
  expansionPicker: KeyPicker;
}

export function useCardSession(parts: CardSessionParts): { session: EditorSession; onKeyDown: (event: KeyboardEvent) => boolean } {
  const { live, editor, text, comments, grammarActivity, panels, setFindMode, setCaptionOpen, setLinkBarOpen, setFieldsOpen, setAppearsInOpen } = parts;
  const { picker, typePicker, expansionPicker } = parts;
  const { selectionTitle, createFromSelection } = parts.links;
  const { openNote } = parts.notes;
  const { chooseFilesRef, setImageOpen } = parts.files;
  const spelling = parts.spelling;
  const { rawLive, setRawHistory, setRawText, toggleMarkdownView, localTyping, rawHalves, split, saves, rawArea, saveNow, draftFlush, projectUndo } = text;
  const session = useMemo<EditorSession>(
    () => ({
      canUndo: () => (rawLive.current.raw ? rawLive.current.rawHistory.index > 0 : !!editor?.can().undo()),
      canRedo: () =>
        rawLive.current.raw
          ? rawLive.current.rawHistory.index < rawLive.current.rawHistory.entries.length - 1
          : !!editor?.can().redo(),
      undo: () => {
        if (!rawLive.current.raw) return void editor?.chain().focus().undo().run();
        const h = undoRaw(rawLive.current.rawHistory);
        setRawHistory(h);
        setRawText(rawText(h), false);
      },
      redo: () => {
        if (!rawLive.current.raw) return void editor?.chain().focus().redo().run();
        const h = redoRaw(rawLive.current.rawHistory);
        setRawHistory(h);
        setRawText(rawText(h), false);
      },
      toggleMarkdownView: () => void toggleMarkdownView(),
      openFind: (mode: FindMode) => setFindMode(mode),
      openCaption: () => setCaptionOpen(true),
      openNote,
      preferLocalUndo: () => localTyping.current,
      preferProjectUndo: () => {
        localTyping.current = false;
      },
      selectAll: () => editor?.chain().focus().selectAll().run(),
      canFormat: () => !!editor && !rawLive.current.raw,
      screenplay: () => live.current.card.formatting === 'screenplay',
      runFormat: (id) => !!editor && !rawLive.current.raw && runFormatCommand(editor, id),
      canRunFormat: (id) => !!editor && !rawLive.current.raw && canRunFormatCommand(editor, id),
      canEditTable: () => !!editor && !rawLive.current.raw && caretInTable(editor),
      insertTable: (rows, columns) => void (editor && !rawLive.current.raw && insertTable(editor, rows, columns)),
      openInsertLink: () => {
        if (editor && !rawLive.current.raw) setLinkBarOpen(true);
      },
      insertFile: () => void chooseFilesRef.current('file'),
      insertImage: () => void chooseFilesRef.current('image'),
      canSplitCard: () =>
        rawLive.current.raw ? rawHalves() !== null : !!editor && anythingBefore(editor.state.doc, editor.state.selection.from),
      splitCard: split,
      canAddComment: comments.canAddComment,
      addComment: () => void comments.addComment(),
      canCreateFromSelection: () => selectionTitle() !== null,
      createFromSelection: (boardId) => void createFromSelection(boardId),
      fieldsOpen: () => panels.current.fieldsOpen,
      toggleFields: () => setFieldsOpen((open) => !open),
      associateImage: () => setImageOpen(true),
      appearsInOpen: () => panels.current.appearsInOpen,
      toggleAppearsIn: () => setAppearsInOpen((open) => !open),
      appearsInAvailable: () => panels.current.appearsInAvailable,
      selectedText: () => (editor ? selectedText(editor) : ''),
      cut: () => editor && void cutSelection(editor),
      copy: () => editor && void copySelection(editor),
      paste: () => editor && void pasteText(editor),
      grammarHighlightActivity: () => grammarActivity.current,
      spellingSnapshot: () => saves.current(),
      focusSpellingIssue: spelling.focusIssue,
      focusBody: (position) => {
        const area = rawArea.current;
        if (rawLive.current.raw && area) {
          area.focus({ preventScroll: true });
          const at = position === 'end' ? area.value.length : 0;
          area.setSelectionRange(at, at);
        } else if (editor && !editor.isDestroyed) editor.commands.focus(position, { scrollIntoView: false });
      },
      get distractionFree() {
        return live.current.distractionFree === true;
      },
      setDistractionFree: (on) => live.current.onDistractionFreeChange?.(on),
      toggleDistractionFree: () => live.current.onDistractionFreeChange?.(live.current.distractionFree !== true),
    }),
    [
      editor,
      split,
      rawHalves,
      setRawText,
      toggleMarkdownView,
      openNote,
      comments,
      selectionTitle,
      createFromSelection,
      grammarActivity,
      saves,
      spelling.focusIssue,
    ],
  );

  // The host's save functions, registered anew on every render.
  useEffect(() => {
    live.current.onRegisterSave?.(saveNow);
    live.current.onRegisterDraftFlush?.(draftFlush);
    live.current.onRegisterEditorSession?.(session);
  });
  useEffect(
    () => () => {
      live.current.onRegisterSave?.(null);
      live.current.onRegisterDraftFlush?.(null);
      live.current.onRegisterEditorSession?.(null);
    },
    [],
  );

  const onKeyDown = useCallback(
    (event: KeyboardEvent): boolean => {
      if (picker.handleKey(event)) {
        event.preventDefault();
        return true;
      }
      if (typePicker.handleKey(event)) {
        event.preventDefault();
        return true;
      }
      if (!picker.state && !typePicker.state && expansionPicker.handleKey(event)) {
        event.preventDefault();
        return true;
      }
      if (comments.handleKey(event)) return true;
      const surface = live.current.continuous;
      const move = surface
        ? sequenceMove(event, (direction) => (rawLive.current.raw ? textAreaCaretAtEdge(rawArea.current, direction) : !!editor && richCaretAtEdge(editor.state, direction)), surface)
        : null;
      if (move && surface) {
        event.preventDefault();
        surface.onSequenceNavigate(move.cardId, move.position);
        return true;
      }
      const mod = event.ctrlKey || event.metaKey;
      if (!mod) return false;
      if (event.code === 'KeyF' || event.code === 'KeyH') {
        event.preventDefault();
        setFindMode(event.code === 'KeyH' ? 'replace' : 'find');
        return true;
      }
      if (event.code === 'Period') {
        event.preventDefault();
        void session.splitCard(event.shiftKey ? 'stay' : 'switch');
        return true;
      }
      const key = event.key.toLowerCase();
      const redo = (key === 'z' && event.shiftKey) || key === 'y';
      if (key !== 'z' && key !== 'y') return false;
      const local = localTyping.current && (redo ? session.canRedo() : session.canUndo());
      if (local && rawLive.current.raw) {
        event.preventDefault();
        if (redo) session.redo();
        else session.undo();
        return true;
      }
      if (local) return false;
      event.preventDefault();
      void projectUndo(redo).catch((failure) => live.current.onError(messageOf(failure)));
      return true;
    },
    [session, projectUndo, comments, picker, typePicker, editor],
  );


  return { session, onKeyDown };
}
