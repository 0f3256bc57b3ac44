// The card surface: one card's title and body, saved as the author writes. It is shown in a
// tab of a workspace and in a card window; the host hears of its saves, splits, links and
// errors through the callbacks.
import { useCallback, useContext, useEffect, useMemo, useRef, useState } from 'react';
import { HrefLinkContext } from './hrefLinks';
import type { Editor } from '@tiptap/core';
import {
  ArrowLeft,
  Bold,
  Captions,
  ChevronLeft,
  ChevronRight,
  FileCode2,
  Heading1,
  Highlighter,
  Italic,
  List,
  ListOrdered,
  PanelTop,
  Quote,
  Scissors,
  Type,
  X,
} from 'lucide-react';
import type { LucideIcon } from 'lucide-react';
import type { Backend } from '../native/backend';
import type { Board, Card, Project, WorkspaceState } from '../native/types';
import { IMAGE_EXTENSIONS, nextNoteId, parseCardNotes, readCardBody, SCREENPLAY_ELEMENTS, WIKI_PREFIX } from './bodyFormat';
import { chosenFile, type IncomingFile, storeAttachments } from './attachments';
import { type RawHistory, rawText, recordRaw, redoRaw, startRawHistory, undoRaw } from './rawHistory';
import { EditorContextMenu } from './EditorContextMenu';
import { CaptionBar } from './CaptionBar';
import { NoteBar, type NoteBarState } from './NoteBar';
import { addRawNote, editorNoteAt, type NoteKind, noteMarker, rawNoteAt, withAddedNote, withEditedNote, withNotes } from './cardNotes';
import { copySelection, cutSelection, pasteText, selectedText } from './clipboard';
import { FindBar, type FindMode } from './FindBar';
import { documentFindTarget, documentText, type FindTarget, matchRange, replaceAllInText } from './find';
import { findMatchKey } from './findHighlight';
import { BodyEditor, pageDisplayOf, splitAtCaret } from './BodyEditor';
import { createSurfaceSaves, type HistoryAvailability, type SurfaceSaves } from './surfaceSaves';
import { canRunFormatCommand, caretInTable, insertTable, runFormatCommand } from './formatCommands';
import { LinkBar } from './LinkBar';
import { registerDraftFlush } from './draftFlushes';
import { useCardComments } from './useCardComments';
import { noteDraft } from './commentsHub';
import { useCardMentions } from './mentionMarks';
import { AppearsInPanel } from './AppearsInPanel';
import { FieldsPanel } from './FieldsPanel';
import { fittingFieldKeys } from './fieldValues';
import { ImageDialog } from './ImageDialog';
import { asProjectRecord } from '../native/records';
import { isTrackable } from './mentions';
import { commentShortcutsOn, commentsHubState, selectMention } from './commentsHub';
import { CommentTypePickerPanel, useCommentTypePicker } from './CommentTypePicker';
import { titleFromSelection } from './wikiLinks';
import { chromeShown, useDistractionFree } from '../kit/distractionFree';
import { cardTitled, type LinkMenuState, placeLink, useWikiPicker, WikiLinkMenu, WikiLinkPicker } from './WikiLinkPicker';
import { useFocusMatch } from './focusMatch';
import type { FocusMatch } from '../aids/projectFind';
import { useCardSpelling } from './useCardSpelling';
import { useGrammarMarks, type GrammarActivity } from './useGrammarMarks';
import { useGrammarState } from '../grammar/grammarStore';
import { effectiveCategories, isStoryBoard } from '../grammar/categories';
import { TitleContextMenu, TitleSpellingLines, useTitleSpelling } from './TitleSpelling';
import { SpellingMenuItems } from './SpellingMenuItems';
import { ExpansionPickerPanel, useExpansionPicker } from './ExpansionPicker';
import { useWindowExpansions } from './textExpansions';
import { SynonymsDialog } from '../aids/SynonymsDialog';
import type { TextExpansion } from '../native/records';
import { ContextMenuDivider, ContextMenuRow } from '../kit/ContextMenu';
import { type ContinuousSurface, richCaretAtEdge, sequenceMove, textAreaCaretAtEdge } from './continuousMode';
import { messageOf } from '../native/errors';
import { setWorkspace } from '../workspace/workspaceStore';

export { warmBodyReader } from './bodyFormat';
export { bodyEditorWarmUps } from './BodyEditor';

export type SplitMode = 'switch' | 'stay';

export interface EditorSession {
  canUndo: () => boolean;
  canRedo: () => boolean;
  undo: () => void;
  redo: () => void;
  toggleMarkdownView: () => void;
  openFind: (mode: FindMode) => void;
  openCaption: () => void;
  /** Opens the note bar: a new footnote or reference, or the one whose marker the caret is on. */
  openNote: (kind: NoteKind) => void;
  preferLocalUndo: () => boolean;
  preferProjectUndo: () => void;
  selectAll: () => void;
  canFormat: () => boolean;
  /** Applies a format command (the Format menu's item ids); answers whether it was applied. */
  runFormat: (id: string) => boolean;
  /** Whether a format command would apply at the caret. */
  canRunFormat: (id: string) => boolean;
  /** Whether the caret is in a table. */
  canEditTable: () => boolean;
  insertTable: (rows: number, columns: number) => void;
  /** Opens the bar that links the selection to an address. */
  openInsertLink: () => void;
  /** Opens the file chooser; the chosen files go into the attachments and into the text at the caret. */
  insertFile: () => void;
  insertImage: () => void;
  canSplitCard: () => boolean;
  splitCard: (mode: SplitMode) => Promise<string | null>;
  canAddComment: () => boolean;
  addComment: () => void;
  canCreateFromSelection: () => boolean;
  createFromSelection: (boardId: string) => void;
  fieldsOpen: () => boolean;
  toggleFields: () => void;
  /** Opens the dialog that sets or clears the card's image. */
  associateImage: () => void;
  appearsInOpen: () => boolean;
  toggleAppearsIn: () => void;
  appearsInAvailable: () => boolean;
  selectedText: () => string;
  cut: () => void;
  copy: () => void;
  paste: () => void;
  grammarHighlightActivity: () => GrammarActivity;
  /** The title, Markdown body and field values as the editor holds them now. */
  spellingSnapshot: () => { title: string; body: string; fields: Record<string, unknown> };
  /** Moves to a field of the card and selects an issue found by the spelling dialog. */
  focusSpellingIssue: (issue: { fieldKey: string; start: number; length: number; word: string }) => void;
  /** Gives the body the focus with the caret at its start or end, without scrolling. */
  focusBody: (position: 'start' | 'end') => void;
  /** Whether this editor is in distraction-free mode. */
  readonly distractionFree: boolean;
  setDistractionFree: (on: boolean) => void;
  toggleDistractionFree: () => void;
}

/** The callbacks by which a card editor's host follows it. */
export interface CardEditorHost {
  onNavigateCard: (cardId: string) => void;
  onSplitCard: (source: string, prefix: string, suffix: string, mode: SplitMode) => Promise<string | null>;
  onProjectUndo: (redo: boolean) => Promise<void>;
  onHistoryAvailabilityChange?: (availability: HistoryAvailability) => void;
  onError: (message: string | null) => void;
  onRegisterSave?: (save: (() => Promise<void>) | null) => void;
  onRegisterDraftFlush?: (flush: (() => Promise<void>) | null) => void;
  onRegisterEditorSession?: (session: EditorSession | null) => void;
  /** The cards before and after this one in the board or filter it was opened from. */
  cardNavigation?: { previousId: string | null; nextId: string | null } | null;
  /** Moves to the previous or next card; the move may answer when it has finished. */
  onSequenceNavigate?: (cardId: string) => void | Promise<void>;
  /** A match of Find in Project to select once this card shows it; handled, it is cleared. */
  focusMatch?: FocusMatch | null;
  onFocusHandled?: () => void;
  /** Distraction-free mode, kept by the host; the editor asks for a change. */
  distractionFree?: boolean;
  onDistractionFreeChange?: (on: boolean) => void;
}

export interface CardEditorProps extends CardEditorHost {
  backend: Backend;
  project: Project;
  projectRoot: string;
  board?: Board | null;
  card: Card;
  surface: 'tab' | 'card-window' | 'continuous';
  /** In the continuous document: the header line, the neighbours and the moves between them. */
  continuous?: ContinuousSurface;
  autofocus?: boolean;
  showEditorToolbar?: boolean;
  canGoBack?: boolean;
  onBack?: () => void;
  onClose?: () => void;
  onOpenAsTab?: () => void;
  /** The project's text expansions; the window's own copy when not given. */
  textExpansions?: readonly TextExpansion[];
}

/** The word "Synonyms…" was chosen for: in the body with its document range, or in the title. */
type SynonymsTarget = { place: 'body'; word: string; from: number; to: number } | { place: 'title'; word: string; start: number; end: number };

// The title's type, shared by the title box and the lines drawn under its words.
const TITLE_TEXT = 'text-[1.75rem] font-semibold leading-tight';
// The title in the continuous document's header: the size of the other cards' header titles.
const CONTINUOUS_TITLE_TEXT = 'text-[15px] font-semibold leading-snug';


interface ToolbarFormat {
  /** The format command the button runs. */
  id: string;
  label: string;
  icon: LucideIcon;
  active?: (editor: Editor) => boolean;
}

const TOOLBAR_FORMATS: ToolbarFormat[] = [
  { id: 'bold', label: 'Bold', icon: Bold, active: (e) => e.isActive('bold') },
  { id: 'italic', label: 'Italic', icon: Italic, active: (e) => e.isActive('italic') },
  { id: 'highlight', label: 'Highlight', icon: Highlighter, active: (e) => e.isActive('highlight') },
  { id: 'style-title', label: 'Title', icon: Type, active: (e) => e.isActive('heading', { class: 'title' }) },
  { id: 'heading-1', label: 'Heading', icon: Heading1, active: (e) => e.isActive('heading', { level: 1, class: null }) },
  { id: 'block-quote', label: 'Quote', icon: Quote, active: (e) => e.isActive('blockquote') },
  { id: 'bulleted-list', label: 'Bulleted list', icon: List, active: (e) => e.isActive('bulletList') },
  { id: 'numbered-list', label: 'Numbered list', icon: ListOrdered, active: (e) => e.isActive('orderedList') },
  { id: 'callout', label: 'Callout', icon: PanelTop },
];

export function CardEditor(props: CardEditorProps) {
  const { backend, project, projectRoot, card } = props;
  const followHrefLink = useContext(HrefLinkContext);
  const screenplay = card.formatting === 'screenplay';
  const { lineBreaks, paragraphIndent, pageWidth } = project;
  const display = useMemo(() => pageDisplayOf({ lineBreaks, paragraphIndent, pageWidth }), [lineBreaks, paragraphIndent, pageWidth]);
  const live = useRef(props);
  live.current = props;
  const allowances = useDistractionFree();
  const distraction = { distractionFree: props.distractionFree === true, allowed: allowances.allowed };

  const [titleText, setTitleText] = useState(card.title);
  // In the continuous document the card comes with the body the document holds, so that the
  // page shows at once; the body read from the project follows when it differs.
  const givenBody = useRef(props.surface === 'continuous' && typeof card.body === 'string' ? card.body : null);
  const [body, setBody] = useState<string | null>(givenBody.current);
  const [bodyNonce, setBodyNonce] = useState(0);
  const [editor, setEditor] = useState<Editor | null>(null);
  const localTyping = useRef(false);
  const splitting = useRef(false);
  const [raw, setRaw] = useState(false);
  const [findMode, setFindMode] = useState<FindMode | null>(null);
  const [captionOpen, setCaptionOpen] = useState(false);
  const [linkBarOpen, setLinkBarOpen] = useState(false);
  const chooseFilesRef = useRef<(kind: 'file' | 'image') => Promise<void>>(async () => {});
  const [noteBar, setNoteBar] = useState<NoteBarState | null>(null);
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

  const comments = useCardComments({
    backend,
    editor,
    cardId: card.id,
    projectShortcuts: project.commentShortcuts,
    raw,
    rawArea,
    bodyVersion: bodyNonce,
    body: () => saves.current().body,
    flushedBody: async () => {
      await saves.draftFlush();
      return saves.current().body;
    },
    setRawText: (text) => setRawText(text, true),
    onError: (message) => live.current.onError(message),
  });

  const mentions = useCardMentions({
    backend,
    editor,
    project,
    cardId: card.id,
    body: () => ({ text: saves.current().body, edited: saves.current().body !== saves.sentBody() || saves.isBodyPending() }),
    bodyVersion: `${bodyNonce}|${body === null}`,
    hidden: !chromeShown(distraction, 'mentions', true),
    onError: (message) => live.current.onError(message),
  });

  const picker = useWikiPicker({
    backend,
    editor,
    raw,
    rawArea,
    project,
    cardId: card.id,
    board: props.board,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    onError: (message) => live.current.onError(message),
  });
  const typePicker = useCommentTypePicker({
    editor,
    raw,
    rawArea,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    enabled: () => commentShortcutsOn(live.current.project.commentShortcuts, commentsHubState().shortcutsPreference),
    onLink: picker.insertCardLink,
  });
  const windowExpansions = useWindowExpansions();
  const expansionPicker = useExpansionPicker({
    editor,
    raw,
    rawArea,
    rawText: () => saves.current().body,
    setRawText: (text) => setRawText(text, true),
    expansions: props.textExpansions ?? windowExpansions,
  });
  const [synonymsFor, setSynonymsFor] = useState<SynonymsTarget | null>(null);
  const [linkMenu, setLinkMenu] = useState<LinkMenuState | null>(null);
  const [appearsInOpen, setAppearsInOpen] = useState(false);
  const [fieldsOpen, setFieldsOpen] = useState(false);
  const [imageOpen, setImageOpen] = useState(false);
  // The panel shows the values being edited; a change draws the surface again.
  const [, setFieldsDrawn] = useState(0);
  const appearsInAvailable = isTrackable(project, card.id);
  const panels = useRef({ appearsInOpen, appearsInAvailable, fieldsOpen });
  panels.current = { appearsInOpen, appearsInAvailable, fieldsOpen };
  const closeLinkMenu = useCallback(() => setLinkMenu(null), []);

  const spelling = useCardSpelling({ editor, raw, saves, titleInput });
  const titleSpelling = useTitleSpelling(titleText);
  const grammarState = useGrammarState();
  const grammarActivity = useGrammarMarks(editor, {
    backend,
    active: !raw && grammarState.enabled && isStoryBoard(props.board),
    state: grammarState,
    screenplayDialogue: project.screenplayMode === true && effectiveCategories(grammarState).dialogue,
  });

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
        const halves = rawLive.current.raw ? rawHalves() : editor ? splitAtCaret(editor, screenplay) : null;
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

  /** The title the selection gives a new card (the remembered selection in the Markdown view). */
  const selectionTitle = useCallback(() => {
    if (rawLive.current.raw) {
      const { start, end } = rawSelection.current;
      return titleFromSelection(saves.current().body.slice(start, end));
    }
    return editor ? titleFromSelection(selectedText(editor)) : null;
  }, [editor, saves]);

  /** Makes a card of the selected text on a board and links the selection to it. */
  const createFromSelection = useCallback(
    async (boardId: string) => {
      const title = selectionTitle();
      const column = live.current.project.boards.find((board) => board.id === boardId)?.columns?.[0];
      if (!title || !column) return;
      const rawRange = rawLive.current.raw ? { ...rawSelection.current } : null;
      const richRange = editor ? { from: editor.state.selection.from, to: editor.state.selection.to } : null;
      live.current.onError(null);
      try {
        setWorkspace(await backend.createCard(boardId, column.id, title));
      } catch (failure) {
        live.current.onError(messageOf(failure));
        return;
      }
      if (rawRange) {
        const text = saves.current().body;
        const link = `[[${title}]]`;
        setRawText(text.slice(0, rawRange.start) + link + text.slice(rawRange.end), true);
        const after = rawRange.start + link.length;
        rawSelection.current = { start: after, end: after };
        requestAnimationFrame(() => rawArea.current?.setSelectionRange(after, after));
      } else if (editor && richRange && !editor.isDestroyed) {
        placeLink(editor, richRange, title, `${WIKI_PREFIX}${encodeURIComponent(title)}`);
      }
    },
    [editor, backend, saves, selectionTitle, setRawText],
  );

  /** The note bar for a kind: the note whose marker the caret is on, else a new one. */
  const openNote = useCallback(
    (kind: NoteKind) => {
      const body = saves.current().body;
      const { notes } = parseCardNotes(body);
      let existing = null;
      if (rawLive.current.raw) existing = rawNoteAt(body, rawSelection.current, kind);
      else if (editor) {
        const id = editorNoteAt(editor.state, kind, notes);
        existing = notes.find((note) => note.kind === kind && note.id === id) ?? null;
      } else return;
      setNoteBar(existing ? { kind, id: existing.id, existing: existing.text } : { kind, id: nextNoteId(notes, kind), existing: null });
    },
    [editor, saves],
  );

  /** Writes the note of the bar: a new one puts its marker in the text and its definition in the notes block. */
  const writeNote = useCallback(
    (note: NoteBarState, text: string) => {
      setNoteBar(null);
      const body = saves.current().body;
      const { notes } = parseCardNotes(body);
      if (rawLive.current.raw) {
        const area = rawArea.current;
        if (note.existing !== null) {
          setRawText(withNotes(body, withEditedNote(notes, note.kind, note.id, text)), true);
          area?.focus();
          return;
        }
        const added = addRawNote(body, rawSelection.current, note.kind, text);
        setRawText(added.text, true);
        rawSelection.current = { start: added.caret, end: added.caret };
        requestAnimationFrame(() => {
          area?.focus();
          area?.setSelectionRange(added.caret, added.caret);
        });
        return;
      }
      if (!editor || editor.isDestroyed) return;
      if (note.existing !== null) {
        saves.setNotes(withEditedNote(notes, note.kind, note.id, text));
        editor.commands.focus();
        return;
      }
      // The definition first, so that the conversion the marker starts carries it.
      const added = withAddedNote(notes, note.kind, text);
      saves.setNotes(added.notes);
      editor
        .chain()
        .focus()
        .insertContentAt(editor.state.selection.to, { type: 'text', text: noteMarker(note.kind, added.note.id) })
        .run();
    },
    [editor, saves, setRawText],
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
        rawLive.current.raw ? rawHalves() !== null : !!editor && editor.state.doc.textBetween(0, editor.state.selection.from, '\n', '\n') !== '',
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
    props.onRegisterSave?.(saveNow);
    props.onRegisterDraftFlush?.(draftFlush);
    props.onRegisterEditorSession?.(session);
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

  // A clicked card link puts the caret there and shows its menu: open the card or edit the link.
  const showLinkMenu = useCallback(
    (link: { title: string; label: string; position: number; top: number; left: number; bottom: number }) => {
      editor?.commands.setTextSelection(link.position);
      // A link to a tracked card opens the References panel on that card's mention.
      const { project: shown } = live.current;
      const target = cardTitled(shown, link.title);
      if (target && isTrackable(shown, target.id)) {
        const ofTarget = mentions.mentions.filter((mention) => mention.trackableCard === target.id);
        const chosen = ofTarget.find((mention) => mention.term.toLowerCase() === link.label.toLowerCase()) ?? ofTarget[0];
        if (chosen) selectMention(chosen);
      }
      setLinkMenu({ title: link.title, label: link.label, position: link.position, anchor: { top: link.top, left: link.left, bottom: link.bottom } });
    },
    [editor, mentions.mentions],
  );
  const openCard = useCallback(
    (cardId: string) => {
      void saveNow()
        .then(() => live.current.onNavigateCard(cardId))
        .catch((failure) => live.current.onError(messageOf(failure)));
    },
    [saveNow],
  );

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

  const insertFiles = useCallback(
    async (files: IncomingFile[]) => {
      if (!editor) return;
      try {
        const texts = await storeAttachments(files, (name, bytes) => backend.storeCardAttachment(name, bytes));
        const html = readCardBody(texts.join('\n\n'), display.lineBreaks !== 'markdown', projectRoot);
        editor.chain().focus().insertContent(html).run();
      } catch (failure) {
        live.current.onError(messageOf(failure));
      }
    },
    [editor, backend, display.lineBreaks, projectRoot],
  );

  /** Asks for a file (any, or an image) with the system's dialog and puts it in at the caret. */
  const chooseFiles = useCallback(
    async (kind: 'file' | 'image') => {
      if (!editor || rawLive.current.raw) return;
      try {
        const filters = kind === 'image' ? [{ name: 'Image', extensions: IMAGE_EXTENSIONS }] : null;
        const path = (await backend.chooseOpenFile(filters)) as string | null;
        if (path) await insertFiles([chosenFile(path, () => backend.readFileBytes(path))]);
      } catch (failure) {
        live.current.onError(messageOf(failure));
      }
    },
    [editor, backend, insertFiles],
  );
  chooseFilesRef.current = chooseFiles;

  /** Sets or clears the card's image; the dialog closes once the project holds the change. */
  const changeImage = async (change: () => Promise<WorkspaceState>) => {
    live.current.onError(null);
    try {
      setWorkspace(await change());
      setImageOpen(false);
    } catch (failure) {
      live.current.onError(messageOf(failure));
    }
  };

  const onTitleKey = (event: React.KeyboardEvent<HTMLInputElement>) => {
    if (event.key === 'Enter') {
      event.preventDefault();
      event.currentTarget.blur();
    } else if (event.key === 'Escape') {
      event.preventDefault();
      setTitleText(card.title);
      saves.typeTitle(card.title);
    }
  };

  // In distraction-free mode the bar above the page shows only when the author lets it in.
  const toolbarShown = chromeShown(distraction, 'toolbar', props.showEditorToolbar !== false);
  const headerShown = chromeShown(distraction, 'toolbar', true);
  const showToolbar = toolbarShown && !screenplay;
  const createBoards = useMemo(() => {
    const withRole = (role: string) => project.boards.filter((board) => board.role === role && (board.columns?.length ?? 0) > 0);
    return { notes: withRole('notes'), tasks: withRole('tasks') };
  }, [project.boards]);
  const shownBody = body === null ? null : screenplay ? body : parseCardNotes(body).body;

  const continuous = props.surface === 'continuous' ? props.continuous : undefined;
  // The previous and next card: the document's own neighbours in continuous mode.
  const navigation = continuous
    ? { ids: { previousId: continuous.previousId, nextId: continuous.nextId }, go: (id: string) => continuous.onSequenceNavigate(id, 'start') }
    : props.cardNavigation && props.onSequenceNavigate
      ? { ids: props.cardNavigation, go: props.onSequenceNavigate }
      : null;
  const titleClass = continuous ? CONTINUOUS_TITLE_TEXT : TITLE_TEXT;
  const titleBox = (
    <>
      <TitleSpellingLines title={titleText} issues={titleSpelling.issues} input={titleInput} className={titleClass} />
      <TitleContextMenu
        input={titleInput}
        issues={titleSpelling.issues}
        onIgnoreOccurrence={titleSpelling.ignoreOccurrence}
        onReplaceTitle={(title) => {
          setTitleText(title);
          saves.typeTitle(title);
        }}
        onSynonyms={(target) => setSynonymsFor({ place: 'title', word: target.word, start: target.start, end: target.end })}
      >
        <input
          ref={titleInput}
          aria-label="Card title"
          value={titleText}
          placeholder="Untitled"
          spellCheck={false}
          onChange={(event) => {
            setTitleText(event.target.value);
            saves.typeTitle(event.target.value);
          }}
          onFocus={() => saves.setTitleFocused(true)}
          onBlur={() => {
            saves.setTitleFocused(false);
            void saveNow().catch(() => {});
          }}
          onKeyDown={onTitleKey}
          className={`relative w-full bg-transparent text-ink outline-none placeholder:text-ink-faint ${continuous ? '' : 'mb-6 '}${titleClass}`}
          style={{ fontFamily: 'var(--editor-font-family, serif)' }}
        />
      </TitleContextMenu>
    </>
  );
  const headerButtons = (
    <>
      {props.onBack && props.canGoBack && (
        <IconButton label="Back" icon={ArrowLeft} onClick={props.onBack} />
      )}
      {navigation && (
        <>
          <IconButton
            label="Previous card"
            icon={ChevronLeft}
            disabled={!navigation.ids.previousId || continuous?.navigating}
            onClick={() => navigation.ids.previousId && navigation.go(navigation.ids.previousId)}
          />
          <IconButton
            label="Next card"
            icon={ChevronRight}
            disabled={!navigation.ids.nextId || continuous?.navigating}
            onClick={() => navigation.ids.nextId && navigation.go(navigation.ids.nextId)}
          />
          <span className="mx-1 h-4 w-px bg-line" aria-hidden />
        </>
      )}
      {showToolbar && editor && !raw && <FormatToolbar editor={editor} />}
      {showToolbar && editor && !raw && <IconButton label="Caption" icon={Captions} onClick={() => setCaptionOpen(true)} />}
      {toolbarShown && screenplay && editor && <ScreenplayToolbar editor={editor} />}
      {toolbarShown && (editor || raw) && (
        <button
          type="button"
          aria-label="Insert card link"
          title="Insert card link"
          onMouseDown={(event) => event.preventDefault()}
          onClick={picker.insertCardLink}
          className="rounded-md px-1.5 py-0.5 font-mono text-[13px] font-semibold text-ink-muted hover:bg-hover hover:text-ink"
        >
          [[
        </button>
      )}
      <div className="flex-1" />
      <PanelToggle label="Fields" open={fieldsOpen} onToggle={() => setFieldsOpen((open) => !open)} />
      {appearsInAvailable && <PanelToggle label="Appears in" open={appearsInOpen} onToggle={() => setAppearsInOpen((open) => !open)} />}
      <IconButton label="Markdown view" icon={FileCode2} pressed={raw} onClick={() => void toggleMarkdownView()} />
      <IconButton label="Split card here" icon={Scissors} disabled={!editor && !raw} onClick={() => void session.splitCard('stay')} />
      {props.onOpenAsTab && (
        <button type="button" className="whitespace-nowrap rounded-md px-2 py-1 text-xs text-ink-muted hover:bg-hover hover:text-ink" onClick={props.onOpenAsTab}>
          Open as tab
        </button>
      )}
      {props.onClose && <IconButton label="Close card" icon={X} onClick={props.onClose} />}
    </>
  );
  const bars = (
    <>
      {captionOpen && editor && !raw && <CaptionBar editor={editor} onClose={() => setCaptionOpen(false)} />}
      {linkBarOpen && editor && !raw && <LinkBar editor={editor} onClose={() => setLinkBarOpen(false)} />}
      {noteBar && (editor || raw) && (
        <NoteBar
          key={`${noteBar.kind}:${noteBar.id}`}
          note={noteBar}
          onSubmit={(text) => writeNote(noteBar, text)}
          onClose={() => {
            setNoteBar(null);
            if (raw) rawArea.current?.focus();
            else editor?.commands.focus();
          }}
        />
      )}
      {findMode && (
        <FindBar
          target={findTarget}
          mode={findMode}
          onClose={() => {
            setFindMode(null);
            if (editor) editor.view.dispatch(editor.state.tr.setMeta(findMatchKey, null));
          }}
        />
      )}
    </>
  );

  return (
    <section
      aria-label={`${continuous ? 'Continuous' : 'Card'}: ${titleText.trim() || 'Untitled'}`}
      data-workspace-view="card"
      data-card-editor={card.id}
      data-distraction-free={distraction.distractionFree || undefined}
      className={`${continuous ? 'flex flex-col' : 'card-editor-scroll flex h-full min-h-0 flex-col'}${chromeShown(distraction, 'links', true) ? '' : ' editor-quiet-links'}${
        chromeShown(distraction, 'comments', true) ? '' : ' editor-quiet-comments'
      }`}
    >
      {continuous ? (
        <div data-continuous-header className="sticky top-0 z-10 flex flex-col gap-0.5 border-b border-line/50 bg-surface px-10 py-1.5">
          {continuous.columnLine}
          <div className="flex min-h-9 flex-wrap items-center gap-1">
            <div className="relative min-w-[12rem] flex-[3]">{titleBox}</div>
            {headerShown && headerButtons}
          </div>
          {bars}
        </div>
      ) : (
        <>
          {headerShown && <header className="flex shrink-0 flex-wrap items-center gap-1 border-b border-line/60 px-3 py-1.5">{headerButtons}</header>}
          {bars}
        </>
      )}
      {imageOpen && (
        <ImageDialog
          card={asProjectRecord(project).cards.find((c) => c.id === card.id)}
          onChoose={(fileName, bytes) => void changeImage(() => backend.setCardImage(card.id, fileName, bytes))}
          onClear={() => void changeImage(() => backend.clearCardImage(card.id))}
          onClose={() => setImageOpen(false)}
        />
      )}
      <WikiLinkPicker picker={picker} />
      <CommentTypePickerPanel picker={typePicker} />
      {!picker.state && !typePicker.state && <ExpansionPickerPanel picker={expansionPicker} />}
      {synonymsFor && (
        <SynonymsDialog
          word={synonymsFor.word}
          onClose={() => setSynonymsFor(null)}
          onPick={(synonym) => {
            setSynonymsFor(null);
            if (synonymsFor.place === 'body') spelling.replaceWord(synonymsFor, synonym);
            else {
              const title = titleInput.current?.value ?? titleText;
              const replaced = title.slice(0, synonymsFor.start) + synonym + title.slice(synonymsFor.end);
              setTitleText(replaced);
              saves.typeTitle(replaced);
            }
          }}
        />
      )}
      {linkMenu && (
        <WikiLinkMenu
          menu={linkMenu}
          canOpen={!!cardTitled(project, linkMenu.title)}
          onClose={closeLinkMenu}
          onOpen={() => {
            setLinkMenu(null);
            const target = cardTitled(project, linkMenu.title);
            if (target) openCard(target.id);
          }}
          onEdit={() => {
            setLinkMenu(null);
            picker.editLink(linkMenu.position, linkMenu.title, linkMenu.label, linkMenu.anchor);
          }}
        />
      )}
      <div className={continuous ? 'flex' : 'flex min-h-0 flex-1'}>
        <div data-editor-tab-scroll className={continuous ? 'min-w-0 flex-1 px-10 py-6' : 'min-h-0 min-w-0 flex-1 overflow-y-auto px-8 pt-8'}>
          {!continuous && <div className={`editor-page-${display.pageWidth} relative mx-auto`}>{titleBox}</div>}
          {shownBody === null ? (
            <p className="editor-body editor-page-wide text-ink-faint" aria-busy="true">
              Loading…
            </p>
          ) : raw ? (
            <textarea
              ref={rawArea}
              aria-label="Card body (Markdown)"
              value={rawText(rawHistory)}
              // In the continuous document the text area grows with its lines.
              rows={continuous ? rawText(rawHistory).split('\n').length + 2 : undefined}
              spellCheck={false}
              autoFocus
              onChange={(event) => {
                setRawText(event.target.value, true);
                picker.followRaw(true);
                typePicker.followRaw(true);
                expansionPicker.followRaw(true);
              }}
              onSelect={(event) => {
                const area = event.currentTarget;
                rawSelection.current = { start: area.selectionStart, end: area.selectionEnd };
                if (document.activeElement !== area) return;
                picker.followRaw();
                typePicker.followRaw(false);
                expansionPicker.followRaw(false);
              }}
              onKeyDown={(event) => {
                if (onKeyDown(event.nativeEvent)) event.preventDefault();
              }}
              className={`editor-page-${display.pageWidth} mx-auto block w-full resize-none bg-transparent font-mono ${continuous ? 'min-h-[6rem]' : 'min-h-[60vh] pb-[40vh]'} text-[0.95rem] leading-relaxed text-ink outline-none`}
            />
          ) : (
            <EditorContextMenu
              editor={editor}
              canSplit={() => session.canSplitCard()}
              onSplit={() => void session.splitCard('stay')}
              onCaption={screenplay ? undefined : () => setCaptionOpen(true)}
              canAddComment={comments.canAddComment}
              onAddComment={() => void comments.addComment()}
              leading={
                <>
                  <SpellingMenuItems menu={spelling.menu} {...spelling.menuActions} />
                  {spelling.word && (
                    <>
                      <ContextMenuRow onSelect={() => spelling.word && setSynonymsFor({ place: 'body', ...spelling.word })}>Synonyms…</ContextMenuRow>
                      <ContextMenuDivider />
                    </>
                  )}
                </>
              }
              mentionAt={(target) => mentions.mentionByKey(target.closest('.reference-mention-mark')?.getAttribute('data-mention-key'))}
              onDismissMention={(mention) => void mentions.dismiss(mention)}
              createBoards={createBoards}
              canCreateFromSelection={() => selectionTitle() !== null}
              onCreateFromSelection={(boardId) => void createFromSelection(boardId)}
            >
              <BodyEditor
                cardId={card.id}
                body={shownBody}
                bodySyncNonce={bodyNonce}
                screenplay={screenplay}
                industryTypography={project.industryScreenplayTypography === true}
                display={display}
                projectRoot={projectRoot}
                // A match to select takes the focus instead.
                autofocus={props.focusMatch?.card === card.id ? false : continuous ? (continuous.autofocus ?? false) : props.autofocus !== false}
                flow={!!continuous}
                onMarkdownChange={(text) => {
                  localTyping.current = true;
                  saves.onMarkdownChange(text);
                  noteDraft(card.id, text);
                  mentions.schedule();
                }}
                onCommentMarkClick={comments.onMarkClick}
                onMentionClick={mentions.onMentionClick}
                onBodySyncPendingChange={(pending) => saves.onBodySyncPendingChange(pending)}
                onLivePlainText={(text) => saves.onLivePlainText(text)}
                onRegisterBodyFlush={(flush) => saves.registerBodyFlush(flush)}
                onEditor={setEditor}
                onWikiLinkClick={showLinkMenu}
                onHrefLinkClick={({ href }) => followHrefLink(backend, href)}
                onKeyDown={onKeyDown}
                onContextMenu={spelling.onContextMenu}
                onFiles={(files) => void insertFiles(files)}
              />
            </EditorContextMenu>
          )}
        </div>
        {fieldsOpen && (
          <FieldsPanel
            fields={asProjectRecord(project).fields ?? []}
            fitting={fittingFieldKeys(asProjectRecord(project).boards, card.id, card.fields ?? {})}
            values={saves.current().fields}
            onChange={(values) => {
              saves.setFields(values);
              setFieldsDrawn((n) => n + 1);
            }}
            onCommit={() => void saveNow().catch(() => {})}
          />
        )}
        {appearsInOpen && appearsInAvailable && (
          <AppearsInPanel backend={backend} project={project} cardId={card.id} onOpenCard={openCard} />
        )}
      </div>
    </section>
  );
}

/** Draws the calling toolbar again as the caret moves (and nothing else of the surface). */
function useCaretRedraw(editor: Editor) {
  const [, setTick] = useState(0);
  useEffect(() => {
    // Drawn once the caret rests, so that typing draws nothing but the text.
    let timer: ReturnType<typeof setTimeout> | null = null;
    const redraw = () => {
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => setTick((n) => n + 1), 120);
    };
    editor.on('selectionUpdate', redraw);
    return () => {
      if (timer) clearTimeout(timer);
      editor.off('selectionUpdate', redraw);
    };
  }, [editor]);
}

function ScreenplayToolbar({ editor }: { editor: Editor }) {
  useCaretRedraw(editor);
  const element = (editor.getAttributes('paragraph').screenplayElement as string | undefined) ?? 'action';
  return (
    <div role="toolbar" aria-label="Screenplay" className="flex items-center gap-2 text-xs text-ink-muted">
      <label className="flex items-center gap-2">
        Element
        <select
          aria-label="Screenplay element"
          value={element}
          onChange={(event) => editor.chain().focus().setScreenplayElement(event.target.value).run()}
          className="rounded-md border border-line bg-panel px-2 py-1 text-xs text-ink outline-none focus:border-accent"
        >
          {SCREENPLAY_ELEMENTS.map((entry) => (
            <option key={entry.id} value={entry.id}>
              {entry.label}
            </option>
          ))}
          {!SCREENPLAY_ELEMENTS.some((entry) => entry.id === element) && <option value={element}>{element}</option>}
        </select>
      </label>
      <span className="text-ink-faint">Tab changes the element, Enter starts the next one.</span>
    </div>
  );
}

/** The formatting buttons; only they are drawn again as the caret moves. */
function FormatToolbar({ editor }: { editor: Editor }) {
  useCaretRedraw(editor);
  return (
    <div role="toolbar" aria-label="Formatting" className="flex items-center gap-0.5">
      {TOOLBAR_FORMATS.map((format) => (
        <IconButton
          key={format.id}
          label={format.label}
          icon={format.icon}
          pressed={format.active?.(editor) ?? undefined}
          onClick={() => runFormatCommand(editor, format.id)}
        />
      ))}
    </div>
  );
}

/** A header button that opens and closes one of the surface's side panels. */
function PanelToggle({ label, open, onToggle }: { label: string; open: boolean; onToggle: () => void }) {
  return (
    <button
      type="button"
      aria-pressed={open}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onToggle}
      className={`rounded-md px-2 py-1 text-xs hover:bg-hover hover:text-ink ${open ? 'bg-hover text-ink' : 'text-ink-muted'}`}
    >
      {label}
    </button>
  );
}

function IconButton({
  label,
  icon: Icon,
  onClick,
  pressed,
  disabled,
}: {
  label: string;
  icon: LucideIcon;
  onClick: () => void;
  pressed?: boolean;
  disabled?: boolean;
}) {
  return (
    <button
      type="button"
      aria-label={label}
      title={label}
      aria-pressed={pressed}
      disabled={disabled}
      onMouseDown={(event) => event.preventDefault()}
      onClick={onClick}
      className={`rounded-md p-1.5 text-ink-muted hover:bg-hover hover:text-ink disabled:opacity-40 ${pressed ? 'bg-hover text-ink' : ''}`}
    >
      <Icon aria-hidden className="size-4" />
    </button>
  );
}
