// The window's stored UI session: each board's and filter's tabs, the recent cards and the AI
// panel's width and provider, read once per project root into the window's store and written
// again, member by member (so that the card windows' geometry is kept), whenever they change.
import { type SetStateAction, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { type Project, type ShellSelection, rootOf } from '../native/types';
import { type BoardSession, type UiSession, AI_PANEL_WIDTH, emptyUiSession, withoutOpenTabs } from '../native/uiSession';
import { workspaceStore } from '../workspace/workspaceStore';
import { restoredSelection } from './selection';
import { replaceVanishedCards } from './cardOpening';
import { keepBoardScroll } from './boardScroll';
import { NO_RECENT_CARDS, NO_SESSIONS, type WindowStore, setWindow, useWindowValue } from './windowStore';
import { type SessionWrite, replaceSessions as replaceSessionsOf, updateBoardSession as updateBoardSessionOf, writeSession as writeSessionOf } from './windowSessions';

export interface StoredSessionInput {
  backend: Backend;
  windowStore: WindowStore;
  project: Project | null;
  projectRoot: string | null;
  mainStrip: boolean;
}

/** How long reopened tabs stay open before their reopening counts as done (a crash in that time
 * keeps the next start from reopening them). */
export const TAB_REOPENING_SETTLE_MS = 5000;

/** What the window's callbacks read of its session at the moment they run: what its store holds then. */
export interface LiveSession {
  readonly sessions: Record<string, BoardSession>;
  readonly selection: ShellSelection | null;
  readonly recentCards: string[];
  readonly projectRoot: string | null;
}

export function useStoredSession({ backend, windowStore, project, projectRoot, mainStrip }: StoredSessionInput) {
  const stores = useMemo(() => ({ workspace: workspaceStore, window: windowStore, native: backend }), [windowStore, backend]);
  const selection = useWindowValue(windowStore, (w) => w.selection);
  const sessions = useWindowValue(windowStore, (w) => w.sessions);
  const recentCards = useWindowValue(windowStore, (w) => w.recentCards);
  const setSelection = useCallback((next: SetStateAction<ShellSelection | null>) => setWindow(windowStore, 'selection', next), [windowStore]);
  const setSessions = useCallback((next: Record<string, BoardSession>) => setWindow(windowStore, 'sessions', next), [windowStore]);
  const setRecentCards = useCallback((next: SetStateAction<string[]>) => setWindow(windowStore, 'recentCards', next), [windowStore]);
  const [sessionLoaded, setSessionLoaded] = useState(false);
  // Why the stored tabs were not reopened, until dismissed.
  const [tabsNotice, setTabsNotice] = useState<string | null>(null);

  // Live values for callbacks registered once: the window's store as it is when they run.
  const [live] = useState(() => ({
    current: {
      get sessions() {
        return windowStore.get().sessions;
      },
      get selection() {
        return windowStore.get().selection;
      },
      get recentCards() {
        return windowStore.get().recentCards;
      },
      get projectRoot() {
        return rootOf(workspaceStore.current());
      },
    } as LiveSession,
  }));

  // Writing the window's members of the stored session.
  const writeSession = useCallback((next: SessionWrite) => writeSessionOf(stores, next), [stores]);

  // Reading the stored session once per project root.
  const loadedRoot = useRef<string | null>(null);
  useEffect(() => {
    if (!projectRoot || !project) {
      setSessions(NO_SESSIONS);
      setRecentCards(NO_RECENT_CARDS);
      setSessionLoaded(false);
      loadedRoot.current = null;
      return;
    }
    if (loadedRoot.current === projectRoot) return;
    loadedRoot.current = projectRoot;
    let current = true;
    // A reopening the native side let begin is finished once its tabs have stayed open a while.
    let reopening: ReturnType<typeof setTimeout> | null = null;
    const finishReopening = () => {
      if (reopening === null) return;
      clearTimeout(reopening);
      reopening = null;
      backend.finishTabReopening().catch(() => {});
    };
    const take = (stored: UiSession, restore: boolean) => {
      if (!current) return;
      setSessions(stored.sessions);
      setRecentCards(stored.recentOpenedCardIds);
      setWindow(windowStore, 'aiPanel', stored.aiPanel ?? { width: AI_PANEL_WIDTH.initial });
      if (mainStrip && restore) setSelection(restoredSelection(project, stored.lastSelection));
      setSessionLoaded(true);
    };
    if (sessionLoaded) {
      // A project this window has just created keeps the selection it was given.
      backend.getUiSession().then((stored: UiSession) => take(stored, false), () => take(emptyUiSession(), false));
    } else {
      backend.getUiSession().then(
        (stored: UiSession) => {
          // The run before ended while reopening these tabs: the project opens without them.
          backend.beginTabReopening().then(
            (notice: string | null) => {
              if (!current) {
                if (notice === null) backend.finishTabReopening().catch(() => {});
                return;
              }
              if (notice !== null) {
                setTabsNotice(notice);
                take({ ...stored, sessions: withoutOpenTabs(stored.sessions) }, true);
                return;
              }
              reopening = setTimeout(finishReopening, TAB_REOPENING_SETTLE_MS);
              take(stored, true);
            },
            () => take(stored, true),
          );
        },
        () => take(emptyUiSession(), true),
      );
    }
    return () => {
      current = false;
      finishReopening();
    };
    // Only a new root reads the session again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [projectRoot, project !== null]);

  // Storing the selection and the recent cards whenever they change.
  const firstWrite = useRef(true);
  useEffect(() => {
    if (firstWrite.current) {
      firstWrite.current = false;
      return;
    }
    if (!sessionLoaded || !selection || !projectRoot) return;
    writeSession({ selection, recentCards });
  }, [selection, recentCards, sessionLoaded, projectRoot, writeSession]);

  const updateBoardSession = useCallback(
    (target: ShellSelection | null, change: (session: BoardSession) => BoardSession) => updateBoardSessionOf(stores, target, change),
    [stores],
  );

  /** Every board's and filter's tabs at once, stored unless `store` is false. */
  const replaceSessions = useCallback((next: Record<string, BoardSession>, store = true) => replaceSessionsOf(stores, next, store), [stores]);

  // The board's scroll position, kept in its session as its tab is left and put back as it comes back.
  useEffect(() => keepBoardScroll(stores), [stores]);

  // A card split off and then undone: whatever showed it shows the card it came from, and is forgotten.
  useEffect(() => {
    if (!project) return;
    const held = windowStore.get().splitSources;
    const sources = new Map(held);
    const next = replaceVanishedCards(live.current.sessions, project, sources);
    if (sources.size !== held.size) setWindow(windowStore, 'splitSources', sources);
    if (next !== live.current.sessions) replaceSessions(next);
  }, [project, replaceSessions]);

  return {
    live,
    selection,
    setSelection,
    sessions,
    replaceSessions,
    updateBoardSession,
    writeSession,
    recentCards,
    setRecentCards,
    sessionLoaded,
    setSessionLoaded,
    tabsNotice,
    dismissTabsNotice: () => setTabsNotice(null),
  };
}
