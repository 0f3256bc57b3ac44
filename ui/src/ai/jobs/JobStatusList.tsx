// The status lines of a story job: while it runs, a "Working" row with the batch counter and
// the groups of lines, the last one open, following new lines unless the author scrolled up;
// afterwards a collapsed "Generation progress" section with every group closed.
import { ChevronRight, Loader2 } from 'lucide-react';
import { useLayoutEffect, useMemo, useRef } from 'react';
import { type StatusGroup, finishedCount, groupStatusLines, liveAnnouncement, liveCounter } from './statusGroups';

/** How far above the bottom the author may scroll before new lines stop pulling the list down. */
const FOLLOW_SLACK_PX = 80;

function Group({ group, open }: { group: StatusGroup; open: boolean }) {
  return (
    <details open={open} className="group rounded-md border border-line/70 bg-surface/60">
      <summary className="flex cursor-pointer list-none items-start gap-1.5 px-2 py-1 text-[12px] text-ink marker:hidden focus:outline-none focus-visible:ring-1 focus-visible:ring-accent">
        <ChevronRight aria-hidden className="mt-0.5 size-3 shrink-0 text-ink-faint transition-transform group-open:rotate-90" />
        <span className="min-w-0 flex-1">
          {group.position && <span className="block font-medium">{`Batch ${group.position.index} of ${group.position.total}`}</span>}
          <span className={group.position ? 'block text-ink-muted' : 'font-medium'}>{group.heading}</span>
          <span className="ml-1 text-ink-faint">({group.details.length})</span>
        </span>
      </summary>
      {group.details.length > 0 && (
        <ul className="space-y-0.5 px-6 pb-1.5 text-[12px] text-ink-muted">
          {group.details.map((detail, i) => (
            <li key={i} className="break-words">{detail}</li>
          ))}
        </ul>
      )}
    </details>
  );
}

export interface JobStatusListProps {
  lines: readonly string[];
  live: boolean;
}

export function JobStatusList({ lines, live }: JobStatusListProps) {
  const groups = useMemo(() => groupStatusLines(lines), [lines]);
  const box = useRef<HTMLDivElement>(null);
  const following = useRef(true);
  useLayoutEffect(() => {
    const element = box.current;
    if (live && element && following.current) element.scrollTop = element.scrollHeight;
  }, [lines, live]);
  if (lines.length === 0) return null;

  if (!live)
    return (
      <details data-job-status="finished" className="rounded-md border border-line bg-panel text-[12px]">
        <summary className="cursor-pointer px-2 py-1.5 text-ink-muted focus:outline-none focus-visible:ring-1 focus-visible:ring-accent">
          Generation progress ({finishedCount(lines, groups)})
        </summary>
        <div className="max-h-60 space-y-1 overflow-y-auto px-2 pb-2">
          {groups.map((group, i) => (
            <Group key={i} group={group} open={false} />
          ))}
        </div>
      </details>
    );

  const counter = liveCounter(groups);
  return (
    <div data-job-status="live" className="flex min-h-0 flex-col gap-1.5">
      <div className="flex items-center gap-2 text-[12px]">
        <Loader2 aria-hidden className="size-3.5 animate-spin text-accent" />
        <span className="font-medium text-ink">Working</span>
        {counter && <span className="text-ink-muted">{counter}</span>}
      </div>
      <div
        ref={box}
        onScroll={(event) => {
          const element = event.currentTarget;
          following.current = element.scrollHeight - element.scrollTop - element.clientHeight <= FOLLOW_SLACK_PX;
        }}
        className="max-h-72 min-h-0 space-y-1 overflow-y-auto"
      >
        {groups.map((group, i) => (
          <Group key={`${i}-${i === groups.length - 1}`} group={group} open={i === groups.length - 1} />
        ))}
      </div>
      <p className="sr-only" aria-live="polite">
        {liveAnnouncement(lines, groups)}
      </p>
    </div>
  );
}
