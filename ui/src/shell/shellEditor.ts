// The main window's card editors: the focused editor's session, save and draft in the window's
// editor store, and the host every card editor of the window is given (splitting, sequence moves, card links).
import { type Dispatch, type MutableRefObject, type SetStateAction, useCallback, useMemo, useState } from 'react';
import type { Backend } from '../native/backend';
import type { Project, ShellSelection, WorkspaceState } from '../native/types';
import { boardSessionKey } from '../native/uiSession';
import type { CardEditorHost } from '../editor/CardEditor';
import { setWorkspace, workspaceStore } from '../workspace/workspaceStore';
import { afterSplit, shownCardNeighbours } from './cardOpening';
import { createEditorStore, editorRef, focusedEditor, registerEditorSession } from './editorStore';
import { type NavigationHistory, type NavigationLocation, recordNavigation } from './navigation';
import type { useStoredSession } from './useStoredSession';
import type { ViewNavigation } from './windowStore';
import { shownWorkspace } from './selection';
import { type WindowStore, noteSplitSource, setWindow } from './windowStore';
import { moveInSequence } from './windowSessions';

/** The focused editor of the window, held in the window's editor store, which the menus, the palette and the shortcuts act on. */
export function useShellEditor() {
  const [editorStore] = useState(createEditorStore);
  const [editorSave] = useState(() => editorRef(editorStore, 'save'));
  const [editorDraftFlush] = useState(() => editorRef(editorStore, 'flushDraft'));
  const [editorSession] = useState(() => editorRef(editorStore, 'session'));
  const [editorActive, setEditorActive] = useState(false);
  const shellEditor = () => focusedEditor(editorStore);

  return { editorStore, editorSave, editorDraftFlush, editorSession, editorActive, setEditorActive, shellEditor };
}

export interface CardEditorHostInput {
  backend: Backend;
  windowStore: WindowStore;
  project: Project | null;
  selection: ShellSelection | null;
  stored: ReturnType<typeof useStoredSession>;
  editor: ReturnType<typeof useShellEditor>;
  navigation: MutableRefObject<NavigationHistory>;
  currentLocation: () => NavigationLocation | null;
  openCardInPopup: (cardId: string) => Promise<void>;
  runWorkspaceCommand: (call: () => Promise<WorkspaceState>) => Promise<WorkspaceState | null>;
  setError: (message: string | null) => void;
  distractionFree: boolean;
  setDistractionFree: Dispatch<SetStateAction<boolean>>;
  focusMatch: CardEditorHost['focusMatch'];
  onFocusHandled: CardEditorHost['onFocusHandled'];
}

/** The host of the window's card editors, and the previous and next card of the one shown. */
export function useCardEditorHost(input: CardEditorHostInput) {
  const { backend, project, selection, navigation, currentLocation, openCardInPopup, runWorkspaceCommand, setError } = input;
  const { distractionFree, setDistractionFree } = input;
  const { live, sessions, updateBoardSession } = input.stored;
  const { editorStore, editorSave, editorDraftFlush, setEditorActive } = input.editor;
  const wordFindDialogs = { focusMatch: input.focusMatch, onFocusHandled: input.onFocusHandled };
  // The neighbours of the card tab shown, in the board or filter it was opened from.
  const sequenceCard = shownWorkspace(project, selection, sessions, null).activeCard;
  // A view that keeps its own sequence of cards (the timeline's open card) registers it in the window's store.
  const { windowStore } = input;
  const setViewNavigation = useCallback((next: ViewNavigation | null) => setWindow(windowStore, 'viewNavigation', next), [windowStore]);
  const cardNavigation = useMemo(
    () => (project ? shownCardNeighbours(project, selection, windowStore.get().sequenceContext, sequenceCard) : null),
    [project, sequenceCard, selection],
  );

  const cardEditorHost = useMemo<CardEditorHost>(
    () => ({
      onNavigateCard: (cardId) => {
        const destination: NavigationLocation = { kind: 'card', cardId, surface: 'window' };
        navigation.current = recordNavigation(navigation.current, currentLocation(), destination);
        void openCardInPopup(cardId);
      },
      onSplitCard: async (source, prefix, suffix, mode) => {
        await editorSave.current?.();
        const target = live.current.selection;
        const result = await backend.splitCard(source, prefix, suffix, target?.kind === 'board' ? target.id : null);
        setWorkspace(result.state);
        const newCard: string = result.newCardId;
        if (mode === 'switch') noteSplitSource(windowStore, newCard, source);
        if (target && boardSessionKey(target)) updateBoardSession(target, (s) => afterSplit(s, source, newCard, mode));
        backend
          .migrateInlineCommentsOnSplit({ sourceCardId: source, newCardId: newCard, sourceBodyBefore: result.originalBody, prefixBody: prefix, suffixBody: suffix })
          .catch(() => {});
        return newCard;
      },
      onProjectUndo: async (redo) => {
        await runWorkspaceCommand(() => (redo ? backend.redoProject() : backend.undoProject()));
      },
      cardNavigation,
      onSequenceNavigate: (target) => moveInSequence({ workspace: workspaceStore, window: windowStore, native: backend, editor: editorStore }, target),
      onError: setError,
      onRegisterSave: (save) => (editorSave.current = save),
      onRegisterDraftFlush: (flush) => (editorDraftFlush.current = flush),
      distractionFree,
      onDistractionFreeChange: setDistractionFree,
      onRegisterEditorSession: (session) => {
        registerEditorSession(editorStore, session);
        setEditorActive(session !== null);
      },
      focusMatch: wordFindDialogs.focusMatch,
      onFocusHandled: wordFindDialogs.onFocusHandled,
    }),
    [
      backend,
      cardNavigation,
      currentLocation,
      distractionFree,
      openCardInPopup,
      runWorkspaceCommand,
      updateBoardSession,
      wordFindDialogs.focusMatch,
      wordFindDialogs.onFocusHandled,
    ],
  );

  return { cardEditorHost, cardNavigation, setViewNavigation };
}
