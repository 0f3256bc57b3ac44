// The in-window notice of a start that reopened none of the project's tabs because the run
// before ended while reopening them; at the bottom right above the content, until dismissed.
import { Info, X } from 'lucide-react';
import { Button } from '../kit/Button';

export function TabsNotReopenedNotice({ notice, onDismiss }: { notice: string | null; onDismiss: () => void }) {
  if (!notice) return null;
  return (
    <div
      role="status"
      data-tabs-not-reopened
      className="fixed bottom-10 right-4 z-[70] flex w-80 items-start gap-2 rounded-lg border border-line bg-raised p-3 text-[13px] text-ink shadow-xl"
    >
      <Info aria-hidden className="mt-0.5 size-4 shrink-0 text-accent" />
      <p className="min-w-0 flex-1 text-ink-muted">{notice}</p>
      <Button type="button" size="icon" aria-label="Dismiss" onClick={onDismiss} className="size-6">
        <X aria-hidden />
      </Button>
    </div>
  );
}
