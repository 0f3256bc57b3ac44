// What the AI panel and the chat view share: the conversation picker wired to the chat, and
// below the pickers the transcript (or the notice that no provider is set up), the run's alert
// line and the composer.
import type { ReactNode } from 'react';
import type { Project } from '../native/types';
import { Composer, ConversationPicker, NoProviderNotice } from './ChatControls';
import { ChatTranscript } from './ChatTranscript';
import type { ChatController, ChatSelection } from './useChat';

export function ChatConversationPicker({ chat }: { chat: ChatController }) {
  return (
    <ConversationPicker
      list={chat.list}
      current={chat.conversation}
      onSelect={chat.select}
      onNew={() => void chat.newConversation()}
      onRename={(id, title) => void chat.rename(id, title)}
      onDelete={(id) => void chat.remove(id)}
    />
  );
}

/** The surface's alert line, when there is something to say. */
export function ChatAlert({ text, margin }: { text: string | null | undefined; margin: string }) {
  if (!text) return null;
  return (
    <p role="alert" data-ai-alert className={`${margin} mb-1 rounded-md border border-red-500/40 bg-red-500/10 px-2 py-1.5 text-[12px] text-ink`}>
      {text}
    </p>
  );
}

export interface ChatBodyProps {
  chat: ChatController;
  project: Project;
  /** Which composer's unsent text this is ("panel" or "chat"). */
  draftKey: string;
  placeholder: string;
  selection?: ChatSelection;
  autoFocus?: boolean;
  empty: ReactNode;
  /** The alert line's side margin, to line up with the view's own padding. */
  alertMargin: string;
  onOpenSettings: () => void;
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onOpenBoard: (boardId: string) => void;
  onOpenTimelineEntity?: (boardId: string, cardId: string | null) => void;
  onOpenExternal: (url: string) => void;
}

export function ChatBody(props: ChatBodyProps) {
  const { chat } = props;
  const noProvider = chat.providers !== null && chat.providers.length === 0;
  return (
    <>
      {noProvider ? (
        <div className="min-h-0 flex-1">
          <NoProviderNotice onOpenSettings={props.onOpenSettings} />
        </div>
      ) : (
        <ChatTranscript
          conversation={chat.conversation}
          runView={chat.runView}
          onDecide={(id, confirm, all) => void chat.decide(id, confirm, all)}
          project={props.project}
          onOpenCardBodyLocation={props.onOpenCardBodyLocation}
          onOpenBoard={props.onOpenBoard}
          onOpenTimelineEntity={props.onOpenTimelineEntity}
          onOpenExternal={props.onOpenExternal}
          empty={props.empty}
        />
      )}
      <ChatAlert text={chat.alert ?? chat.runView?.notice} margin={props.alertMargin} />
      <Composer
        draftKey={props.draftKey}
        disabled={noProvider || chat.providers === null || chat.busyElsewhere}
        running={chat.running}
        selection={props.selection}
        placeholder={props.placeholder}
        onSend={chat.send}
        onStop={() => void chat.stop()}
        autoFocus={props.autoFocus}
      />
    </>
  );
}
