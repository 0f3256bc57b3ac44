// The window's error line: the latest failure's message until the author dismisses it, in the
// window's notice stack.
import { CircleAlert } from 'lucide-react';
import { NoticeBar } from '../kit/NoticeBar';

export function ErrorBanner({ message, onDismiss }: { message: string; onDismiss: () => void }) {
  return (
    <NoticeBar label="Error" tone="error" icon={<CircleAlert aria-hidden />} onDismiss={onDismiss}>
      <span className="min-w-0 break-words">{message}</span>
    </NoticeBar>
  );
}
