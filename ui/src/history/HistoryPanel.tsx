// The history of one card or one board, in a narrow panel at the right edge of the main window:
// the steps that touched it (and every snapshot), with Restore for the card's panel.
import { X } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { messageOf } from '../native/errors';
import type { HistoryEntry } from './historyRules';
import { TimelineList } from './ProjectHistoryView';
import { setWorkspace } from '../workspace/workspaceStore';

export interface HistoryPanelProps {
  backend: Pick<Backend, 'listHistoryTimeline' | 'restoreCardFromHistory'>;
  scope: { kind: 'card' | 'board'; id: string };
  onError: (message: string | null) => void;
  onClose: () => void;
  onPublish?: (entry: HistoryEntry) => void;
}

export function HistoryPanel({ backend, scope, onError, onClose, onPublish }: HistoryPanelProps) {
  const [timeline, setTimeline] = useState<HistoryEntry[]>([]);
  const [selectedId, setSelectedId] = useState<string | null>(null);
  const read = useCallback(() => {
    backend.listHistoryTimeline().then(
      (list: HistoryEntry[]) => setTimeline(list),
      () => setTimeline([]),
    );
  }, [backend]);
  useEffect(read, [read]);

  const name = scope.kind === 'card' ? 'Card History' : 'Board History';
  const selected = timeline.find((e) => e.id === selectedId) ?? null;
  const restore = async () => {
    if (!selected) return;
    onError(null);
    try {
      setWorkspace(await backend.restoreCardFromHistory(selected.id, scope.id));
    } catch (failure) {
      onError(messageOf(failure));
    }
    read();
  };

  return (
    <aside aria-label={name} className="flex w-72 shrink-0 flex-col border-l border-line bg-panel text-ink">
      <div className="flex items-center gap-2 border-b border-line px-3 py-2">
        <h2 className="text-[13px] font-semibold">{scope.kind === 'card' ? 'Card changes' : 'Board changes'}</h2>
        <Button type="button" variant="ghost" size="icon" aria-label={`Close ${name}`} className="ml-auto" onClick={onClose}>
          <X />
        </Button>
      </div>
      <div className="min-h-0 flex-1 overflow-y-auto p-2">
        <TimelineList entries={timeline} filter={{ kind: scope.kind, id: scope.id }} selectedId={selectedId} onSelect={setSelectedId} />
      </div>
      <div className="flex justify-end gap-2 border-t border-line px-3 py-2">
        {scope.kind === 'card' ? (
          <Button type="button" variant="secondary" size="sm" disabled={!selected?.cards.some((c) => c.id === scope.id)} onClick={() => void restore()}>
            Restore
          </Button>
        ) : (
          <Button type="button" variant="secondary" size="sm" disabled={!selected || !onPublish} onClick={() => selected && onPublish?.(selected)}>
            Publish
          </Button>
        )}
      </div>
    </aside>
  );
}
