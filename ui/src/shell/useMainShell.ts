// The state and behaviour of a project window's body (main, project, board and filter windows),
// put together from the hooks of each feature: the stored session and its tabs, opening cards,
// the selection, the editors, projects and the first run, the AI, the dialogs and
// the menus. MainShellLayout draws what this gives.
import { type SetStateAction, useCallback, useState } from 'react';
import type { Backend } from '../native/backend';
import { closeCardTab } from './tabs';
import { useStoredSession } from './useStoredSession';
import { shownWorkspace } from './selection';
import { useWindowDialogs } from './useWindowDialogs';
import { windowActionContext } from './actionContext';
import { useCardEditorHost, useShellEditor } from './shellEditor';
import { useWorkspaceChoice } from './useWorkspaceChoice';
import { useShellAi } from './useShellAi';
import { useCardOpening } from './useCardOpening';
import { fillPreferenceDefaults } from './settings/preferences';
import { createWindowStoreWithPreferences, useAppPreferences } from './settings/useAppPreferences';
import { useDeferredViewsLoaded } from '../kit/deferred';
import { useCommentsHubValue } from '../editor/commentsHub';
import { useCrossBoardMove } from '../boards/crossBoardMove';
import { useShellDialogs } from './ShellDialogs';
import { useWordFindDialogs } from './wordFindDialogs';
import { useWritingAidsDialogs } from './WritingAidsDialogs';
import { useShortcutBindings } from '../kit/ShortcutBindings';
import { useUpdateController } from './updates/useUpdateController';
import { type PublishRequest, useShellPublishDialog } from '../publish/ShellPublishDialog';
import { useShellImportDialog } from '../import/ShellImportDialog';
import { useMemoryPass, useEditorCapabilities, useProjectWindowList, useUsageEvents } from './shellTimers';
import { useProjectOpening } from './useProjectOpening';
import { takeOpeningReadAtStart } from './openingAtStart';
import { useLinkOpening } from './useLinkOpening';
import { useNewerHistory } from './NewerHistoryNotice';
import { useUnreadFiles } from './UnreadFilesNotice';
import type { AppInfo, ShellSelection, WorkspaceState } from '../native/types';
import { projectOf, rootOf } from '../native/types';
import { runInWorkspace, useWorkspace } from '../workspace/workspaceStore';
import { highlightOn, setDialog, setDialogWriting, setDistractionFree as setDistractionFreeOf, setWindow, useWindowDistractionFree, useWindowValue } from './windowStore';
import type { ImportMode } from '../import/importRules';

export interface MainShellProps {
  appInfo: AppInfo | null;
  backend: Backend;
  initialBoardId?: string | null;
  boardWindow?: boolean;
  initialFilterId?: string | null;
  filterWindow?: boolean;
}



export function useMainShell(props: MainShellProps) {
  const { backend, initialBoardId = null, initialFilterId = null } = props;
  const workspace = useWorkspace();
  const mainStrip = !props.boardWindow && !props.filterWindow;
  const project = projectOf(workspace);
  const projectRoot = rootOf(workspace);

  // What the window keeps beside its workspace: one store of its own for as long as the window's body
  // lives, holding from the start the preferences the page read as it started and the board or
  // filter the window was opened on.
  const [atStart] = useState(() => (mainStrip ? takeOpeningReadAtStart() : null));
  const [windowStore] = useState(() =>
    createWindowStoreWithPreferences('project', {
      selection: initialFilterId ? { kind: 'filter', id: initialFilterId } : initialBoardId ? { kind: 'board', id: initialBoardId } : null,
      ...(atStart ? { recents: atStart.recents } : {}),
    }),
  );
  const error = useWindowValue(windowStore, (w) => w.error);
  const setError = useCallback((message: string | null) => setWindow(windowStore, 'error', message), [windowStore]);
  const showEditorToolbar = useWindowValue(windowStore, (w) => w.showEditorToolbar);
  const distractionFree = useWindowValue(windowStore, (w) => w.distractionFree);
  const setDistractionFree = useCallback((on: SetStateAction<boolean>) => setDistractionFreeOf(windowStore, on), [windowStore]);
  const allowances = useWindowDistractionFree(windowStore);
  const updatesOpen = useWindowValue(windowStore, (w) => w.dialogs.updates);
  const setUpdatesOpen = useCallback((open: boolean) => setDialog(windowStore, 'updates', open), [windowStore]);
  const updates = useUpdateController({ backend, appInfo: props.appInfo, distractionFree, dialogOpen: updatesOpen, onDialogOpenChange: setUpdatesOpen });
  const { keys } = useShortcutBindings();

  const stored = useStoredSession({ backend, windowStore, project, projectRoot, mainStrip });
  const newerHistory = useNewerHistory(workspace);
  const unreadFiles = useUnreadFiles(backend, projectRoot);
  const { live, selection, setSelection, sessions, updateBoardSession, recentCards, sessionLoaded, setSessionLoaded } = stored;

  // Preferences: read at mount and on every change elsewhere; applied with the project's theme.
  const projectThemeId = project?.colorThemeId;
  const [preferences, setPreferences] = useAppPreferences(backend, projectThemeId, windowStore);

  const dialogs = useWindowDialogs({
    backend,
    windowStore,
    appInfo: props.appInfo,
    project,
    preferences,
    setPreferences,
    openProjectSettings: () => shellDialogs.projectSettings('general'),
  });
  const runWorkspaceCommand = useCallback((call: () => Promise<WorkspaceState>) => runInWorkspace(call, setError), []);
  const editor = useShellEditor();
  const { editorSession, editorActive, shellEditor } = editor;

  // A project this window has just made shows the board it was given, not a stored selection.
  const showMadeProject = useCallback((target: ShellSelection) => {
    setSessionLoaded(true);
    setSelection(target);
  }, []);
  const opening = useProjectOpening({
    backend,
    windowStore,
    mainStrip,
    workspace,
    project,
    preferences,
    setPreferences,
    onError: setError,
    onShowMadeProject: showMadeProject,
    atStart,
  });
  const { restoring, recents, rereadRecents, openNewProject, openProjectFolder, openRecent, showNewProject } = opening;

  const { chooseWorkspace, popOutWorkspace } = useWorkspaceChoice({
    backend,
    windowStore,
    project,
    mainStrip,
    initialBoardId,
    initialFilterId,
    boardWindow: !!props.boardWindow,
    filterWindow: !!props.filterWindow,
    selection,
    setSelection,
    live,
    sessionLoaded,
    setError,
  });

  const { openCardInPopup, selectCard, cardOpening, currentLocation, navigation, windowCard, sequenceContext } = useCardOpening({
    backend,
    project,
    mainStrip,
    windowStore,
    stored,
    setSelection,
    setError,
  });

  // The card a timeline view is asked to show (a card of a chronology report); the view clears it.
  const requestedCard = useWindowValue(windowStore, (w) => w.requestedCard);
  const setRequestedCard = useCallback((cardId: string | null) => setWindow(windowStore, 'requestedCard', cardId), [windowStore]);
  const links = useLinkOpening({
    project,
    selection: live,
    navigation,
    sequenceContext,
    setRecentCards: stored.setRecentCards,
    openCardInPopup,
    chooseWorkspace,
    setRequestedCard,
  });

  // A card dropped on a board's entry: the shell closes that card's tabs on the board it left.
  const cardDrop = useCrossBoardMove(backend, project, runWorkspaceCommand, (boardId, cardId) =>
    updateBoardSession({ kind: 'board', id: boardId }, (s) => closeCardTab(s, cardId)),
  );

  const wordFindDialogs = useWordFindDialogs({
    backend,
    windowStore,
    project,
    preferences,
    onPreferencesChange: (next) => setPreferences(fillPreferenceDefaults(next)),
    onError: setError,
    onSelectCard: selectCard,
    editorStore: editor.editorStore,
  });

  const { cardEditorHost, setViewNavigation } = useCardEditorHost({
    backend,
    windowStore,
    project,
    selection,
    stored,
    editor,
    navigation,
    currentLocation,
    openCardInPopup,
    runWorkspaceCommand,
    setError,
    distractionFree,
    setDistractionFree,
    focusMatch: wordFindDialogs.focusMatch,
    onFocusHandled: wordFindDialogs.onFocusHandled,
  });

  const shown = shownWorkspace(project, selection, sessions, windowCard.current);
  const { boardSession, activeCard } = shown;
  const boardOfWindow = shown.board;
  const ai = useShellAi({
    backend,
    windowStore,
    project,
    selection,
    setError,
    distractionFree,
    activeCard,
    windowCard,
    showBoard: (boardId) => void chooseWorkspace({ kind: 'board', id: boardId }),
  });
  const { openChatWith } = ai;

  const selectedBoard = boardOfWindow;
  const highlight = useWindowValue(windowStore, (w) => highlightOn(w, selectedBoard?.id));
  const changeHighlight = (cell: string | null) => selectedBoard && setWindow(windowStore, 'highlight', { board: selectedBoard.id, cell });
  const shellDialogs = useShellDialogs({
    backend,
    windowStore,
    project,
    projectRoot,
    run: runWorkspaceCommand,
    onError: setError,
    selectedBoard,
    highlight,
    onHighlightChange: changeHighlight,
    onOpenCard: (cardId) => selectCard(cardId),
    preferences,
    onShowWorkspace: (target) => void chooseWorkspace(target),
    onOpenAppSettings: dialogs.openSettings,
    onStartChat: (id) => openChatWith({ initialConversationId: id }),
    onOpenChat: openChatWith,
    onProjectSettingsSaved: rereadRecents,
  });


  useProjectWindowList(backend, windowStore);

  useMemoryPass(() => backend.runProjectMemoryPass(), project, mainStrip);


  useUsageEvents(backend);

  const title = project ? `${project.name} — Norvi` : (props.appInfo?.name ?? 'Norvi');
  // The views' chunks are fetched once the window has drawn its first page; a project's window
  // counts as ready when they are here.
  const viewsLoaded = useDeferredViewsLoaded(!!preferences);
  const ready = preferences ? (project ? (viewsLoaded ? 'project' : undefined) : 'welcome') : undefined;
  useEditorCapabilities(editor.editorStore, editorActive, activeCard);
  const referencesOpen = useCommentsHubValue((hub) => hub.referencesOpen);
  // While a publish or an import is written, Escape leaves its dialog open.
  const publishWriting = useCallback((writing: boolean) => setDialogWriting(windowStore, 'publish', writing), [windowStore]);
  const importWriting = useCallback((writing: boolean) => setDialogWriting(windowStore, 'import', writing), [windowStore]);
  const publishRequest = useWindowValue(windowStore, (w) => w.dialogs.publish);
  const setPublishRequest = useCallback((request: PublishRequest | null) => setDialog(windowStore, 'publish', request), [windowStore]);
  const publish = useShellPublishDialog({
    backend,
    project,
    projectRoot,
    board: boardOfWindow,
    runWorkspaceCommand,
    onError: setError,
    request: publishRequest,
    onRequestChange: setPublishRequest,
    onWritingChange: publishWriting,
  });
  const importMode = useWindowValue(windowStore, (w) => w.dialogs.import);
  const setImportMode = useCallback((mode: ImportMode | null) => setDialog(windowStore, 'import', mode), [windowStore]);
  const importDialog = useShellImportDialog({
    backend,
    projectOpen: !!project,
    board: boardOfWindow,
    onNewProjectOpened: showNewProject,
    rereadRecents,
    mode: importMode,
    onModeChange: setImportMode,
    onWritingChange: importWriting,
  });
  const writingAids = useWritingAidsDialogs({ windowStore, project, preferences, currentCardId: activeCard ?? windowCard.current, editorSession });
  // What the window's menus, palette and shortcuts are drawn from and run against.
  const actionContext = windowActionContext(windowStore, editor.editorStore, backend, keys);

  return {
    actionContext,
    activeCard,
    ai,
    allowances,
    backend,
    boardOfWindow,
    boardSession,
    cardDrop,
    cardEditorHost,
    cardOpening,
    chooseWorkspace,
    dialogs,
    distractionFree,
    editorSession,
    error,
    highlight,
    changeHighlight,
    links,
    newerHistory,
    unreadFiles,
    requestedCard,
    setRequestedCard,
    importDialog,
    mainStrip,
    openCardInPopup,
    openChatWith,
    openNewProject,
    openProjectFolder,
    openRecent,
    opening,
    popOutWorkspace,
    preferences,
    project,
    projectRoot,
    publish,
    ready,
    recentCards,
    recents,
    referencesOpen,
    restoring,
    runWorkspaceCommand,
    selectCard,
    selection,
    setError,
    setPreferences,
    setViewNavigation,
    shellDialogs,
    shellEditor,
    showEditorToolbar,
    stored,
    title,
    updateBoardSession,
    updates,
    windowStore,
    wordFindDialogs,
    workspace,
    writingAids,
    appInfo: props.appInfo,
  };
}

export type MainShellParts = ReturnType<typeof useMainShell>;
