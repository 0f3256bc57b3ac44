// What the content column of a project window is given.
import type { ChatRequestKey, ChatRequests } from '../ai/jobs/chatRequests';
import type { Backend } from '../native/backend';
import type { CardEditorHost } from '../editor/CardEditor';
import type { CardPayload } from '../boards/dragDrop';
import type { BoardSession } from '../native/uiSession';
import type { Project, RecentProject, ShellSelection, WorkspaceState } from '../native/types';

/** The previous and next card of a view's own sequence, and how the view moves along it. */
export interface ViewNavigation {
  previousId: string | null;
  nextId: string | null;
  navigate: (cardId: string) => void;
}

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
