// The views the workspace area shows for a board, a filter, a card or the chat. Each stands
// here as a calm placeholder with the props the area hands it; the board views, the filter
// view, the card editor and the chat screen take these places.
import { CalendarClock, Columns3, FileText, ListFilter, MessageSquare } from 'lucide-react';
import type { LucideIcon } from 'lucide-react';
import type { Backend } from './backend/backend';
import type { Board, Project } from './types';

export interface ViewProps {
  backend: Backend;
  project: Project;
  projectRoot: string;
  onError: (message: string | null) => void;
}

function Placeholder({ icon: Icon, title, line, testId }: { icon: LucideIcon; title: string; line: string; testId: string }) {
  return (
    <section data-workspace-view={testId} aria-label={title} className="flex h-full flex-col items-center justify-center gap-2 p-8 text-center">
      <Icon aria-hidden className="size-8 text-ink-faint" />
      <h2 className="text-base font-semibold text-ink">{title}</h2>
      <p className="max-w-sm text-sm text-ink-muted">{line}</p>
    </section>
  );
}

export function BoardView({ board }: ViewProps & { board: Board }) {
  return <Placeholder icon={Columns3} title={board.name} line="The board view is not available in this build." testId="board" />;
}

export function TimelineView({ board }: ViewProps & { board: Board }) {
  return <Placeholder icon={CalendarClock} title={board.name} line="The timeline view is not available in this build." testId="timeline" />;
}

export function FilterView({ filterName }: ViewProps & { filterId: string; filterName: string }) {
  return <Placeholder icon={ListFilter} title={filterName} line="The filter view is not available in this build." testId="filter" />;
}

export function ContinuousDocumentView({ board }: ViewProps & { board: Board }) {
  return <Placeholder icon={FileText} title={board.name} line="The continuous document is not available in this build." testId="continuous" />;
}

export function ChatScreen(_: ViewProps & { initialConversationId: string | null }) {
  return <Placeholder icon={MessageSquare} title="Chat" line="The AI chat is not available in this build." testId="chat" />;
}
