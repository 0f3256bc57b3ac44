// How a project window's body is laid out: the shortcuts, the title bar with its menus, the
// project navigation, the workspace with its side panels, the status bar and the dialogs.
import { CardOpeningProvider } from '../boards/cardOpening';
import { fillPreferenceDefaults } from './settings/preferences';
import { WorkspaceArea } from './WorkspaceArea';
import { ShellSidePanels } from './ShellSidePanels';
import { messageOf } from '../native/errors';
import { ShellNavigation } from './deferred';
import { DistractionFreeAllowances } from '../kit/distractionFree';
import { WordCountStatusBar } from './WordCountStatusBar';
import { SpellingProvider } from '../spelling/SpellingProvider';
import { GrammarStateProvider } from '../grammar/grammarStore';
import { AppTitleBar } from './TitleBar';
import { MainShellShortcuts } from './MainShellShortcuts';
import { UpdateAvailableChip, UpdateDialog } from './updates/UpdateViews';
import type { MainShellParts } from './useMainShell';
import { ProjectWindowNotices } from './windowNotices';

export function MainShellLayout(parts: MainShellParts) {
  const {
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
    highlight,
    changeHighlight,
    links,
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
    showEditorToolbar,
    title,
    updateBoardSession,
    updates,
    wordFindDialogs,
    workspace,
    writingAids,
  } = parts;
  const shell = (
    <CardOpeningProvider value={cardOpening}>
      <div
        data-norvi-ready={ready}
        className="relative flex h-full flex-col text-ink"
        style={{ backgroundImage: 'var(--chrome-gradient)' }}
      >
        <MainShellShortcuts ctx={actionContext} />
        <AppTitleBar
          title={title}
          appInfo={parts.appInfo}
          backend={backend}
          context={actionContext}
          onSelectSearchResult={selectCard}
          updateAvailableChip={updates.showChip ? <UpdateAvailableChip controller={updates} /> : undefined}
        />
        <div className="flex min-h-0 flex-1">
          {mainStrip && project && (
            <ShellNavigation
              shellDialogs={shellDialogs}
              distractionFree={distractionFree}
              project={project}
              selection={selection}
              onSelect={(target) => {
                if (target.kind === 'home' || target.kind === 'chat') {
                  ai.forgetShownConversations();
                  setRequestedCard(null);
                }
                void chooseWorkspace(target);
              }}
              onOpenInNewWindow={popOutWorkspace}
              onOpenSettings={() => dialogs.openSettings('appearance')}
              onReorderBoards={(ids) => void runWorkspaceCommand(() => backend.reorderBoards(ids))}
              onDropCard={cardDrop.dropOnBoard}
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
            boardHighlight={highlight}
            onBoardHighlightChange={changeHighlight}
            onOpenBoardSettings={shellDialogs.boardSettings}
            onEditFilter={shellDialogs.editFilter}
            onCardDropOnBoard={cardDrop.dropOnBoard}
            onRegisterViewNavigation={setViewNavigation}
            onOpenCardBodyLocation={links.openCardBodyLocation}
            onOpenBoardLink={links.openBoardLink}
            onOpenTimelineEntity={links.openTimelineEntity}
            requestedCard={requestedCard}
            onRequestedCardHandled={() => setRequestedCard(null)}
            onOpenWordCount={wordFindDialogs.openWordCount}
          />
          <ShellSidePanels
            backend={backend}
            project={project}
            projectRoot={projectRoot}
            windowStore={parts.windowStore}
            ai={ai}
            referencesShown={referencesOpen && !distractionFree}
            onPublishEntry={(id) => publish.open(id)}
            onSelectCard={selectCard}
            onOpenCardBodyLocation={links.openCardBodyLocation}
            onShowBoard={links.openBoardLink}
            onOpenTimelineEntity={links.openTimelineEntity}
            onOpenSettings={dialogs.openSettings}
            onError={setError}
          />
        </div>
        <ProjectWindowNotices parts={parts} />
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
        {opening.element}
        {dialogs.aboutElement}
        {updates.dialogOpen && <UpdateDialog controller={updates} />}
        {publish.element}
        {importDialog.element}
        {dialogs.reportIssueElement}
        {dialogs.settingsElement}
      </div>
    </CardOpeningProvider>
  );
  return <DistractionFreeAllowances value={allowances}>{shell}</DistractionFreeAllowances>;
}
