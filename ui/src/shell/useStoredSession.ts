// The window's stored UI session: each board's and filter's tabs, the recent cards and the AI
// panel's width and provider, read once per project root and written again (after reading the
// stored one, so that card windows' geometry is kept) whenever they change.
import { type Dispatch, type SetStateAction, useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import type { Project, ShellSelection } from '../native/types';
import {
  type AiPanelSession,
  type BoardSession,
  type UiSession,
  AI_PANEL_WIDTH,
  boardSessionKey,
  defaultBoardSession,
  emptyUiSession,
  withoutOpenTabs,
} from '../native/uiSession';
import { restoredSelection } from './selection';
import { replaceVanishedCards } from './cardOpening';

export interface StoredSessionInput {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  mainStrip: boolean;
  selection: ShellSelection | null;
  setSelection: Dispatch<SetStateAction<ShellSelection | null>>;
}

/** How long reopened tabs stay open before their reopening counts as done (a crash in that time
 * keeps the next start from reopening them). */
export const TAB_REOPENING_SETTLE_MS = 5000;

export function useStoredSession({ backend, project, projectRoot, mainStrip, selection, setSelection }: StoredSessionInput) {
  const [sessions, setSessions] = useState<Record<string, BoardSession>>({});
  const [recentCards, setRecentCards] = useState<string[]>([]);
  const [sessionLoaded, setSessionLoaded] = useState(false);
  const [aiPanelSession, setAiPanelSession] = useState<AiPanelSession>({ width: AI_PANEL_WIDTH.initial });
  // Why the stored tabs were not reopened, until dismissed.
  const [tabsNotice, setTabsNotice] = useState<string | null>(null);
  // Cards split off in "switch" mode, by the card they came from.
  const splitSources = useRef(new Map<string, string>());

  // Live values for callbacks registered once.
  const live = useRef({ sessions, selection, recentCards, projectRoot });
  live.current = { sessions, selection, recentCards, projectRoot };

  // Writing the stored session: read it again first so that card windows' geometry is kept.
  const writeSession = useCallback(
    (next: { sessions?: Record<string, BoardSession>; selection?: ShellSelection | null; recentCards?: string[] }) => {
      const root = live.current.projectRoot;
      if (!root) return;
      const selected = next.selection !== undefined ? next.selection : live.current.selection;
      backend
        .getUiSession()
        .catch(() => emptyUiSession())
        .then((stored: UiSession) => {
          if (live.current.projectRoot !== root) return;
          return backend.setUiSession({
            sessions: next.sessions ?? live.current.sessions,
            lastSelection: selected,
            recentOpenedCardIds: next.recentCards ?? live.current.recentCards,
            cardWindowGeometry: stored.cardWindowGeometry,
            ...(stored.aiPanel ? { aiPanel: stored.aiPanel } : {}),
          });
        })
        .catch(() => {});
    },
    [backend],
  );

  // Reading the stored session once per project root.
  const loadedRoot = useRef<string | null>(null);
  useEffect(() => {
    if (!projectRoot || !project) {
      setSessions({});
      setRecentCards([]);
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
      setAiPanelSession(stored.aiPanel ?? { width: AI_PANEL_WIDTH.initial });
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
    (target: ShellSelection | null, change: (session: BoardSession) => BoardSession) => {
      const key = boardSessionKey(target);
      if (!key) return;
      const nextSessions = { ...live.current.sessions, [key]: change(live.current.sessions[key] ?? defaultBoardSession()) };
      live.current.sessions = nextSessions;
      setSessions(nextSessions);
      writeSession({ sessions: nextSessions });
    },
    [writeSession],
  );


  /** Every board's and filter's tabs at once, stored unless `store` is false. */
  const replaceSessions = useCallback(
    (next: Record<string, BoardSession>, store = true) => {
      live.current.sessions = next;
      setSessions(next);
      if (store) writeSession({ sessions: next });
    },
    [writeSession],
  );

  // A card split off and then undone: whatever showed it shows the card it came from.
  useEffect(() => {
    if (!project) return;
    const next = replaceVanishedCards(live.current.sessions, project, splitSources.current);
    if (next !== live.current.sessions) replaceSessions(next);
  }, [project, replaceSessions]);

  // The panel's width and provider live in the project's UI session, read again before writing.
  const storeAiPanelSession = (next: AiPanelSession) => {
    setAiPanelSession(next);
    const root = live.current.projectRoot;
    if (!root) return;
    backend
      .getUiSession()
      .then((stored: UiSession) => (live.current.projectRoot === root ? backend.setUiSession({ ...stored, aiPanel: next }) : undefined))
      .catch(() => {});
  };

  return {
    live,
    sessions,
    replaceSessions,
    updateBoardSession,
    writeSession,
    recentCards,
    setRecentCards,
    sessionLoaded,
    setSessionLoaded,
    splitSources,
    aiPanelSession,
    storeAiPanelSession,
    tabsNotice,
    dismissTabsNotice: () => setTabsNotice(null),
  };
}
