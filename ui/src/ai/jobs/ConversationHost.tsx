// The body of a chat surface (the AI panel, the chat view): the selected conversation's job
// screen when its type and its job say so, else its transcript with the composer. A hosted
// screen that reports its job applied or resolved hands the surface back to the transcript.
import { type ComponentType, useEffect, useState } from 'react';
import type { Backend } from '../../native/backend';
import { AnalyzeStoryScreen } from '../analysis/AnalyzeStoryScreen';
import { GenerateOutlineScreen } from '../outline/GenerateOutlineScreen';
import { ChatAlert, ChatBody, type ChatBodyProps } from '../ChatBody';
import { GenerateBoardScreen } from '../GenerateBoardScreen';
import { GenerateTimelineScreen } from '../GenerateTimelineScreen';
import { type ChatRequestKey, type ChatRequests, NO_CHAT_REQUESTS } from './chatRequests';
import type { HostedScreenProps } from './hostedScreen';
import { useRegistryPhase } from './jobRegistries';
import { type ConversationScreen, chooseConversationScreen } from './screenChoice';


/** The job screens by the screen the choice rule names; a screen not listed shows the transcript. */
export const HOSTED_SCREENS: Partial<Record<ConversationScreen, ComponentType<HostedScreenProps>>> = {
  analysis: AnalyzeStoryScreen,
  outline: GenerateOutlineScreen,
  timeline: GenerateTimelineScreen,
  board: GenerateBoardScreen,
};

export interface ConversationHostProps extends ChatBodyProps {
  backend: Backend;
  requests?: ChatRequests;
  onRequestHandled?: (key: ChatRequestKey) => void;
  onGenerateBoardApplied?: (boardId: string) => void;
}

export function ConversationHost(props: ConversationHostProps) {
  const { chat } = props;
  const conversation = chat.conversation;
  const phase = useRegistryPhase(conversation?.type, conversation?.id);
  // The conversation whose job screen reported its outcome final: shown as a transcript until
  // another conversation is selected.
  const [settled, setSettled] = useState<string | null>(null);
  useEffect(() => {
    if (settled && conversation?.id !== settled) setSettled(null);
  }, [conversation?.id, settled]);

  const noProvider = chat.providers !== null && chat.providers.length === 0;
  // A board generation asked for this conversation opens its screen, which starts the job.
  const askedForBoard = conversation !== null && props.requests?.generatedBoardJob?.conversationId === conversation.id;
  const choice =
    conversation && !noProvider && settled !== conversation.id
      ? askedForBoard
        ? 'board'
        : chooseConversationScreen(conversation.type, phase, conversation)
      : 'transcript';
  const Screen = HOSTED_SCREENS[choice];
  if (!Screen || !conversation) return <ChatBody {...props} />;

  const backToTranscript = () => {
    setSettled(conversation.id);
    chat.select(conversation.id);
  };
  return (
    <div data-job-screen={choice} className="flex min-h-0 flex-1 flex-col">
      <div className="min-h-0 flex-1 overflow-y-auto">
        <Screen
          key={conversation.id}
          backend={props.backend}
          project={props.project}
          conversation={conversation}
          requests={props.requests ?? NO_CHAT_REQUESTS}
          onRequestHandled={(key) => props.onRequestHandled?.(key)}
          onOpenSettingsAi={props.onOpenSettings}
          onError={(message) => chat.setAlert(message || null)}
          onResolved={backToTranscript}
          onApplied={(boardId) => {
            backToTranscript();
            props.onGenerateBoardApplied?.(boardId);
          }}
        />
      </div>
      <ChatAlert text={chat.alert} margin={props.alertMargin} />
    </div>
  );
}
