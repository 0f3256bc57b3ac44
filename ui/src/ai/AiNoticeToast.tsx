// The in-window notice of finished AI work, at the bottom right above the content.
import { Sparkles, X } from 'lucide-react';
import { Button } from '../kit/Button';
import type { AiNotice } from './chatRuns';

export interface AiNoticeToastProps {
  notice: AiNotice | null;
  onOpen: (conversationId: string) => void;
  onDismiss: () => void;
}

export function AiNoticeToast({ notice, onOpen, onDismiss }: AiNoticeToastProps) {
  if (!notice) return null;
  return (
    <div
      role="status"
      data-ai-notice={notice.kind}
      className="fixed bottom-10 right-4 z-[70] flex w-80 items-start gap-2 rounded-lg border border-line bg-raised p-3 text-[13px] text-ink shadow-xl"
    >
      <Sparkles aria-hidden className={`mt-0.5 size-4 shrink-0 ${notice.kind === 'failed' ? 'text-red-500' : 'text-accent'}`} />
      <div className="min-w-0 flex-1">
        <div className="font-medium">{notice.title}</div>
        <p className="mb-2 text-ink-muted">{notice.body}</p>
        <Button type="button" variant="accent" size="sm" onClick={() => onOpen(notice.conversationId)}>
          {notice.action === 'review' ? 'Review' : 'Open Chat'}
        </Button>
      </div>
      <Button type="button" size="icon" aria-label="Dismiss" onClick={onDismiss} className="size-6">
        <X aria-hidden />
      </Button>
    </div>
  );
}
