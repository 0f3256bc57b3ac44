// What a window keeps beside its workspace: the error banner's message, the editor toolbar and
// distraction-free switches, the side panels and the dialogs open. One store per window, made by
// the window's body; the actions of the menus, the palette and the shortcuts read and write it
// and the views draw from it.
import { type SetStateAction, useMemo } from 'react';
import type { ProjectFindMode } from '../aids/ProjectFindDialog';
import { type ChatRequests, NO_CHAT_REQUESTS } from '../ai/jobs/chatRequests';
import type { FilterDialog } from '../boards/filterDialogs';
import type { ImportMode } from '../import/importRules';
import type { PublishRequest } from '../publish/ShellPublishDialog';
import { type ChromeKey, type DistractionFreeState, allowedAfterSwitch, toggledAllowance } from '../kit/distractionFree';
import type { AppPreferences } from '../native/preferences';
import type { RecentProject, ShellSelection, TemplateSummary } from '../native/types';
import { type AiPanelSession, type BoardSession, AI_PANEL_WIDTH } from '../native/uiSession';
import { type Store, createStore, storeRef, useStore } from '../kit/store';
import type { CardContext } from '../boards/readingOrder';
import type { ProjectSettingsSectionId } from './ProjectSettingsDialog';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import { type PoppedOut, nonePoppedOut } from './workspaceWindows';

/** The board dialogs of a project window: New Board, New Timeline, Rename and Delete Board. */
export type BoardDialog = { kind: 'new-board' } | { kind: 'new-timeline' } | { kind: 'rename'; board: string } | { kind: 'delete'; board: string };

/** The New Project dialog: whether it is open and what it holds. */
export interface NewProjectValues {
  open: boolean;
  name: string;
  parent: string;
  error: string | null;
  templates: TemplateSummary[];
  template: string | null;
}

export const closedNewProject: NewProjectValues = { open: false, name: '', parent: '', error: null, templates: [], template: null };

/** The previous and next card of a view's own sequence, and how the view moves along it. */
export interface ViewNavigation {
  previousId: string | null;
  nextId: string | null;
  navigate: (cardId: string) => void;
}

/** Whether a card made by New Card opens to be written ("switch") or stays on the board ("stay"). */
export type NewCardMode = 'switch' | 'stay';

/** The highlighted cell of a board: a card id or "new:" and a column id; where New Card adds a card. */
export interface BoardHighlight {
  board: string;
  cell: string | null;
}

/** The dialogs that write files: Escape leaves them open while they write. */
export type WritingDialog = 'publish' | 'import';

/** The kinds of window the actions run in: a project window (main, board, filter) or a card window. */
export type WindowKind = 'project' | 'card';

export interface WindowDialogs {
  /** The application settings, at the section shown. */
  settings: SettingsSectionId | null;
  about: boolean;
  reportIssue: boolean;
  wordCount: boolean;
  /** Find (or Replace) in Project. */
  find: ProjectFindMode | null;
  spelling: boolean;
  grammarSettings: boolean;
  newColumn: boolean;
  board: BoardDialog | null;
  boardSettings: boolean;
  /** Project Settings, at the section shown. */
  projectSettings: ProjectSettingsSectionId | null;
  snapshot: boolean;
  /** New Tutorial Project. */
  tutorial: boolean;
  /** The import dialog, for a new project or a file into the open project. */
  import: ImportMode | null;
  /** Publish, from the present or from a history entry. */
  publish: PublishRequest | null;
  /** Check for updates: the update dialog. */
  updates: boolean;
  /** The filter editor, Rename or Delete Filter. */
  filter: FilterDialog | null;
  /** The New Card prompt, and what becomes of the card it makes. */
  newCard: NewCardMode | null;
}

export interface WindowState {
  kind: WindowKind;
  /** The message of the window's error banner; null when there is none. */
  error: string | null;
  showEditorToolbar: boolean;
  distractionFree: boolean;
  /** The pieces of editor chrome let back in while in distraction-free mode: none each time the mode turns on. */
  chromeAllowed: ReadonlySet<ChromeKey>;
  /** The side panels asked open, by their row's id, each with what it shows (true when nothing more). */
  panels: Readonly<Record<string, unknown>>;
  dialogs: WindowDialogs;
  /** The dialogs writing files now. */
  dialogsWriting: ReadonlySet<WritingDialog>;
  /** The boards and filters a main window has sent to windows of their own. */
  poppedOut: PoppedOut;
  /** The application's preferences as the window last read or stored them; null until read. */
  preferences: AppPreferences | null;
  newProject: NewProjectValues;
  /** The recent projects, as the window last read them. */
  recents: RecentProject[];
  /** The application's project windows, as the window last read them: a project window knows itself from the start. */
  projectWindows: { label: string; title: string }[];
  /** What a project window shows of its project (the home page, the chat, a board or a filter; null while none); a card window's, the board or filter it was opened from. */
  selection: ShellSelection | null;
  /** Each board's and filter's tabs and views, by their session key, as the window last read or changed them. */
  sessions: Record<string, BoardSession>;
  /** The cards opened last, the latest first, as the window last read or changed them. */
  recentCards: string[];
  /**
   * The card shown in a card window: a card window's own card; a project window's, the card it last
   * showed in a card window while no tab took its place.
   */
  windowCard: string | null;
  /** The board or filter whose order gives the shown card its previous and next cards; the selection's when none. */
  sequenceContext: CardContext | null;
  /** A view that keeps its own sequence of cards (the timeline's open card): its previous and next card and its move. */
  viewNavigation: ViewNavigation | null;
  /** The conversations and jobs the chat view is asked to show or start; the chat view reports each one handled, which clears it. */
  chatRequests: ChatRequests;
  /** The card a timeline view is asked to show (a card of a chronology report); the view clears it. */
  requestedCard: string | null;
  /** The AI panel's width and provider, as the window last read or changed them in the project's stored session. */
  aiPanel: AiPanelSession;
  /** The highlighted cell of the board the window last showed one on. */
  highlight: BoardHighlight;
  /** Cards split off (or made by New Card) in "switch" mode, by the card they came from: where one goes again, that card is shown. */
  splitSources: ReadonlyMap<string, string>;
  /**
   * How the window opens a card it has made: a project window as its views open a card, a card
   * window in its own place; null until the window's body is drawn.
   */
  cardOpener: ((cardId: string) => void) | null;
}

export type WindowStore = Store<WindowState>;

export const NO_DIALOGS: WindowDialogs = {
  settings: null,
  about: false,
  reportIssue: false,
  wordCount: false,
  find: null,
  spelling: false,
  grammarSettings: false,
  newColumn: false,
  board: null,
  boardSettings: false,
  projectSettings: null,
  snapshot: false,
  tutorial: false,
  import: null,
  publish: null,
  updates: false,
  filter: null,
  newCard: null,
};

// A window without a project holds these: clearing a window that holds none is then no change,
// and the views that show them are not drawn again for it.
export const NO_SESSIONS: Record<string, BoardSession> = Object.freeze({});
export const NO_RECENT_CARDS: string[] = Object.freeze([]) as unknown as string[];

export const freshWindowState = (kind: WindowKind = 'project'): WindowState => ({
  kind,
  error: null,
  showEditorToolbar: true,
  distractionFree: false,
  chromeAllowed: new Set(),
  panels: {},
  dialogs: NO_DIALOGS,
  dialogsWriting: new Set(),
  poppedOut: nonePoppedOut(),
  preferences: null,
  newProject: closedNewProject,
  recents: [],
  projectWindows: kind === 'project' ? [{ label: 'main', title: 'Norvi' }] : [],
  selection: null,
  sessions: NO_SESSIONS,
  recentCards: NO_RECENT_CARDS,
  windowCard: null,
  sequenceContext: null,
  viewNavigation: null,
  chatRequests: NO_CHAT_REQUESTS,
  requestedCard: null,
  aiPanel: { width: AI_PANEL_WIDTH.initial },
  highlight: { board: '', cell: null },
  splitSources: new Map(),
  cardOpener: null,
});

/** A window's store, fresh but for what the window knows as it is made. */
export const createWindowStore = (kind: WindowKind = 'project', seed: Partial<WindowState> = {}): WindowStore =>
  createStore({ ...freshWindowState(kind), ...seed });

/** Takes one member of the window's state, as a value or as the change of the one held. */
export function setWindow<K extends keyof WindowState>(store: WindowStore, key: K, next: SetStateAction<WindowState[K]>): void {
  store.update((held) => {
    const value = typeof next === 'function' ? (next as (current: WindowState[K]) => WindowState[K])(held[key]) : next;
    return Object.is(value, held[key]) ? held : { ...held, [key]: value };
  });
}

/** Turns distraction-free mode on or off; turning it on lets no piece of chrome back in yet. */
export function setDistractionFree(store: WindowStore, next: SetStateAction<boolean>): void {
  store.update((held) => {
    const on = typeof next === 'function' ? next(held.distractionFree) : next;
    if (on === held.distractionFree) return held;
    return { ...held, distractionFree: on, chromeAllowed: allowedAfterSwitch(on, held.chromeAllowed) };
  });
}

/** Lets a piece of chrome back in during distraction-free mode, or hides it again. */
export function toggleChromeAllowed(store: WindowStore, key: ChromeKey): void {
  setWindow(store, 'chromeAllowed', (held) => toggledAllowance(held, key));
}

/** One member of the window's state as a ref, for the callbacks that read and write it as they run. */
export const windowRef = <K extends keyof WindowState>(store: WindowStore, key: K) => storeRef(store, key);

/** Marks a dialog as writing files, or done writing. */
export function setDialogWriting(store: WindowStore, key: WritingDialog, writing: boolean): void {
  setWindow(store, 'dialogsWriting', (held) => {
    if (held.has(key) === writing) return held;
    const next = new Set(held);
    if (writing) next.add(key);
    else next.delete(key);
    return next;
  });
}

/** The highlighted cell of that board; null while the highlight is another board's, or there is no board. */
export const highlightOn = (state: WindowState, board: string | null | undefined): string | null => (board && state.highlight.board === board ? state.highlight.cell : null);

/** Remembers the card a card made in "switch" mode came from. */
export function noteSplitSource(store: WindowStore, made: string, source: string): void {
  setWindow(store, 'splitSources', (held) => new Map(held).set(made, source));
}

/** Opens (or, with the closed value, closes) one of the window's dialogs. */
export function setDialog<K extends keyof WindowDialogs>(store: WindowStore, key: K, value: WindowDialogs[K]): void {
  setWindow(store, 'dialogs', (dialogs) => (Object.is(dialogs[key], value) ? dialogs : { ...dialogs, [key]: value }));
}

/** What the panel of that row shows while open; undefined while closed. */
export const panelOpen = (state: WindowState, id: string): unknown => state.panels[id];

/** Opens the panel of that row with what it shows, or closes it with undefined. */
export function setPanel(store: WindowStore, id: string, value: unknown): void {
  setWindow(store, 'panels', (panels) => {
    if (Object.is(panels[id], value)) return panels;
    const next = { ...panels };
    if (value === undefined) delete next[id];
    else next[id] = value;
    return next;
  });
}

export const togglePanel = (store: WindowStore, id: string): void => setPanel(store, id, panelOpen(store.get(), id) === undefined ? true : undefined);

/** A member of the window's state in a component, drawn again when it changes. */
export const useWindowValue = <S,>(store: WindowStore, select: (state: WindowState) => S): S => useStore(store, select);

/** The window's distraction-free mode and the chrome let back in, as its editors read them. */
export function useWindowDistractionFree(store: WindowStore): DistractionFreeState {
  const distractionFree = useWindowValue(store, (w) => w.distractionFree);
  const allowed = useWindowValue(store, (w) => w.chromeAllowed);
  return useMemo(() => ({ distractionFree, allowed, toggle: (key: ChromeKey) => toggleChromeAllowed(store, key) }), [distractionFree, allowed, store]);
}
