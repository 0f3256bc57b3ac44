// The window the menu tests start from: nothing open, every setting at its default, fresh stores.
import { closeReferences, openReferences, subscribeCommentsHub } from '../editor/commentsHub';
import { changeGrammarState, subscribeGrammarState } from '../grammar/grammarStore';
import type { Backend } from '../native/backend';
import type { Project, WorkspaceState } from '../native/types';
import { type BoardSession, defaultBoardSession } from '../native/uiSession';
import { type ShortcutKeys, shortcutKeysFor } from '../kit/ShortcutBindings';
import { createWorkspaceStore } from '../workspace/workspaceStore';
import type { ActionContext } from './actionContext';
import { createEditorStore } from './editorStore';
import type { MenuEditorSession } from './menuTypes';
import { type WindowKind, type WindowState, createWindowStore } from './windowStore';

/** A window's shortcut bindings, as `ActionContext.shortcuts` holds them: the defaults of the platform under the given overrides. */
export const shortcutsFor = (mac = false, overrides: Record<string, string> = {}): ActionContext['shortcuts'] => {
  const keys: ShortcutKeys = shortcutKeysFor(mac, overrides);
  return { get: () => keys };
};

/** An object whose every member records its name (and arguments) when called, but for the given answers. */
export const recording = (calls: string[], prefix: string, answers: Record<string, unknown> = {}) =>
  new Proxy({} as Record<string, unknown>, {
    get: (_, name: string) => (name in answers ? answers[name] : (...args: unknown[]) => void calls.push([`${prefix}${name}`, ...args].join(' '))),
    has: () => true,
  });

/** A board a test window lists by name. */
type Named = { id: string; name: string };

/**
 * What a test window shows of its project, put in the window's store as the window would hold it: a
 * board shown (a kanban board, else a timeline; "b1" unless named) as the selection of a project
 * window or the board a card window was opened from, a card shown (in a tab of that board, else in a
 * card window; "c2" unless named), the board's list view and continuous document, and the previous
 * and next card as a view's own sequence gives them. Showing a board opens the project.
 */
export interface ShownView {
  boardOpen?: boolean;
  kanbanBoardOpen?: boolean;
  shownBoardId?: string;
  cardOpen?: boolean;
  shownCardId?: string;
  listView?: boolean;
  continuousDocumentOpen?: boolean;
  cardNavigation?: { previousId: string | null; nextId: string | null; navigate?: (cardId: string) => void };
}

/**
 * What a test window shows. Among it, what the window's and the page's stores hold: a project open
 * (then in the workspace store, unless the window gives its own) and the project's history, the
 * project's notes and tasks boards (put in the project), the project windows the window read (the
 * main window unless given), and whether the References panel is open and grammar highlighting on.
 */
export type Shown = ShownView & {
  projectOpen?: boolean;
  canUndo?: boolean;
  canRedo?: boolean;
  createNoteBoards?: Named[];
  createTaskBoards?: Named[];
  projectWindows?: { label: string; title: string }[];
  referencesOpen?: boolean;
  grammarHighlightingEnabled?: boolean;
  /** Whether a card editor is focused: the given editor, or one that does nothing; without it, whether one is given. */
  editorActive?: boolean;
  distractionFree?: boolean;
  /** What the focused editor can do at its caret, in the editor store. */
  canSplitCard?: boolean;
  canAddComment?: boolean;
  canCreateFromSelection?: boolean;
  /** Whether the focused editor's format commands apply, and whether its card is a screenplay, as the editor store holds them. */
  formatEnabled?: boolean;
  screenplayEffective?: boolean;
};

export interface TestWindow {
  /** What the window shows. */
  state?: Shown;
  /** The focused editor's session; none when absent. */
  editor?: MenuEditorSession | null;
  /** The focused editor's save; none when absent. */
  save?: () => Promise<void>;
  kind?: WindowKind;
  window?: Partial<WindowState>;
  /** The project open in the workspace store (its members over an empty project); none when absent. */
  project?: Partial<Project>;
  native?: Backend;
  /** The window's shortcut bindings; the defaults of a PC unless given. */
  shortcuts?: ActionContext['shortcuts'];
}

/**
 * What an act did, its own later steps included (a command may wait for another first): the calls
 * recorded meanwhile. The window's store is put back as it was, so that the next act starts alike.
 */
export async function ranBy(c: ActionContext, calls: string[], act: () => unknown): Promise<string[]> {
  const held = c.window.get();
  calls.length = 0;
  act();
  await new Promise((settled) => setTimeout(settled, 0));
  const done = [...calls];
  c.window.set(held);
  return done;
}

/** A save that records that it ran and succeeds. */
export const recordingSave = (calls: string[]) => () => (calls.push('editor.save'), Promise.resolve());

/** A native layer that records each call (and its arguments) and answers with a promise that never settles. */
export const recordingNative = (calls: string[]) =>
  new Proxy({} as Backend, {
    get: (_, name: string) => (...args: unknown[]) => {
      calls.push([`native.${name}`, ...args.map((arg) => (typeof arg === 'string' ? arg : JSON.stringify(arg)))].join(' '));
      return new Promise(() => {});
    },
  });

/**
 * Records each change of the window's store as the members it changed ("window.dialogs.about true"),
 * and each change of the page's references and grammar stores by name; the returned function stops.
 */
export function recordStoreChanges(c: ActionContext, calls: string[]): () => void {
  const stops = [subscribeCommentsHub(() => void calls.push('references')), subscribeGrammarState(() => void calls.push('grammar'))];
  let held = c.window.get();
  stops.push(c.window.subscribe(() => {
    const next = c.window.get();
    const changed = (path: string, before: Record<string, unknown>, after: Record<string, unknown>, deep: boolean) => {
      for (const key of new Set([...Object.keys(before), ...Object.keys(after)])) {
        if (Object.is(before[key], after[key])) continue;
        const inner = after[key] ?? before[key];
        if (deep && inner && typeof inner === 'object' && !(inner instanceof Set)) changed(`${path}.${key}`, (before[key] ?? {}) as Record<string, unknown>, (after[key] ?? {}) as Record<string, unknown>, false);
        else calls.push(`${path}.${key} ${JSON.stringify(after[key], (_, v: unknown) => (v instanceof Set ? [...v] : v)) ?? 'closed'}`);
      }
    };
    changed('window', held as never, next as never, true);
    held = next;
  }));
  return () => stops.forEach((stop) => stop());
}

// An editor that answers every call with nothing.
const idleEditor = new Proxy({}, { get: () => () => undefined });

/** A window's action context over fresh stores; the native layer answers every call with a promise that never settles unless given. */
export function contextFor(w: TestWindow = {}): ActionContext {
  const { projectOpen, canUndo = false, canRedo = false, createNoteBoards = [], createTaskBoards = [], ...rest } = w.state ?? {};
  const { projectWindows = [{ label: 'main', title: 'Norvi' }], referencesOpen = false, grammarHighlightingEnabled = false, ...more } = rest;
  const { editorActive = !!w.editor, distractionFree = false, canSplitCard = false, canAddComment = false, canCreateFromSelection = false, ...most } = more;
  const { formatEnabled = false, screenplayEffective = false, ...viewed } = most;
  const { boardOpen, kanbanBoardOpen, shownBoardId = 'b1', cardOpen, shownCardId = 'c2', listView, continuousDocumentOpen, cardNavigation } = viewed;
  const kind = w.kind ?? 'project';
  const board = boardOpen || kanbanBoardOpen ? { id: shownBoardId, name: 'Plot', kind: kanbanBoardOpen ? 'kanban' : 'timeline', columns: [] } : null;
  // A card window always shows its card; a project window shows a card in a card window only beside no board.
  const windowCard = (kind === 'card' ? cardOpen || board : cardOpen && !board) ? shownCardId : null;
  const session: BoardSession = { ...defaultBoardSession(), boardDisplayMode: listView ? 'list' : 'board', continuousDocumentOpen: !!continuousDocumentOpen };
  const view: Partial<WindowState> = {
    selection: board ? { kind: 'board', id: board.id } : null,
    sessions: board && kind === 'project' ? { [board.id]: cardOpen ? { ...session, openCardIds: [shownCardId], activeTab: shownCardId } : session } : {},
    windowCard,
    viewNavigation: cardNavigation ? { navigate: () => {}, ...cardNavigation } : null,
  };
  const window = createWindowStore(kind, { projectWindows, distractionFree, ...view, ...w.window });
  const editor = createEditorStore();
  if (editorActive) editor.set({ ...editor.get(), session: (w.editor ?? idleEditor) as never });
  if (w.save) editor.set({ ...editor.get(), save: w.save });
  editor.set({ ...editor.get(), capabilities: { canSplitCard, canAddComment, canCreateFromSelection }, formatEnabled, screenplay: screenplayEffective });
  const workspace = createWorkspaceStore();
  const withRole = (role: string) => (b: Named) => ({ ...b, role, columns: [{ id: 'todo', name: 'To do' }] });
  const listed = [...createNoteBoards.map(withRole('notes')), ...createTaskBoards.map(withRole('tasks'))];
  if (w.project || projectOpen || board) {
    const project = { id: 'p', name: 'Novel', boards: [], cards: [], ...w.project } as Project;
    const given = project.boards.some((b) => b.id === board?.id);
    const shownBoards = project.boards.map((b) => (b.id === board?.id ? { ...b, columns: b.columns ?? [], kind: board.kind } : b));
    project.boards = [...shownBoards, ...(board && !given ? [board as never] : []), ...(listed as never[])];
    workspace.set({ kind: 'project-open', root: '/w/Novel', project, history: { canUndo, canRedo } } as WorkspaceState);
  }
  // The page's stores: the References panel and the project's grammar highlighting.
  if (referencesOpen) openReferences();
  else closeReferences();
  void changeGrammarState((current) => ({ ...current, enabled: grammarHighlightingEnabled }));
  return {
    workspace,
    window,
    editor,
    native: w.native ?? (new Proxy({}, { get: () => () => new Promise(() => {}) }) as Backend),
    shortcuts: w.shortcuts ?? shortcutsFor(),
  };
}
