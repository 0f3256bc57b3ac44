// A project window's selection, its boards' and filters' sessions and its AI panel's width and
// provider, as the window's store holds them, and their writing to the project's stored UI session. A write changes only the members
// this window holds, so that what the card windows keep there (their geometry, the AI panel's
// width) stays as they left it. The View menu's switches, the tab keys and the moves along the
// shown card's sequence are here too.
import type { Backend } from '../native/backend';
import { type ShellSelection, projectOf, rootOf } from '../native/types';
import { type AiPanelSession, type BoardSession, boardSessionKey, defaultBoardSession } from '../native/uiSession';
import { messageOf } from '../native/errors';
import { type ActionContext, type WindowStores, cardWindow, showError, shownBoardOf } from './actionContext';
import { closeCardTab, closeContinuousDocument, cycleTab, openContinuousDocument, replaceActiveTab } from './tabs';
import { setWindow } from './windowStore';

/** The root of the project open in the window; null while none is. */
export const projectRootOf = (c: Pick<WindowStores, 'workspace'>): string | null => rootOf(c.workspace.current());

/** What a write of the stored session changes; the rest is what the window's store holds at the write. */
export interface SessionWrite {
  sessions?: Record<string, BoardSession>;
  selection?: ShellSelection | null;
  recentCards?: string[];
}

/** Writes the window's session to the project's stored UI session; nothing while no project is open. */
export function writeSession(c: WindowStores, next: SessionWrite): void {
  const root = projectRootOf(c);
  if (!root) return;
  const held = c.window.get();
  c.native
    .updateUiSession({
      sessions: next.sessions ?? held.sessions,
      lastSelection: next.selection !== undefined ? next.selection : held.selection,
      recentOpenedCardIds: next.recentCards ?? held.recentCards,
    })
    .catch(() => {});
}

/** Changes the AI panel's width or provider in the window's store and, while a project is open, in its stored session. */
export function changeAiPanel(c: WindowStores, change: Partial<AiPanelSession>): void {
  const next = { ...c.window.get().aiPanel, ...change };
  setWindow(c.window, 'aiPanel', next);
  if (!projectRootOf(c)) return;
  c.native.updateUiSession({ aiPanel: next }).catch(() => {});
}

/** Every board's and filter's session at once, stored unless `store` is false. */
export function replaceSessions(c: WindowStores, next: Record<string, BoardSession>, store = true): void {
  setWindow(c.window, 'sessions', next);
  // What the window holds once its followers have seen the change, which they may have added to
  // (the offsets of a board's tab kept as it is left): stored as it stands, not as it was given.
  if (store) writeSession(c, { sessions: c.window.get().sessions });
}

/** Changes the session of the board or filter `target` (a fresh one when it has none yet) and stores it; nothing for a selection without tabs. */
export function updateBoardSession(c: WindowStores, target: ShellSelection | null, change: (session: BoardSession) => BoardSession): void {
  const key = boardSessionKey(target);
  if (!key) return;
  const held = c.window.get().sessions;
  replaceSessions(c, { ...held, [key]: change(held[key] ?? defaultBoardSession()) });
}

export interface ContinuousToggle {
  backend: Pick<Backend, 'continuousWindowIsOpen' | 'openOrFocusContinuousWindow'>;
  boardId: string;
  session: BoardSession;
  /** The card of the tab shown, where an opened document starts. */
  tabCardId: string | null;
  update: (change: (session: BoardSession) => BoardSession) => void;
  record: (event: string) => void;
}

/** The board's continuous document: its own window when one is open, else the tab opened or closed. */
export async function toggleContinuousDocument({ backend, boardId, session, tabCardId, update, record }: ContinuousToggle): Promise<void> {
  try {
    if (await backend.continuousWindowIsOpen(boardId)) {
      await backend.openOrFocusContinuousWindow(boardId);
      return;
    }
  } catch {
    // Without an answer the document opens here.
  }
  if (session.continuousDocumentOpen) return update((s) => closeContinuousDocument(s));
  update((s) => openContinuousDocument(s, tabCardId ?? s.continuousAnchorCardId));
  record('view_continuous');
  record('edit_mode_continuous');
}

/** The session of the board or filter a project window shows; a fresh one while it has none. */
export const shownSession = (c: Pick<WindowStores, 'window'>): BoardSession => {
  const held = c.window.get();
  return held.sessions[boardSessionKey(held.selection) ?? ''] ?? defaultBoardSession();
};

/** The kanban board a project window shows, whose list view and continuous document the View menu switches; null while none. */
export const switchableBoard = (c: Pick<WindowStores, 'workspace' | 'window'>) => {
  const board = c.window.get().kind === 'project' ? shownBoardOf(c) : null;
  return board && board.kind !== 'timeline' ? board : null;
};

/** Switches the shown board between its columns and its list, back on the board's tab. */
export function toggleListView(c: WindowStores): void {
  updateBoardSession(c, c.window.get().selection, (s) => ({ ...s, boardDisplayMode: s.boardDisplayMode === 'list' ? 'board' : 'list', activeTab: 'board' }));
}

/** The View menu's switch of the shown board's continuous document, as the board's own button does it. */
export function toggleShownContinuousDocument(c: WindowStores): void {
  const board = switchableBoard(c);
  if (!board) return;
  const selection = c.window.get().selection;
  const session = shownSession(c);
  const tabCardId = projectOf(c.workspace.current())?.cards.some((card) => card.id === session.activeTab) ? session.activeTab : null;
  void toggleContinuousDocument({
    backend: c.native,
    boardId: board.id,
    session,
    tabCardId,
    update: (change) => updateBoardSession(c, selection, change),
    record: (event) => void c.native.recordAppEvent(event).catch(() => {}),
  });
}

/** Makes the next (or the previous) tab of the shown board or filter the active one. */
export function cycleShownTab(c: WindowStores, step: 1 | -1): void {
  updateBoardSession(c, c.window.get().selection, (s) => cycleTab(s, step));
}

/** Closes the active card tab, or the continuous document while it is the tab shown; the board's tab stays. */
export function closeShownEditorTab(c: WindowStores): void {
  updateBoardSession(c, c.window.get().selection, (s) =>
    s.activeTab === 'continuous' ? closeContinuousDocument(s) : s.activeTab !== 'board' ? closeCardTab(s, s.activeTab) : s,
  );
}

// The windows moving along their sequence now: one move at a time.
const moving = new WeakSet<object>();

/**
 * Moves a project window's card tab (or the continuous document's anchor) to another card of its
 * sequence, once the focused editor has saved its card; a move asked while one runs is dropped.
 */
export function moveInSequence(c: WindowStores & Pick<ActionContext, 'editor'>, target: string): Promise<void> | undefined {
  if (moving.has(c.window)) return;
  moving.add(c.window);
  const save = c.editor.get().save?.() ?? Promise.resolve();
  return save
    .then(() => {
      const selected = c.window.get().selection;
      if (!selected || !boardSessionKey(selected)) return;
      updateBoardSession(c, selected, (s) => {
        if (s.continuousDocumentOpen) return { ...s, continuousAnchorCardId: target, activeTab: 'continuous' };
        if (s.activeTab === 'board' || s.activeTab === 'continuous') return s;
        return replaceActiveTab(s, s.activeTab, target);
      });
    })
    .catch((failure: unknown) => showError(c)(messageOf(failure)))
    .finally(() => moving.delete(c.window));
}

/** Shows another card of the shown card's sequence: a view's (or a card window's) own move, else the project window's. */
export function showInSequence(c: ActionContext, target: string): void {
  const view = c.window.get().viewNavigation;
  if (view) view.navigate(target);
  else if (!cardWindow(c)) void moveInSequence(c, target);
}
