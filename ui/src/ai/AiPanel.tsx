// The AI side panel of a project window: the conversation and provider pickers on top, the
// transcript, and the composer that sends the author's message with what the window shows.
// Its left edge drags to resize it; the width is kept in the project's UI session.
import { ScanSearch, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { Button } from '../kit/Button';
import { dragAction } from '../kit/dragActions';
import type { Backend } from '../native/backend';
import { AI_PANEL_WIDTH, clampAiPanelWidth } from '../native/uiSession';
import type { Project } from '../native/types';
import { ChatConversationPicker } from './ChatBody';
import { ProviderPicker } from './ChatControls';
import { chatMarkdownHtml } from './ChatMarkdown';
import { describeAiFailure } from './aiFailure';
import { normalizeStoredConversation } from '../native/conversation';
import { ConversationHost } from './jobs/ConversationHost';
import { type ChatSelection, useChat } from './useChat';

export interface AiPanelProps {
  backend: Backend;
  project: Project;
  projectRoot: string | null;
  context: ChatSelection;
  width: number;
  onWidthChange: (width: number) => void;
  providerId?: string | null;
  onProviderChange?: (providerId: string) => void;
  onClose: () => void;
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onOpenBoard: (boardId: string) => void;
  onOpenTimelineEntity?: (boardId: string, cardId: string | null) => void;
  onOpenSettings: () => void;
}

export function AiPanel(props: AiPanelProps) {
  const { backend, project } = props;
  const chat = useChat({
    backend,
    project,
    projectRoot: props.projectRoot,
    surface: 'panel',
    providerId: props.providerId,
    onProviderChange: props.onProviderChange,
  });
  const [width, setWidth] = useState(props.width);
  useEffect(() => setWidth(props.width), [props.width]);
  const drag = useRef<{ startX: number; startWidth: number; width: number } | null>(null);
  // The Markdown reader and its sanitiser are set up while the author types, not on the first
  // piece of the first reply.
  useEffect(() => {
    const warm = setTimeout(() => chatMarkdownHtml('**ready**'), 0);
    return () => clearTimeout(warm);
  }, []);

  const onExternal = (url: string) => void backend.openExternalUrl(url).catch(() => {});

  // A story analysis runs in a conversation of its own, which opens on the analysis screen.
  const analyzeStory = async () => {
    chat.setAlert(null);
    try {
      const created = normalizeStoredConversation(await backend.createConversation({ title: 'Analyze story', type: 'analyze_story' }));
      await chat.refreshList();
      chat.select(created.id);
    } catch (failure) {
      chat.setAlert(describeAiFailure(failure));
    }
  };

  return (
    <aside
      aria-label="AI panel"
      data-ai-panel
      style={{ width }}
      className="relative flex shrink-0 flex-col border-l border-line bg-panel text-ink"
    >
      <div
        role="separator"
        aria-orientation="vertical"
        aria-label="Resize the AI panel"
        {...dragAction('ai-panel-width')}
        aria-valuemin={AI_PANEL_WIDTH.min}
        aria-valuemax={AI_PANEL_WIDTH.max}
        aria-valuenow={width}
        tabIndex={0}
        className="absolute inset-y-0 -left-1 z-10 w-2 cursor-col-resize hover:bg-accent/20 focus:bg-accent/20 focus:outline-none"
        onPointerDown={(event) => {
          event.preventDefault();
          event.currentTarget.setPointerCapture(event.pointerId);
          drag.current = { startX: event.clientX, startWidth: width, width };
        }}
        onPointerMove={(event) => {
          if (!drag.current) return;
          drag.current.width = clampAiPanelWidth(drag.current.startWidth + drag.current.startX - event.clientX);
          setWidth(drag.current.width);
        }}
        onPointerUp={(event) => {
          if (!drag.current) return;
          // The width of the release itself, not of the last drawn move.
          const final = clampAiPanelWidth(drag.current.startWidth + drag.current.startX - event.clientX);
          drag.current = null;
          setWidth(final);
          props.onWidthChange(final);
        }}
        onKeyDown={(event) => {
          const step = event.key === 'ArrowLeft' ? 16 : event.key === 'ArrowRight' ? -16 : 0;
          if (!step) return;
          event.preventDefault();
          const next = clampAiPanelWidth(width + step);
          setWidth(next);
          props.onWidthChange(next);
        }}
      />
      <header className="flex flex-col gap-1.5 border-b border-line px-2 py-1.5">
        <div className="flex items-center gap-1">
          <ChatConversationPicker chat={chat} />
          <Button type="button" size="icon" aria-label="Close the AI panel" title="Close" onClick={props.onClose} className="size-7">
            <X aria-hidden />
          </Button>
        </div>
        {chat.providers && chat.providers.length > 0 && (
          <div className="flex items-center gap-1.5 text-[11px] text-ink-faint">
            <span>Provider</span>
            <ProviderPicker providers={chat.providers} provider={chat.provider} onChoose={chat.chooseProvider} />
            <Button type="button" size="sm" variant="ghost" className="ml-auto h-6 gap-1 px-1.5 text-[11px]" onClick={() => void analyzeStory()}>
              <ScanSearch aria-hidden className="size-3.5" />
              Analyze story
            </Button>
          </div>
        )}
      </header>
      <ConversationHost
        backend={backend}
        chat={chat}
        project={project}
        draftKey="panel"
        selection={props.context}
        placeholder={chat.busyElsewhere ? 'Another chat of this window is answering…' : 'Ask the assistant…  (Shift+Enter: new line)'}
        autoFocus
        alertMargin="mx-2"
        onOpenSettings={props.onOpenSettings}
        onOpenCardBodyLocation={props.onOpenCardBodyLocation}
        onOpenBoard={props.onOpenBoard}
        onOpenTimelineEntity={props.onOpenTimelineEntity}
        onOpenExternal={onExternal}
        empty={
          <p className="px-2 py-6 text-center text-[13px] text-ink-muted">
            Ask about this project: its cards, boards and story. Changes the assistant proposes wait for your confirmation.
          </p>
        }
      />
    </aside>
  );
}
