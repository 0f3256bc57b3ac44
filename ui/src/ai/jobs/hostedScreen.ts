// What the chat surfaces give every job screen they host.
import type { Backend } from '../../native/backend';
import type { StoredConversation } from '../../native/conversation';
import type { Project } from '../../native/types';
import type { ChatRequestKey, ChatRequests } from './chatRequests';

/** What every hosted job screen is given. */
export interface HostedScreenProps {
  backend: Backend;
  project: Project;
  conversation: StoredConversation;
  requests: ChatRequests;
  onRequestHandled: (key: ChatRequestKey) => void;
  onOpenSettingsAi: () => void;
  /** Shows the surface's alert line with the message; nothing clears it. */
  onError: (message?: string | null) => void;
  /** The job's outcome is final: the surface goes back to the transcript. */
  onResolved: () => void;
  /** A generated board was applied to the board of this id. */
  onApplied: (boardId: string) => void;
}
