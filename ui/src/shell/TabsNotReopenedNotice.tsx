// The notice of a start that reopened none of the project's tabs because the run before ended
// while reopening them; in the window's notice stack until dismissed.
import { Info } from 'lucide-react';
import { NoticeBar } from '../kit/NoticeBar';

export function TabsNotReopenedNotice({ notice, onDismiss }: { notice: string | null; onDismiss: () => void }) {
  if (!notice) return null;
  return (
    <NoticeBar label="Tabs not reopened" data-tabs-not-reopened="" icon={<Info aria-hidden />} onDismiss={onDismiss}>
      <p className="min-w-0 text-ink-muted">{notice}</p>
    </NoticeBar>
  );
}
