// The notice of a project whose history a newer version of the program wrote: this version
// leaves that history as it is and records nothing into it, so undo and redo are not there.
// Shown once per opened project, until dismissed.
import { History } from 'lucide-react';
import { useCallback, useState } from 'react';
import { NoticeBar } from '../kit/NoticeBar';
import type { WorkspaceState } from '../native/types';

export const NEWER_HISTORY_TEXT =
  "This project's history was written by a newer version of Norvi and is not recorded by this one: undo, redo and the project history are not available here. Your cards are saved as usual.";

/** Whether the window's project has a history of a newer version that the author has not dismissed. */
export function useNewerHistory(workspace: WorkspaceState | null) {
  const [dismissedRoot, setDismissedRoot] = useState<string | null>(null);
  const root = workspace?.kind === 'project-open' ? workspace.root : null;
  const notRecorded = workspace?.kind === 'project-open' && workspace.history.newerFormat !== undefined && dismissedRoot !== root;
  const dismiss = useCallback(() => setDismissedRoot(root), [root]);
  return { notRecorded, dismiss };
}

export function NewerHistoryNotice({ shown, onDismiss }: { shown: boolean; onDismiss: () => void }) {
  if (!shown) return null;
  return (
    <NoticeBar label="History not recorded" data-newer-history="" icon={<History aria-hidden />} onDismiss={onDismiss}>
      <p className="min-w-0 text-ink-muted">{NEWER_HISTORY_TEXT}</p>
    </NoticeBar>
  );
}
