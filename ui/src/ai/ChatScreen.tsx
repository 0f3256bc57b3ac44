// The full chat view of the workspace area: the same conversation, transcript and composer as
// the AI panel, in a wider column and without a window selection as context. The shell hands it
// the conversations and jobs that launchers asked for; each is reported handled once taken.
import { useCallback, useEffect, useRef } from 'react';
import { firstControl, useFocusRestingPlace } from '../kit/focusReturn';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import { ChatConversationPicker } from './ChatBody';
import { ProviderPicker } from './ChatControls';
import { type ChatRequestKey, type ChatRequests, NO_CHAT_REQUESTS, requestedConversation } from './jobs/chatRequests';
import { ConversationHost } from './jobs/ConversationHost';
import { useChat } from './useChat';

export interface ChatScreenProps {
  backend: Backend;
  project: Project;
  projectRoot: string;
  requests?: ChatRequests;
  onRequestHandled?: (key: ChatRequestKey) => void;
  onOpenSettingsAi: () => void;
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onOpenBoard: (boardId: string) => void;
  onOpenTimelineEntity?: (boardId: string, cardId: string | null) => void;
  onGenerateBoardApplied?: (boardId: string) => void;
}

export function ChatScreen(props: ChatScreenProps) {
  const { backend, project } = props;
  const requests = props.requests ?? NO_CHAT_REQUESTS;
  const requested = requestedConversation(requests);
  const chat = useChat({
    backend,
    project,
    projectRoot: props.projectRoot,
    surface: 'chat',
    initialConversationId: requested?.id ?? null,
  });

  // A chat begun on the home page arrives with the author's first message and no answer yet.
  const { conversation, provider, answerPending, refreshList } = chat;
  useEffect(() => {
    if (conversation && provider && requests.initialConversationId === conversation.id) void answerPending(conversation);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [conversation?.id, provider?.id, requests.initialConversationId]);

  // A requested conversation is handled once it is shown (a launcher may just have made it, so
  // the list is read again). The initial conversation waits for its provider, which answers it.
  const { onRequestHandled } = props;
  const shown = conversation?.id;
  useEffect(() => {
    if (!requested || shown !== requested.id) return;
    if (requested.key === 'initialConversationId' && !provider) return;
    void refreshList();
    onRequestHandled?.(requested.key);
  }, [requested?.key, requested?.id, shown, provider, refreshList, onRequestHandled]);

  // Where the focus rests in the chat (drawn in place of another view, a job's conversation
  // shown): the message field, else its first control while the field cannot take it.
  const view = useRef<HTMLElement>(null);
  useFocusRestingPlace(useCallback(() => firstControl(view.current, 'textarea') ?? firstControl(view.current), []));

  return (
    <section ref={view} data-workspace-view="chat" aria-label="Chat" className="flex h-full min-h-0 flex-col">
      <div className="mx-auto flex h-full min-h-0 w-full max-w-3xl flex-col bg-panel/70 shadow-sm sm:border-x sm:border-line">
        <header className="flex items-center gap-2 border-b border-line px-3 py-2">
          <ChatConversationPicker chat={chat} />
          {chat.providers && <ProviderPicker providers={chat.providers} provider={chat.provider} onChoose={chat.chooseProvider} />}
        </header>
        <ConversationHost
          backend={backend}
          requests={requests}
          onRequestHandled={props.onRequestHandled}
          onGenerateBoardApplied={props.onGenerateBoardApplied}
          chat={chat}
          project={project}
          draftKey="chat"
          placeholder="Message the assistant…  (Shift+Enter: new line)"
          alertMargin="mx-3"
          onOpenSettings={props.onOpenSettingsAi}
          onOpenCardBodyLocation={props.onOpenCardBodyLocation}
          onOpenBoard={props.onOpenBoard}
          onOpenTimelineEntity={props.onOpenTimelineEntity}
          onOpenExternal={(url) => void backend.openExternalUrl(url).catch(() => {})}
          empty={<p className="px-2 py-10 text-center text-sm text-ink-muted">Start a conversation about your project.</p>}
        />
      </div>
    </section>
  );
}
