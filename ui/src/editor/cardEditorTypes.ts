// What a card editor offers its host (the session the menus and shortcuts drive) and what the
// host gives it: the callbacks by which it follows the editor, and the editor's properties.
import type { Backend } from '../native/backend';
import type { TextExpansion } from '../native/records';
import type { Board, Card, Project } from '../native/types';
import type { FocusMatch } from '../aids/projectFind';
import type { ContinuousSurface } from './continuousMode';
import type { FindMode } from './FindBar';
import type { NoteKind } from './cardNotes';
import type { BodyLineRequest } from './cardLinks';
import type { HistoryAvailability } from './surfaceSaves';
import type { GrammarActivity } from './useGrammarMarks';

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
  /** Whether the card is written in screenplay formatting, where the Format menu offers the screenplay elements. */
  screenplay: () => boolean;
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
  /** A line of the body a link named, to put the caret at once this card shows it (its last line when
   * the body has fewer); handled, with whether the line was past the end, it is cleared. */
  bodyLineFocus?: BodyLineRequest | null;
  onBodyLineHandled?: (stale: boolean) => void;
  /** Distraction-free mode, kept by the host; the editor asks for a change. */
  distractionFree?: boolean;
  onDistractionFreeChange?: (on: boolean) => void;
}

/** The places a card is edited in: a tab of the main window, a card window, the continuous document. */
export const CARD_SURFACES = ['tab', 'card-window', 'continuous'] as const;
export type CardSurface = (typeof CARD_SURFACES)[number];

export interface CardEditorProps extends CardEditorHost {
  backend: Backend;
  project: Project;
  projectRoot: string;
  board?: Board | null;
  card: Card;
  surface: CardSurface;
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
export type SynonymsTarget = { place: 'body'; word: string; from: number; to: number } | { place: 'title'; word: string; start: number; end: number };
