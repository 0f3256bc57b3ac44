// The notice of finished AI work, in the window's notice stack.
import { Sparkles } from 'lucide-react';
import { Button } from '../kit/Button';
import { NoticeBar } from '../kit/NoticeBar';
import type { AiNotice } from './chatRuns';

export interface AiNoticeToastProps {
  notice: AiNotice | null;
  onOpen: (conversationId: string) => void;
  onDismiss: () => void;
}

export function AiNoticeToast({ notice, onOpen, onDismiss }: AiNoticeToastProps) {
  if (!notice) return null;
  return (
    <NoticeBar
      label={notice.title}
      data-ai-notice={notice.kind}
      icon={<Sparkles aria-hidden className={notice.kind === 'failed' ? 'text-red-500' : undefined} />}
      actions={
        <Button type="button" variant="accent" size="sm" onClick={() => onOpen(notice.conversationId)}>
          {notice.action === 'review' ? 'Review' : 'Open Chat'}
        </Button>
      }
      onDismiss={onDismiss}
    >
      <span className="font-medium">{notice.title}</span>
      <p className="text-[13px] text-ink-muted">{notice.body}</p>
    </NoticeBar>
  );
}
