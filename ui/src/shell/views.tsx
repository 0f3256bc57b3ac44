// The chat's place in the workspace area: a calm placeholder with the props the area hands it,
// until the chat screen takes it.
import { MessageSquare } from 'lucide-react';
import type { LucideIcon } from 'lucide-react';
import type { Backend } from './backend/backend';
import type { Project } from './types';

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

export function ChatScreen(_: ViewProps & { initialConversationId: string | null }) {
  return <Placeholder icon={MessageSquare} title="Chat" line="The AI chat is not available in this build." testId="chat" />;
}
