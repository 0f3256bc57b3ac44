// The status bar of a project window: today's and the context's word counts and the state of
// the search index, polled every 400 ms (a poll waits while the page awaits quick native
// answers, such as those of a view's loading).
import { LoaderCircle } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { Backend } from '../native/backend';
import { mergeClassNames } from '../kit/classNames';
import { whenQuiet } from '../kit/quiet';
import { GrammarLegendButton } from '../grammar/GrammarLegend';

interface Snapshot {
  wordsToday?: number;
  total?: number;
  selectionWords?: number;
  dailyGoalWords?: number | null;
  showDailyGoalProgress?: boolean;
}

export interface EditorStatusSource {
  selectedText?: () => string;
  grammarHighlightActivity?: () => 'idle' | 'paused' | 'highlighting' | 'highlighted';
}

export const POLL_MS = 400;
const Separator = () => (
  <span aria-hidden className="text-ink-faint">
    |
  </span>
);
const grammarText = { paused: 'Grammar paused', highlighting: 'Highlighting…', highlighted: 'Highlighted' } as const;
const number = (value: number | undefined) => (value ?? 0).toLocaleString();

export function WordCountStatusBar({
  backend,
  boardId,
  cardId,
  editorSessionRef,
  onOpenDetails,
}: {
  backend: Backend;
  boardId: string | null;
  cardId: string | null;
  editorSessionRef?: { current: EditorStatusSource | null };
  onOpenDetails: () => void;
}) {
  const [snapshot, setSnapshot] = useState<Snapshot | null>(null);
  const [index, setIndex] = useState<'building' | 'ready'>('ready');
  const [grammar, setGrammar] = useState<'idle' | 'paused' | 'highlighting' | 'highlighted'>('idle');

  useEffect(() => {
    let live = true;
    // A poll that waits for quiet stands for the ones due meanwhile.
    let waiting = false;
    let stopWaiting = () => {};
    const read = () => {
      waiting = false;
      const editor = editorSessionRef?.current ?? null;
      const selectionText = editor?.selectedText ? editor.selectedText() : null;
      backend.getWordCountSnapshot({ boardId, cardId, selectionText }).then(
        (answer: Snapshot) => live && setSnapshot(answer),
        () => {},
      );
      backend.searchIndexStatus().then(
        (answer: string) => live && setIndex(answer === 'building' ? 'building' : 'ready'),
        () => {},
      );
      setGrammar(editor?.grammarHighlightActivity?.() ?? 'idle');
    };
    const poll = () => {
      if (waiting) return;
      waiting = true;
      stopWaiting = whenQuiet(read);
    };
    poll();
    const timer = window.setInterval(poll, POLL_MS);
    return () => {
      live = false;
      stopWaiting();
      window.clearInterval(timer);
    };
  }, [backend, boardId, cardId, editorSessionRef]);

  const parts: { key: string; text: string }[] = [
    { key: 'today', text: `Words Today: ${number(snapshot?.wordsToday)}` },
    { key: 'total', text: `Total: ${number(snapshot?.total)}` },
  ];
  if ((snapshot?.selectionWords ?? 0) > 0) parts.push({ key: 'selection', text: `Selection: ${number(snapshot?.selectionWords)}` });
  if (snapshot?.showDailyGoalProgress && (snapshot.dailyGoalWords ?? 0) > 0)
    parts.push({ key: 'goal', text: `Today ${number(snapshot.wordsToday)} / ${number(snapshot.dailyGoalWords ?? undefined)}` });

  const building = index === 'building';
  const indexLabel = building ? 'Search index building' : 'Search index ready';
  return (
    <div
      role="status"
      aria-label="Word count"
      className="flex h-7 shrink-0 items-center justify-between border-t border-line px-3 text-[12px] text-ink-muted"
      style={{ backgroundImage: 'var(--chrome-gradient)' }}
    >
      <span className="flex items-center gap-2">
        <button type="button" onClick={onOpenDetails} className="flex items-center gap-2 rounded px-1 hover:text-ink">
          {parts.map((part, at) => (
            <span key={part.key} className="flex items-center gap-2">
              {at > 0 && <Separator />}
              <span>{part.text}</span>
            </span>
          ))}
        </button>
        {grammar !== 'idle' && (
          <>
            <Separator />
            {/* The highlighting's state opens the legend of its colours. */}
            <GrammarLegendButton>
              <span data-grammar-status={grammar}>{grammarText[grammar]}</span>
            </GrammarLegendButton>
          </>
        )}
      </span>
      <span role="status" aria-busy={building} aria-label={indexLabel} title={indexLabel} className="flex items-center">
        <LoaderCircle aria-hidden className={mergeClassNames('size-3.5', building ? 'animate-spin text-accent' : 'text-ink-faint')} />
      </span>
    </div>
  );
}
