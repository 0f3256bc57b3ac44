// The window's error line (the latest failure's message) and the notice of a link that no longer
// leads anywhere, each until the author dismisses it, in the window's notice stack.
import { CircleAlert, Unlink } from 'lucide-react';
import { NoticeBar } from '../kit/NoticeBar';

export function ErrorBanner({ message, onDismiss }: { message: string; onDismiss: () => void }) {
  return (
    <NoticeBar label="Error" tone="error" icon={<CircleAlert aria-hidden />} onDismiss={onDismiss}>
      <span className="min-w-0 break-words">{message}</span>
    </NoticeBar>
  );
}

/** The notice of a card or board link whose target was moved or deleted. */
export function StaleLinkNotice({ message, onDismiss }: { message: string; onDismiss: () => void }) {
  return (
    <NoticeBar label="Link no longer valid" icon={<Unlink aria-hidden />} onDismiss={onDismiss}>
      <p data-stale-link>{message}</p>
    </NoticeBar>
  );
}
