// The "Appears in" panel of a tracked card: the cards whose text mentions it, each once with the
// number of its mentions and the excerpt of the first, from the project's mention index.
import { useEffect, useState } from 'react';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import { appearsInGroups, type MentionPosting } from './mentions';
import { messageOf } from '../native/errors';


export function AppearsInPanel({
  backend,
  project,
  cardId,
  onOpenCard,
}: {
  backend: Backend;
  project: Project;
  cardId: string;
  onOpenCard: (cardId: string) => void;
}) {
  const [postings, setPostings] = useState<MentionPosting[]>([]);
  const [note, setNote] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    Promise.resolve()
      .then(() => backend.appearsIn(cardId))
      .then(
        (answer: MentionPosting[] | null) => {
          if (!current) return;
          setPostings(answer ?? []);
          setNote(null);
        },
        (failure: unknown) => {
          if (!current) return;
          if (messageOf(failure).includes('INDEX_NOT_READY')) {
            setPostings([]);
            setNote('Try again in a few minutes');
          } else setNote(null);
        },
      );
    return () => {
      current = false;
    };
  }, [backend, cardId, project]);

  const groups = appearsInGroups(project, cardId, postings);
  return (
    <aside aria-label="Appears in" className="flex w-64 shrink-0 flex-col border-l border-line/60 text-ink">
      <h2 className="px-3 pb-1 pt-3 text-[13px] font-semibold">Appears in</h2>
      <div className="min-h-0 flex-1 overflow-y-auto px-3 pb-3 text-[13px]">
        {groups.length === 0 ? (
          <p className="text-ink-muted">No mentions yet.</p>
        ) : (
          <ul className="space-y-2.5">
            {groups.map(({ card, count, excerpt }) => {
              const title = card.title.trim() || 'Untitled';
              return (
                <li key={card.id}>
                  <button
                    type="button"
                    aria-label={count > 1 ? `${title}, ${count} mentions` : title}
                    className="text-left text-ink underline decoration-line underline-offset-2 hover:decoration-accent"
                    onClick={() => onOpenCard(card.id)}
                  >
                    {title}
                  </button>
                  {count > 1 && <span className="text-ink-muted"> · {count}</span>}
                  <p className="mt-0.5 line-clamp-2 text-xs text-ink-muted">{excerpt}</p>
                </li>
              );
            })}
          </ul>
        )}
        {note && <p className="mt-2 text-xs text-ink-faint">{note}</p>}
      </div>
    </aside>
  );
}
