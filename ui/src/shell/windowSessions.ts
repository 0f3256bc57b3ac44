// A project window's selection and its boards' and filters' sessions, as the window's store holds
// them, and their writing to the project's stored UI session. The stored session is read again
// before each write, so that what the card windows keep there (their geometry, the AI panel's
// width) stays as they left it.
import type { ShellSelection } from '../native/types';
import { type BoardSession, type UiSession, boardSessionKey, defaultBoardSession, emptyUiSession } from '../native/uiSession';
import type { WindowStores } from './actionContext';
import { setWindow } from './windowStore';

/** The root of the project open in the window; null while none is. */
export const projectRootOf = (c: Pick<WindowStores, 'workspace'>): string | null => {
  const held = c.workspace.current();
  return held?.kind === 'project-open' ? held.root : null;
};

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
  const selected = next.selection !== undefined ? next.selection : c.window.get().selection;
  c.native
    .getUiSession()
    .catch(() => emptyUiSession())
    .then((stored: UiSession) => {
      if (projectRootOf(c) !== root) return;
      const held = c.window.get();
      return c.native.setUiSession({
        sessions: next.sessions ?? held.sessions,
        lastSelection: selected,
        recentOpenedCardIds: next.recentCards ?? held.recentCards,
        cardWindowGeometry: stored.cardWindowGeometry,
        ...(stored.aiPanel ? { aiPanel: stored.aiPanel } : {}),
      });
    })
    .catch(() => {});
}

/** Every board's and filter's session at once, stored unless `store` is false. */
export function replaceSessions(c: WindowStores, next: Record<string, BoardSession>, store = true): void {
  setWindow(c.window, 'sessions', next);
  if (store) writeSession(c, { sessions: next });
}

/** Changes the session of the board or filter `target` (a fresh one when it has none yet) and stores it; nothing for a selection without tabs. */
export function updateBoardSession(c: WindowStores, target: ShellSelection | null, change: (session: BoardSession) => BoardSession): void {
  const key = boardSessionKey(target);
  if (!key) return;
  const held = c.window.get().sessions;
  replaceSessions(c, { ...held, [key]: change(held[key] ?? defaultBoardSession()) });
}
