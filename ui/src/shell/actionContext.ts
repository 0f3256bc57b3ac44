// What an action of the menus, the palette and the shortcuts runs against: the window's stores
// and the native layer. A row of the action table reads what it needs from here when it is drawn
// or run, so the same row gives the same answer wherever it is shown.
import { commentsHubState } from '../editor/commentsHub';
import { grammarState } from '../grammar/grammarStore';
import type { Backend } from '../native/backend';
import { runWorkspaceCommand } from '../native/commandRunner';
import { type Board, type WorkspaceState, boardById, projectOf } from '../native/types';
import { boardContext, cardNeighbours, shownBoard, shownCardNeighbours } from './cardOpening';
import { aiPanelOffered, shownWorkspace } from './selection';
import { type WorkspaceStore, workspaceStore } from '../workspace/workspaceStore';
import { type EditorStore, focusedEditor } from './editorStore';
import type { ShortcutKeys } from '../kit/ShortcutBindings';
import type { Store } from '../kit/store';
import { type WindowStore, setWindow } from './windowStore';

export interface ActionContext {
  /** The window's workspace: the open project and its history. */
  workspace: WorkspaceStore;
  /** What the window keeps beside its workspace: dialogs, panels, switches, its error banner. */
  window: WindowStore;
  /** The window's focused card editor. */
  editor: EditorStore;
  native: Backend;
  /** The window's shortcut bindings: the keys the menus show beside their items. */
  shortcuts: Pick<Store<ShortcutKeys>, 'get'>;
}

/** A window's action context: the page's workspace, the window's stores, the native layer and the window's shortcut bindings. */
export const windowActionContext = (window: WindowStore, editor: EditorStore, native: Backend, shortcuts: ActionContext['shortcuts']): ActionContext => ({
  workspace: workspaceStore,
  window,
  editor,
  native,
  shortcuts,
});

/** The stores and the native layer a command of the window's workspace needs. */
export type WindowStores = Pick<ActionContext, 'workspace' | 'window' | 'native'>;

/** Shows a message in the window's error banner; null takes the banner away. */
export const showError = (c: Pick<ActionContext, 'window'>) => (message: string | null) => setWindow(c.window, 'error', message);

/** A workspace command whose answer becomes the window's state; a failure shows in the window's banner. */
export const runInWindow = (c: WindowStores, call: () => Promise<WorkspaceState>): Promise<WorkspaceState | null> =>
  runWorkspaceCommand(call, c.workspace.set, showError(c));

// What the window shows, as its stores hold it: read by the rows when they are drawn or run.

/** A card window: it leaves the board's views to the project's windows. */
export const cardWindow = (c: Pick<ActionContext, 'window'>): boolean => c.window.get().kind === 'card';

// What the window shows of its project: its selection and sessions, or a card window's card.
type Shown = Pick<ActionContext, 'workspace' | 'window'>;
const shownProject = (c: Pick<ActionContext, 'workspace'>) => projectOf(c.workspace.current());
// A card window's selection is the board or filter it was opened from.
const originBoard = (c: Pick<ActionContext, 'window'>) => {
  const from = c.window.get().selection;
  return from?.kind === 'board' ? from.id : null;
};
const shownOf = (c: Shown) => {
  const held = c.window.get();
  return shownWorkspace(shownProject(c), cardWindow(c) ? null : held.selection, held.sessions, held.windowCard);
};

/** The board the window shows: a project window's selected board, a card window's board of its card. */
export function shownBoardOf(c: Shown): Board | null {
  const project = shownProject(c);
  const held = c.window.get();
  if (!project) return null;
  if (!cardWindow(c)) return (held.selection?.kind === 'board' && boardById(project, held.selection.id)) || null;
  return (held.windowCard !== null && shownBoard(project, held.windowCard, originBoard(c))) || null;
}

export const boardOpen = (c: Shown): boolean => shownBoardOf(c) !== null;
export const kanbanBoardOpen = (c: Shown): boolean => {
  const board = shownBoardOf(c);
  return !!board && board.kind !== 'timeline';
};
export const shownBoardId = (c: Shown): string | null => shownBoardOf(c)?.id ?? null;
/** Whether the window shows the tabs of a board or a filter: a project window's. */
export const tabsShown = (c: Shown): boolean => shownOf(c).tabsShown;
/** Whether the window shows a card: in a card tab, in the continuous document or in a card window. */
export const cardOpen = (c: Shown): boolean => shownOf(c).cardOpen;
/** The card the window shows in a tab (or as the continuous document's anchor), else in its card window. */
export const shownCardId = (c: Shown): string | null => shownOf(c).activeCard ?? c.window.get().windowCard;
export const listView = (c: Shown): boolean => shownOf(c).boardSession.boardDisplayMode === 'list';
export const continuousDocumentOpen = (c: Shown): boolean => shownOf(c).boardSession.continuousDocumentOpen === true;
/** Whether the continuous document is the tab shown. */
export const continuousDocumentShown = (c: Shown): boolean => continuousDocumentOpen(c) && shownOf(c).boardSession.activeTab === 'continuous';
/** Whether the window offers the AI panel: a project window's, beside a board or a filter outside distraction-free mode. */
export const aiPanelAvailable = (c: Shown): boolean => !cardWindow(c) && aiPanelOffered(shownProject(c), c.window.get().selection, c.window.get().distractionFree);

/** The previous and next card of the card shown: a view's own sequence, else the order of the board or filter it was opened from. */
export function cardNavigation(c: Shown): { previousId: string | null; nextId: string | null } | null {
  const held = c.window.get();
  if (held.viewNavigation) return { previousId: held.viewNavigation.previousId, nextId: held.viewNavigation.nextId };
  const project = shownProject(c);
  if (!project) return null;
  if (!cardWindow(c)) return shownCardNeighbours(project, held.selection, held.sequenceContext, shownOf(c).activeCard);
  return held.windowCard === null ? null : cardNeighbours(project, boardContext(project, held.windowCard, originBoard(c)), held.windowCard);
}

/** Whether the window's workspace holds an open project (a card window's, once it has read it). */
export const projectOpen = (c: Pick<ActionContext, 'workspace'>): boolean => c.workspace.current()?.kind === 'project-open';

/** Whether a card editor is focused in the window. */
export const editorActive = (c: Pick<ActionContext, 'editor'>): boolean => focusedEditor(c.editor) !== null;

/** Whether the window is in distraction-free mode: a project window's only while it shows an editor. */
export const distractionFreeOn = (c: Pick<ActionContext, 'window' | 'editor'>): boolean =>
  c.window.get().distractionFree && (cardWindow(c) || editorActive(c));

/** Whether the format items apply: the focused editor's format commands, outside its Markdown source. */
export const formatEnabled = (c: Pick<ActionContext, 'editor'>): boolean => c.editor.get().formatEnabled;
/** Whether the focused editor's card is formatted as a screenplay. */
export const screenplayEffective = (c: Pick<ActionContext, 'editor'>): boolean => c.editor.get().screenplay;
/** Whether the window's menus leave out the File menu (and its palette): a card window's. */
export const omitFile = cardWindow;

// What the focused editor can do at its caret, as the window last asked it.
const capabilities = (c: Pick<ActionContext, 'editor'>) => c.editor.get().capabilities;
export const canSplitCard = (c: Pick<ActionContext, 'editor'>): boolean => capabilities(c).canSplitCard;
export const canAddComment = (c: Pick<ActionContext, 'editor'>): boolean => capabilities(c).canAddComment;
/** Whether the selection can become a note or a task: a project window's editor only. */
export const canCreateFromSelection = (c: Pick<ActionContext, 'window' | 'editor'>): boolean => !cardWindow(c) && capabilities(c).canCreateFromSelection;

/** The project's boards of that role with a column to put a card in: where a selection can become a note or a task. */
export const boardsWithRole = (c: Pick<ActionContext, 'workspace'>, role: 'notes' | 'tasks'): { id: string; name: string }[] =>
  (projectOf(c.workspace.current())?.boards ?? []).filter((b) => b.role === role && (b.columns?.length ?? 0) > 0).map((b) => ({ id: b.id, name: b.name }));

/** Whether the References panel is open: a project window's while it holds a project, a card window's always. */
export const referencesOpen = (c: Pick<ActionContext, 'workspace' | 'window'>): boolean =>
  commentsHubState().referencesOpen && (cardWindow(c) || projectOpen(c));

/** Whether the project's grammar highlighting is on, as a project window shows it; a card window leaves it to them. */
export const grammarHighlightingOn = (c: Pick<ActionContext, 'window'>): boolean => !cardWindow(c) && grammarState().enabled;

/** The application's project windows, as the window last read them. */
export const projectWindowList = (c: Pick<ActionContext, 'window'>): { label: string; title: string }[] => c.window.get().projectWindows;

/**
 * Whether Undo (or Redo) has a step to take: a card window steps its editor's own history, a
 * project window the project's history or the focused editor's.
 */
export function canStep(c: Pick<ActionContext, 'workspace' | 'window' | 'editor'>, redo: boolean): boolean {
  const focused = focusedEditor(c.editor);
  const own = () => !!(redo ? focused?.canRedo?.() : focused?.canUndo?.());
  if (c.window.get().kind === 'card') return own();
  const held = c.workspace.current();
  return held?.kind === 'project-open' ? (redo ? held.history.canRedo : held.history.canUndo) || own() : false;
}
