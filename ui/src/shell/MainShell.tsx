// The body of every window that shows a project's workspace (main, project, board and filter
// windows): the selection, the tab sessions and their storage, the preferences and the
// theme, project opening and the first run, the error banner and the window's dialogs.
import { useCallback, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { TooltipProvider } from '../kit/Tooltip';
import { CardOpeningProvider } from '../boards/cardOpening';
import { closeCardTab } from './tabs';
import { useStoredSession } from './useStoredSession';
import { shownWorkspace } from './selection';
import { useWindowDialogs } from './useWindowDialogs';
import { shellMenus } from './shellMenus';
import { useCardEditorHost, useShellEditor } from './shellEditor';
import { useWorkspaceChoice } from './useWorkspaceChoice';
import { useShellAi } from './useShellAi';
import { useCardOpening } from './useCardOpening';
import { ErrorBanner } from './ErrorBanner';
import { fillPreferenceDefaults } from './settings/preferences';
import { useAppPreferences } from './settings/useAppPreferences';
import { WorkspaceArea } from './WorkspaceArea';
import { useDeferredViewsLoaded } from '../kit/deferred';
import { type HistoryScope, ShellSidePanels } from './ShellSidePanels';
import { useCommentsHubValue } from '../editor/commentsHub';
import { messageOf } from '../native/errors';
import { useCrossBoardMove } from '../boards/crossBoardMove';
import { useShellDialogs } from './ShellDialogs';
import { useWordFindDialogs } from './wordFindDialogs';
import { asProjectRecord } from '../native/records';
import { ProjectNavigation } from './ProjectNavigation';
import { DistractionFreeAllowances, useDistractionFreeState } from '../kit/distractionFree';
import { WordCountStatusBar } from './WordCountStatusBar';
import { useWritingAidsDialogs } from './WritingAidsDialogs';
import { SpellingProvider } from '../spelling/SpellingProvider';
import { GrammarStateProvider } from '../grammar/grammarStore';
import { AppTitleBar } from './TitleBar';
import { ShortcutBindingsProvider, useShortcutBindings } from '../kit/ShortcutBindings';
import { MainShellShortcuts } from './MainShellShortcuts';
import { useUpdateController } from './updates/useUpdateController';
import { UpdateAvailableChip, UpdateOverlays } from './updates/UpdateViews';
import { useShellPublishDialog } from '../publish/ShellPublishDialog';
import { useShellImportDialog } from '../import/ShellImportDialog';
import { cycleTab, closeContinuousDocument } from './tabs';
import { useMemoryPass, useEditorCapabilities, useProjectWindowList, useUsageEvents } from './shellTimers';
import { useProjectOpening } from './useProjectOpening';
import type { AppInfo, ShellSelection, WorkspaceState } from '../native/types';
import { projectOf } from '../native/types';
import { runInWorkspace, useWorkspace } from '../workspace/workspaceStore';

export interface MainShellProps {
  appInfo: AppInfo | null;
  backend: Backend;
  initialBoardId?: string | null;
  boardWindow?: boolean;
  initialFilterId?: string | null;
  filterWindow?: boolean;
}



export function MainShell(props: MainShellProps) {
  return (
    <ShortcutBindingsProvider backend={props.backend}>
      <MainShellBody {...props} />
    </ShortcutBindingsProvider>
  );
}

function MainShellBody(props: MainShellProps) {
  const { backend, initialBoardId = null, initialFilterId = null } = props;
  const workspace = useWorkspace();
  const mainStrip = !props.boardWindow && !props.filterWindow;
  const project = projectOf(workspace);
  const projectRoot = workspace?.kind === 'project-open' ? workspace.root : null;

  const [selection, setSelection] = useState<ShellSelection | null>(
    initialFilterId ? { kind: 'filter', id: initialFilterId } : initialBoardId ? { kind: 'board', id: initialBoardId } : null,
  );
  const [error, setError] = useState<string | null>(null);
  const [showEditorToolbar, setShowEditorToolbar] = useState(true);
  const [distractionFree, setDistractionFree] = useState(false);
  const allowances = useDistractionFreeState(distractionFree);
  const updates = useUpdateController({ backend, appInfo: props.appInfo, distractionFree });
  // The highlighted cell of a board: where the menus' New Card adds a card.
  const [boardHighlight, setBoardHighlight] = useState<{ board: string; cell: string | null }>({ board: '', cell: null });
  const [historyPanel, setHistoryPanel] = useState<HistoryScope | null>(null);
  const searchInput = useRef<HTMLInputElement | null>(null);
  const { accelerator } = useShortcutBindings();

  const stored = useStoredSession({ backend, project, projectRoot, mainStrip, selection, setSelection });
  const { live, sessions, updateBoardSession, recentCards, sessionLoaded, setSessionLoaded, splitSources } = stored;

  // Preferences: read at mount and on every change elsewhere; applied with the project's theme.
  const projectThemeId = project?.colorThemeId;
  const [preferences, setPreferences] = useAppPreferences(backend, projectThemeId);

  const dialogs = useWindowDialogs({
    backend,
    appInfo: props.appInfo,
    project,
    preferences,
    setPreferences,
    openProjectSettings: () => shellDialogs.projectSettings('general'),
  });
  const runWorkspaceCommand = useCallback((call: () => Promise<WorkspaceState>) => runInWorkspace(call, setError), []);
  const editor = useShellEditor(backend, runWorkspaceCommand);
  const { editorSave, editorSession, editorActive, shellEditor, undo } = editor;

  const opening = useProjectOpening({
    backend,
    mainStrip,
    workspace,
    project,
    preferences,
    setPreferences,
    onError: setError,
    runWorkspaceCommand,
    onShowMadeProject: useCallback((target: ShellSelection) => {
      setSessionLoaded(true);
      setSelection(target);
    }, []),
  });
  const { restoring, recents, rereadRecents, openNewProject, openProjectFolder, openRecent, showNewProject } = opening;

  const { chooseWorkspace, popOutWorkspace, forgetPoppedOut } = useWorkspaceChoice({
    backend,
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
    stored,
    setSelection,
    setError,
  });

  // A card dropped on a board's entry: the shell closes that card's tabs on the board it left.
  const cardDrop = useCrossBoardMove(backend, project && asProjectRecord(project), runWorkspaceCommand, (boardId, cardId) =>
    updateBoardSession({ kind: 'board', id: boardId }, (s) => closeCardTab(s, cardId)),
  );

  const wordFindDialogs = useWordFindDialogs({
    backend,
    project,
    preferences,
    onPreferencesChange: (next) => setPreferences(fillPreferenceDefaults(next)),
    onError: setError,
    onSelectCard: selectCard,
    saveCurrentCard: () => editorSave.current?.() ?? Promise.resolve(),
  });

  const { cardEditorHost, cardNavigation, viewNavigation, setViewNavigation } = useCardEditorHost({
    backend,
    project,
    selection,
    stored,
    editor,
    navigation,
    sequenceContext,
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
  const { boardSession, activeCard, tabsShown } = shown;
  const boardOfWindow = shown.board;
  const ai = useShellAi({
    backend,
    project,
    selection,
    setSelection,
    setError,
    distractionFree,
    activeCard,
    windowCard,
    showBoard: (boardId) => void chooseWorkspace({ kind: 'board', id: boardId }),
  });
  const { openChatWith } = ai;

  const selectedBoard = boardOfWindow;
  const shellDialogs = useShellDialogs({
    backend,
    project,
    projectRoot,
    run: runWorkspaceCommand,
    onError: setError,
    selectedBoard,
    boardSession,
    onUpdateBoardSession: (change) => updateBoardSession(live.current.selection, change),
    highlight: selectedBoard && boardHighlight.board === selectedBoard.id ? boardHighlight.cell : null,
    onHighlightChange: (cell) => selectedBoard && setBoardHighlight({ board: selectedBoard.id, cell }),
    saveCurrentCard: () => editorSave.current?.() ?? Promise.resolve(),
    onCardReplacement: (newCard, current) => splitSources.current.set(newCard, current),
    preferences,
    onShowWorkspace: (target) => void chooseWorkspace(target),
    onOpenAppSettings: dialogs.openSettings,
    onStartChat: (id) => openChatWith({ initialConversationId: id }),
    onOpenChat: openChatWith,
    onProjectSettingsSaved: rereadRecents,
  });


  const projectWindows = useProjectWindowList(backend);

  useMemoryPass(() => backend.runProjectMemoryPass(), project, mainStrip);


  useUsageEvents(backend);

  const dismissTopDialog = (): boolean => {
    const closers: [boolean, () => void][] = [
      dialogs.settingsOpen,
      dialogs.aboutOpen,
      [publish.isOpen, publish.dismiss],
      [importDialog.isOpen, importDialog.dismiss],
      dialogs.reportIssueOpen,
      [opening.newProjectOpen, opening.closeNewProject],
      [ai.panelShown, ai.closePanel],
    ];
    const open = closers.find(([isOpen]) => isOpen);
    if (!open) {
      if (wordFindDialogs.dismiss() || writingAids.dismiss() || shellDialogs.dismiss()) return true;
      // With nothing else open, Escape leaves distraction-free mode.
      if (!distractionFree || !editorSession.current) return false;
      setDistractionFree(false);
      return true;
    }
    open[1]();
    return true;
  };

  const title = project ? `${project.name} — Norvi` : (props.appInfo?.name ?? 'Norvi');
  // The views' chunks are fetched once the window has drawn its first page; a project's window
  // counts as ready when they are here.
  const viewsLoaded = useDeferredViewsLoaded(!!preferences);
  const ready = preferences ? (project ? (viewsLoaded ? 'project' : undefined) : 'welcome') : undefined;
  const caps = useEditorCapabilities(shellEditor, editorActive, activeCard);
  const referencesOpen = useCommentsHubValue((hub) => hub.referencesOpen);
  const publish = useShellPublishDialog({ backend, project, projectRoot, board: boardOfWindow, runWorkspaceCommand, onError: setError });
  const importDialog = useShellImportDialog({
    backend,
    projectOpen: !!project,
    board: boardOfWindow,
    onNewProjectOpened: showNewProject,
    rereadRecents,
  });
  const writingAids = useWritingAidsDialogs({ project, preferences, currentCardId: activeCard ?? windowCard.current, editorSession });
  const { menuState, menuActions } = shellMenus({
    backend,
    project,
    projectRoot,
    workspace,
    selection,
    shown,
    windowCard,
    distractionFree,
    allowances,
    showEditorToolbar,
    setShowEditorToolbar,
    referencesOpen,
    preferences,
    recents,
    projectWindows,
    accelerator,
    cardNavigation,
    viewNavigation,
    cardEditorHost,
    caps,
    editor,
    opening,
    ai,
    shellDialogs,
    wordFindDialogs,
    writingAids,
    publish,
    importDialog,
    updates,
    updateBoardSession,
    runWorkspaceCommand,
    setError,
    forgetPoppedOut,
    setHistoryPanel,
    dialogs,
  });

  const shell = (
    <CardOpeningProvider value={cardOpening}>
      <TooltipProvider>
        <div
          data-norvi-ready={ready}
          className="relative flex h-full flex-col text-ink"
          style={{ backgroundImage: 'var(--chrome-gradient)' }}
        >
          <MainShellShortcuts
            projectOpen={!!project}
            boardShown={!!boardOfWindow}
            tabsShown={tabsShown}
            screenplayEffective={false}
            editor={shellEditor}
            focusSearch={() => searchInput.current?.focus()}
            dismiss={dismissTopDialog}
            save={() => menuActions.onSave?.()}
            openAppSettings={() => dialogs.openSettings('general')}
            undo={(redo) => void undo(redo)}
            toggleAiPanel={ai.togglePanel}
            newCard={(mode) => void shellDialogs.newCard(mode)}
            cycleTab={(step) => updateBoardSession(selection, (s) => cycleTab(s, step))}
            closeEditorTab={() =>
              updateBoardSession(selection, (s) =>
                s.activeTab === 'continuous' ? closeContinuousDocument(s) : s.activeTab !== 'board' ? closeCardTab(s, s.activeTab) : s,
              )
            }
          />
          <AppTitleBar
            title={title}
            appInfo={props.appInfo}
            backend={backend}
            state={menuState}
            actions={menuActions}
            searchInputRef={searchInput}
            onSelectSearchResult={selectCard}
            updateAvailableChip={updates.showChip ? <UpdateAvailableChip controller={updates} /> : undefined}
          />
          <div className="flex min-h-0 flex-1">
            {mainStrip && project && (
              <ProjectNavigation
                distractionFree={distractionFree}
                project={project}
                selection={selection}
                onSelect={(target) => {
                  if (target.kind === 'home' || target.kind === 'chat')
                    ai.forgetShownConversations();
                  void chooseWorkspace(target);
                }}
                onOpenInNewWindow={popOutWorkspace}
                onOpenSettings={() => dialogs.openSettings('appearance')}
                onReorderBoards={(ids) => void runWorkspaceCommand(() => backend.reorderBoards(ids))}
                onDropCard={cardDrop.dropOnBoard}
                onNewBoard={shellDialogs.newBoard}
                onNewTimeline={shellDialogs.newTimeline}
                onNewFilter={shellDialogs.newFilter}
                savedFilterActions={(id) => [
                  { label: 'Rename', run: () => shellDialogs.renameFilter(id) },
                  { label: 'Edit', run: () => shellDialogs.editFilter(id) },
                  { label: 'Delete', run: () => shellDialogs.deleteFilter(id) },
                ]}
                boardActions={(id) => [
                  { label: 'Rename', run: () => shellDialogs.renameBoard(id) },
                  { label: 'Delete', run: () => shellDialogs.deleteBoard(id) },
                ]}
              />
            )}
            <WorkspaceArea
              backend={backend}
              workspace={workspace}
              project={project}
              projectRoot={projectRoot}
              selection={selection}
              boardSession={boardSession}
              restoringLastProject={restoring}
              recents={recents}
              recentOpenedCardIds={recentCards}
              chatRequests={ai.chatRequests}
              onChatRequestHandled={ai.onChatRequestHandled}
              onGenerateBoardApplied={ai.onGenerateBoardApplied}
              onDiscussTimeline={ai.onDiscussTimeline}
              isMainWindowStrip={mainStrip}
              onNewProject={openNewProject}
              onOpenProject={openProjectFolder}
              onOpenRecent={openRecent}
              onSelectBoard={(id) => chooseWorkspace({ kind: 'board', id })}
              onSelectCard={selectCard}
              onOpenCardInPopup={openCardInPopup}
              onUpdateSession={(change) => updateBoardSession(selection, change)}
              onPopOutWorkspace={() => selection && popOutWorkspace(selection)}
              onCloseAllCardWindows={() => backend.closeAllCardWindows().catch((f: unknown) => setError(messageOf(f)))}
              onOpenSettingsAi={() => dialogs.openSettings('ai')}
              onStartChat={(id) => openChatWith({ initialConversationId: id })}
              onError={setError}
              onRecordEvent={(name) => backend.recordAppEvent(name).catch(() => {})}
              cardEditorHost={cardEditorHost}
              showEditorToolbar={showEditorToolbar}
              boardHighlight={selectedBoard && boardHighlight.board === selectedBoard.id ? boardHighlight.cell : null}
              onBoardHighlightChange={(cell) => selectedBoard && setBoardHighlight({ board: selectedBoard.id, cell })}
              onOpenBoardSettings={shellDialogs.boardSettings}
              onEditFilter={shellDialogs.editFilter}
              onCardDropOnBoard={cardDrop.dropOnBoard}
              onRegisterViewNavigation={setViewNavigation}
              onOpenWordCount={wordFindDialogs.openWordCount}
            />
            <ShellSidePanels
              backend={backend}
              project={project}
              projectRoot={projectRoot}
              ai={ai}
              stored={stored}
              referencesShown={referencesOpen && !distractionFree}
              historyPanel={historyPanel}
              onCloseHistory={() => setHistoryPanel(null)}
              onPublishEntry={(id) => publish.open(id)}
              onSelectCard={selectCard}
              onShowBoard={(id) => void chooseWorkspace({ kind: 'board', id })}
              onOpenSettings={dialogs.openSettings}
              onError={setError}
            />
          </div>
          {project && (
            <WordCountStatusBar
              backend={backend}
              boardId={boardOfWindow?.id ?? null}
              cardId={activeCard}
              editorSessionRef={editorSession}
              onOpenDetails={wordFindDialogs.openWordCount}
            />
          )}
          {cardDrop.dialog}
          {shellDialogs.dialogs}
          {wordFindDialogs.element}
          {writingAids.element}
          <SpellingProvider
            backend={backend}
            project={project}
            projectRoot={projectRoot}
            preferences={preferences}
            onPreferencesChange={(next) => setPreferences(fillPreferenceDefaults(next))}
          />
          <GrammarStateProvider backend={backend} project={project} projectRoot={projectRoot} />
          {publish.notice}
          {ai.notice}
          {error && <ErrorBanner message={error} onDismiss={() => setError(null)} />}
          {opening.element}
          {dialogs.aboutElement}
          <UpdateOverlays controller={updates} offerNotes />
          {publish.element}
          {importDialog.element}
          {dialogs.reportIssueElement}
          {dialogs.settingsElement}
        </div>
      </TooltipProvider>
    </CardOpeningProvider>
  );
  return <DistractionFreeAllowances value={allowances}>{shell}</DistractionFreeAllowances>;
}
