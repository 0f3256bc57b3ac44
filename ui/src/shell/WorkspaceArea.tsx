// The content column of a project window: which view the selection shows, the tab strip above
// it and the background behind it.
import { type ReactNode, useCallback, useEffect, useRef } from 'react';
import type { ChatRequestKey, ChatRequests } from '../ai/jobs/chatRequests';
import type { Backend } from '../native/backend';
import { HomePage, WelcomeScreen } from './HomePage';
import { ChatScreen } from './views';
import { CardEditor, ContinuousDocument, FilterView, KanbanBoard, TabStrip, TimelineView } from './deferred';
import type { CardEditorHost } from '../editor/CardEditor';
import { toggled } from '../kit/SectionedSettingsDialog';
import { returnFocusWhenSettled, useFocusRestingPlace } from '../kit/focusReturn';
import { boardDropHandlers, type CardPayload } from '../boards/dragDrop';
import { runWorkspaceCommand } from '../native/commandRunner';
import { asBoardRecord } from '../native/records';
import { filterName } from './selection';
import { boardById } from '../native/types';
import { messageOf } from '../native/errors';
import type { BoardSession } from '../native/uiSession';
import { closeAllTabs, closeCardTab, closeContinuousDocument, closeOtherTabs } from './tabs';
import { toggleContinuousDocument } from './windowSessions';
import type { ViewNavigation } from './windowStore';
import type { Project, RecentProject, ShellSelection, WorkspaceState } from '../native/types';
import { setWorkspace } from '../workspace/workspaceStore';

export interface WorkspaceAreaProps {
  backend: Backend;
  workspace: WorkspaceState | null;
  project: Project | null;
  projectRoot: string | null;
  selection: ShellSelection | null;
  boardSession: BoardSession;
  restoringLastProject: boolean;
  recents: RecentProject[];
  recentOpenedCardIds: string[];
  chatRequests: ChatRequests;
  onChatRequestHandled: (key: ChatRequestKey) => void;
  onGenerateBoardApplied: (boardId: string) => void;
  onDiscussTimeline: (boardId: string) => void;
  isMainWindowStrip: boolean;
  onNewProject: () => void;
  onOpenProject: () => void;
  onOpenRecent: (path: string) => void;
  onSelectBoard: (boardId: string) => void;
  onSelectCard: (cardId: string) => void;
  onOpenCardInPopup: (cardId: string) => void;
  onUpdateSession: (change: (session: BoardSession) => BoardSession) => void;
  onPopOutWorkspace: () => void;
  onCloseAllCardWindows: () => void;
  onOpenSettingsAi: () => void;
  onStartChat: (conversationId: string) => void;
  onError: (message: string | null) => void;
  onRecordEvent: (name: string) => void;
  /** What a card tab's editor reports to the shell. */
  cardEditorHost: CardEditorHost;
  showEditorToolbar?: boolean;
  boardHighlight?: string | null;
  onBoardHighlightChange?: (cell: string | null) => void;
  onOpenBoardSettings?: () => void;
  onEditFilter?: (filterId: string) => void;
  /** A card of another board dropped on this board as a whole (its workspace tab or body). */
  onCardDropOnBoard?: (toBoard: string, payload: CardPayload) => void;
  onRegisterViewNavigation?: (navigation: ViewNavigation | null) => void;
  /** The home page's "Open Word Count". */
  onOpenWordCount: () => void;
  /** Links of the chat: a card's body at a line, a board, a Timeline board or a card on it. */
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onOpenBoardLink: (boardId: string) => void;
  onOpenTimelineEntity: (boardId: string, cardId: string | null) => void;
  /** The card a timeline view is asked to show, until it reports it shown. */
  requestedCard: string | null;
  onRequestedCardHandled: () => void;
}

/** The views the workspace area shows, in the order in which it looks for the one to show. */
export const WORKSPACE_VIEWS = ['filter', 'continuous', 'card', 'home', 'chat', 'timeline', 'board', 'none'] as const;
export type WorkspaceView = (typeof WORKSPACE_VIEWS)[number];

/** Which view the area shows: a filter's cards, a board's continuous document, a card's tab, home, the chat, or the board. */
export function workspaceViewOf(shown: {
  selection: ShellSelection | null;
  session: BoardSession;
  board: { kind?: string } | undefined;
  tabCard: boolean;
  continuousShown: boolean;
}): WorkspaceView {
  const { selection, session, board } = shown;
  if (selection?.kind === 'filter' && selection.id && session.activeTab === 'board') return 'filter';
  if (shown.continuousShown) return 'continuous';
  if (shown.tabCard) return 'card';
  if (selection?.kind === 'home') return 'home';
  if (selection?.kind === 'chat') return 'chat';
  if (board?.kind === 'timeline') return 'timeline';
  return board ? 'board' : 'none';
}

export function WorkspaceArea(props: WorkspaceAreaProps) {
  const { project, projectRoot, selection, boardSession: session } = props;
  // A view drawn in place of another (the welcome page, a project opened, a board's tab or
  // continuous document opened or closed) takes the focus to its resting place when the focus
  // has been lost to the page meanwhile.
  const viewShown = !project || !projectRoot ? `welcome:${props.restoringLastProject}` : `${selection?.kind}:${selection && 'id' in selection ? selection.id : ""}:${session.activeTab}`;
  useEffect(() => returnFocusWhenSettled(), [viewShown]);
  if (!project || !projectRoot) {
    return (
      <main className="min-w-0 flex-1" style={{ backgroundImage: 'var(--destination-gradient)' }}>
        <WelcomeScreen
          recents={props.recents}
          restoringLastProject={props.restoringLastProject}
          onNewProject={props.onNewProject}
          onOpenProject={props.onOpenProject}
          onOpenRecent={props.onOpenRecent}
        />
      </main>
    );
  }

  const board = selection?.kind === 'board' ? boardById(project, selection.id) : undefined;
  const filterId = selection?.kind === 'filter' ? selection.id : null;
  const workspaceName = board?.name ?? (filterId ? filterName(project, filterId) : selection?.kind === 'chat' ? 'Chat' : 'Home');
  const fallbackBoard = board ?? boardById(project, project.defaultBoardId) ?? project.boards[0];
  const tabCard =
    session.activeTab !== 'board' && session.activeTab !== 'continuous'
      ? project.cards.find((card) => card.id === session.activeTab)
      : undefined;
  const continuousShown = session.activeTab === 'continuous' && session.continuousDocumentOpen && !!board;
  const viewProps = { backend: props.backend, project, projectRoot, onError: props.onError };

  // Backgrounds of boards are drawn by the board views; the area shows the destination colours.
  const destination = !selection || selection.kind === 'home' || selection.kind === 'chat' || tabCard || continuousShown || !fallbackBoard;
  const background = destination ? { backgroundImage: 'var(--destination-gradient)' } : { background: 'var(--board-canvas)' };

  const update = props.onUpdateSession;
  const toggleContinuous = () =>
    board && toggleContinuousDocument({ backend: props.backend, boardId: board.id, session, tabCardId: tabCard?.id ?? null, update, record: props.onRecordEvent });
  const records = { backend: props.backend, project: project, projectRoot, onError: props.onError };
  const shown = workspaceViewOf({ selection, session, board, tabCard: !!tabCard, continuousShown });
  let view;
  if (shown === 'filter' && filterId)
    view = <FilterView {...records} filterId={filterId} onCardTrashed={(card) => update((s) => closeCardTab(s, card))} />;
  else if (shown === 'continuous')
    view = (
      <ContinuousDocument
        key={board!.id}
        {...records}
        board={asBoardRecord(board!)}
        anchorCardId={session.continuousAnchorCardId}
        editorHost={props.cardEditorHost}
        sequenceNavigate={props.cardEditorHost.onSequenceNavigate}
        onCurrentCardChange={(card) => update((s) => (s.continuousAnchorCardId === card ? s : { ...s, continuousAnchorCardId: card }))}
      />
    );
  else if (shown === 'card' && tabCard)
    view = (
      <CardTabView>
        <CardEditor
          key={`${workspaceName}:${tabCard.id}`}
          {...viewProps}
          {...props.cardEditorHost}
          board={fallbackBoard}
          card={tabCard}
          surface="tab"
          showEditorToolbar={props.showEditorToolbar}
          onClose={() => props.onUpdateSession((s) => closeCardTab(s, tabCard.id))}
        />
      </CardTabView>
    );
  else if (shown === 'home')
    view = (
      <HomePage
        backend={props.backend}
        project={project}
        recentOpenedCardIds={props.recentOpenedCardIds}
        onOpenSettingsAi={props.onOpenSettingsAi}
        onNewProject={props.onNewProject}
        onSelectBoard={props.onSelectBoard}
        onOpenCard={props.onSelectCard}
        onOpenWordCount={props.onOpenWordCount}
        onStartChat={props.onStartChat}
        onError={props.onError}
      />
    );
  else if (shown === 'chat')
    view = (
      <ChatScreen
        {...viewProps}
        chatRequests={props.chatRequests}
        onChatRequestHandled={props.onChatRequestHandled}
        onGenerateBoardApplied={props.onGenerateBoardApplied}
        onOpenSettingsAi={props.onOpenSettingsAi}
        onOpenCardBodyLocation={props.onOpenCardBodyLocation}
        onOpenBoard={props.onOpenBoardLink}
        onOpenTimelineEntity={props.onOpenTimelineEntity}
      />
    );
  else if (shown === 'timeline' && board)
    view = (
      <TimelineView
        key={board.id}
        {...records}
        board={asBoardRecord(board)}
        editorHost={props.cardEditorHost}
        showEditorToolbar={props.showEditorToolbar}
        openCardIds={session.openCardIds}
        onActivateTab={(card) => update((s) => ({ ...s, activeTab: card }))}
        onRegisterNavigation={props.onRegisterViewNavigation}
        onDiscussTimeline={props.onDiscussTimeline}
        requestedCardId={props.requestedCard}
        onRequestedCardHandled={props.onRequestedCardHandled}
      />
    );
  else if (shown === 'board' && board)
    view = (
      <KanbanBoard
        backend={props.backend}
        project={project}
        projectRoot={projectRoot}
        board={asBoardRecord(board)}
        session={session}
        onUpdateSession={props.onUpdateSession}
        onError={props.onError}
        onCardLeftBoard={(boardId, cardId) => boardId === board.id && props.onUpdateSession((s) => closeCardTab(s, cardId))}
        highlight={props.boardHighlight}
        onHighlightChange={props.onBoardHighlightChange}
      />
    );
  else
    view = (
      <section aria-label="Welcome" className="flex h-full flex-col items-center justify-center gap-1">
        <h2 className="text-base font-semibold">Welcome</h2>
        <p className="text-sm text-ink-muted">Select a board from the left navigation.</p>
      </section>
    );

  const showStrip = (selection?.kind === 'board' && !!board) || selection?.kind === 'filter';
  const dropOnBoard = board && props.onCardDropOnBoard ? (payload: CardPayload) => props.onCardDropOnBoard!(board.id, payload) : undefined;
  const listTools =
    board && board.kind !== 'timeline'
      ? {
          fields: (project.fields ?? []).map((f) => ({ key: f.key, label: f.label, shown: asBoardRecord(board).settings.cardFaceFields.includes(f.key) })),
          onToggleField: (key: string) => {
            const current = asBoardRecord(board).settings;
            const faces = current.cardFaceFields;
            const settings = { ...current, cardFaceFields: toggled(faces, key, !faces.includes(key)) };
            void runWorkspaceCommand(() => props.backend.updateBoardSettings(board.id, settings), setWorkspace, props.onError);
          },
          onCollapseAll: () => update((s) => ({ ...s, collapsedListColumnIds: asBoardRecord(board).columns.map((c) => c.id) })),
          onExpandAll: () => update((s) => ({ ...s, collapsedListColumnIds: [] })),
        }
      : undefined;
  return (
    <main className="flex min-w-0 flex-1 flex-col" style={background}>
      {showStrip && (
        <TabStrip
          workspaceName={workspaceName}
          filterView={!!filterId}
          boardSession={session}
          cards={project.cards}
          toolbarLabel={board ? `${board.name} board toolbar` : `${workspaceName} toolbar`}
          isMainWindowStrip={props.isMainWindowStrip}
          onOpenBoardSettings={board ? props.onOpenBoardSettings : undefined}
          onEditFilter={filterId && props.onEditFilter ? () => props.onEditFilter!(filterId) : undefined}
          onToggleContinuous={board && board.kind !== 'timeline' ? () => void toggleContinuous() : undefined}
          showDisplayMode={!!board && board.kind !== 'timeline' && session.activeTab === 'board'}
          onActivateTab={(tab) => {
            update((s) => ({ ...s, activeTab: tab }));
            if (tab === 'continuous') {
              props.onRecordEvent('view_continuous');
              props.onRecordEvent('edit_mode_continuous');
            } else if (tab !== 'board') props.onRecordEvent('edit_mode_tabs');
          }}
          onCloseTab={(card) => update((s) => closeCardTab(s, card))}
          onCloseContinuous={() => update((s) => closeContinuousDocument(s))}
          onCloseOtherTabs={(card) => update((s) => closeOtherTabs(s, card))}
          onCloseAllEditorTabs={() => update((s) => closeAllTabs(s))}
          onPopOutWorkspace={props.onPopOutWorkspace}
          onOpenInPopup={props.onOpenCardInPopup}
          onCopyCardPath={(cardId) => {
            // The file the card is in, found by the native side: its name is its title's only as a rule.
            props.backend.cardFilePath(cardId).then(
              (path) => navigator.clipboard?.writeText(path).catch(() => {}),
              (failure: unknown) => props.onError(messageOf(failure)),
            );
          }}
          onBoardDisplayModeChange={(mode) => {
            update((s) => ({ ...s, boardDisplayMode: mode, activeTab: 'board' }));
            props.onRecordEvent(mode === 'list' ? 'view_list' : 'view_kanban');
          }}
          onCloseAllCardWindows={props.onCloseAllCardWindows}
          boardId={board?.id ?? null}
          onCardDropOnBoard={dropOnBoard}
          listTools={listTools}
          onTearContinuous={
            board
              ? () => {
                  update((s) => closeContinuousDocument(s));
                  props.backend.openOrFocusContinuousWindow(board.id).catch((failure: unknown) => props.onError(messageOf(failure)));
                }
              : undefined
          }
        />
      )}
      <div className="min-h-0 flex-1" {...(board && dropOnBoard ? boardDropHandlers(board.id, dropOnBoard) : {})}>
        {view}
      </div>
    </main>
  );
}

/**
 * A card shown as the workspace's view: its text, as the editor shows it, is the view's resting
 * place for the focus (the focus a closed menu or panel held goes there), taken without
 * scrolling the card.
 */
function CardTabView({ children }: { children: ReactNode }) {
  const box = useRef<HTMLDivElement>(null);
  useFocusRestingPlace(
    useCallback(() => {
      const text = box.current?.querySelector<HTMLElement>('[aria-label="Card body"], textarea[aria-label="Card body (Markdown)"]');
      return text ? { element: text, focus: () => text.focus({ preventScroll: true }) } : null;
    }, []),
  );
  return (
    <div ref={box} className="contents">
      {children}
    </div>
  );
}
