// The read-only preview of an outline: how many Story cards it places, one tile per beat of the
// style with the cards assigned to it, and the gaps it found.
import type { Project } from '../../native/types';
import { useCardLookup } from '../../kit/cardLookup';
import type { OutlineAssignment, OutlineGap } from './outlineItems';
import { outlineStyleBeats } from './outlineStyles';

export interface OutlinePlacementPreviewProps {
  project: Project;
  style: string;
  sourceBoardId: string;
  assignments: readonly OutlineAssignment[];
  gaps: readonly OutlineGap[];
  heading?: string;
  description?: string;
}

export function OutlinePlacementPreview(props: OutlinePlacementPreviewProps) {
  const { project, assignments } = props;
  const board = project.boards.find((b) => b.id === props.sourceBoardId);
  const total = board ? (board.columns ?? []).reduce((sum, column) => sum + (column.placements ?? []).length, 0) : assignments.length;
  const cards = useCardLookup(project.cards, 'first');
  const titleOf = (id: string) => cards.get(id)?.title || 'Untitled';
  return (
    <section aria-label="Outline placement preview" className="flex flex-col gap-2">
      <header>
        <h3 className="text-[13px] font-semibold text-ink">{props.heading ?? 'Review your outline'}</h3>
        <p className="text-[12px] text-ink-muted">{props.description ?? 'Read-only preview. Every existing Story card is placed once; gaps are saved to Chat.'}</p>
      </header>
      <p data-outline-count className="text-[12px] font-medium text-ink">
        {assignments.length} of {total} Story cards placed
      </p>
      <ol className="divide-y divide-line/70 overflow-hidden rounded-lg border border-line bg-raised">
        {outlineStyleBeats(props.style).map((label, at) => {
          const cards = assignments.filter((a) => a.beatLabel === label);
          return (
            <li key={label} data-outline-beat={label} className="flex gap-2 px-2.5 py-1.5 text-[12px]">
              <span className="w-4 shrink-0 text-right tabular-nums text-ink-faint">{at + 1}</span>
              <div className="min-w-0 flex-1">
                <div className="font-medium text-ink">{label}</div>
                {cards.length ? (
                  <ul className="text-ink-muted">
                    {cards.map((a) => (
                      <li key={a.sourceCardId} className="break-words">{titleOf(a.sourceCardId)}</li>
                    ))}
                  </ul>
                ) : (
                  <p className="text-[11px] italic text-ink-faint">No Story cards assigned</p>
                )}
              </div>
            </li>
          );
        })}
      </ol>
      {props.gaps.length > 0 && (
        <div className="rounded-lg border border-amber-500/40 bg-amber-500/10 px-2.5 py-2">
          <h4 className="text-[12px] font-medium text-ink">Detected gaps</h4>
          <ul className="mt-0.5 list-disc pl-4 text-[12px] text-ink-muted">
            {props.gaps.map((gap, i) => (
              <li key={i}>{gap.message}</li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}
