// The "Timeline issue report" group under the message that tells of a Timeline board's
// chronology issues: the board to open, each issue with the cards it names, or that none were found.
import { Button } from '../kit/Button';
import { useCardLookup } from '../kit/cardLookup';
import type { ChronologyReportAttachment as Report } from '../native/conversation';
import type { Project } from '../native/types';

const NO_CARDS: Project['cards'] = [];

export function ChronologyReport({
  report,
  project,
  onOpenTimelineEntity,
}: {
  report: Report;
  project: Project | null;
  onOpenTimelineEntity?: (boardId: string, cardId: string | null) => void;
}) {
  const board = project?.boards.find((b) => b.id === report.boardId && b.kind === 'timeline');
  const cards = useCardLookup(project?.cards ?? NO_CARDS, 'first');
  const open = (cardId: string | null) => onOpenTimelineEntity?.(report.boardId, cardId);
  const unavailable = (text: string) => <span className="text-[12px] italic text-ink-faint">{text}</span>;
  return (
    <section aria-label="Timeline issue report" data-timeline-issue-report className="mt-2 flex flex-col gap-2 rounded-lg border border-line bg-raised/60 p-2.5">
      <div className="flex flex-wrap items-center gap-2">
        <span className="text-[11px] font-semibold uppercase tracking-wide text-ink-faint">Timeline issue report</span>
        {board ? (
          <Button type="button" variant="outline" size="sm" onClick={() => open(null)}>
            Open Timeline {board.name}
          </Button>
        ) : (
          unavailable('Timeline unavailable')
        )}
      </div>
      {report.issues.length === 0 ? (
        <p className="text-[12px] text-ink-muted">No chronology issues were found.</p>
      ) : (
        <ul className="flex flex-col gap-1.5">
          {report.issues.map((issue, at) => (
            <li key={at} className="flex flex-col gap-1">
              <span className="text-[13px] text-ink">{issue.message}</span>
              {issue.cardIds.length > 0 && (
                <span className="flex flex-wrap items-center gap-1.5">
                  {issue.cardIds.map((cardId, i) => {
                    const card = cards.get(cardId);
                    return card ? (
                      <Button key={`${cardId}-${i}`} type="button" variant="ghost" size="sm" className="text-accent" onClick={() => open(cardId)}>
                        Open card {card.title}
                      </Button>
                    ) : (
                      <span key={`${cardId}-${i}`}>{unavailable('Card unavailable')}</span>
                    );
                  })}
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
