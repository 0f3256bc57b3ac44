// The chat's place in the workspace area: the chat screen, with the props the area hands it.
import type { ChatRequestKey, ChatRequests } from '../ai/jobs/chatRequests';
import type { Backend } from '../native/backend';
import { ChatScreen as ChatScreenView } from './deferred';
import type { Project } from '../native/types';

export interface ViewProps {
  backend: Backend;
  project: Project;
  projectRoot: string;
  onError: (message: string | null) => void;
}

export interface ChatViewProps extends ViewProps {
  chatRequests: ChatRequests;
  onChatRequestHandled: (key: ChatRequestKey) => void;
  onGenerateBoardApplied: (boardId: string) => void;
  onOpenSettingsAi: () => void;
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onOpenBoard: (boardId: string) => void;
  onOpenTimelineEntity: (boardId: string, cardId: string | null) => void;
}

export function ChatScreen(props: ChatViewProps) {
  return (
    <ChatScreenView
      backend={props.backend}
      project={props.project}
      projectRoot={props.projectRoot}
      requests={props.chatRequests}
      onRequestHandled={props.onChatRequestHandled}
      onGenerateBoardApplied={props.onGenerateBoardApplied}
      onOpenSettingsAi={props.onOpenSettingsAi}
      onOpenCardBodyLocation={props.onOpenCardBodyLocation}
      onOpenBoard={props.onOpenBoard}
      onOpenTimelineEntity={props.onOpenTimelineEntity}
    />
  );
}
