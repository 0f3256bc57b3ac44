// The pieces that the Word Count dialog and the home page share: a goal's progress bar, the
// three project figures and the breakdown of boards, columns and cards.
import { ChevronRight } from 'lucide-react';
import type { Project } from '../native/types';
import { type BreakdownNode, breakdownTree, goalPercent, goalText, projectWordFigures, type WordCountSettings } from './wordCounts';

export function GoalProgressBar({ label, value, goal }: { label: string; value: number; goal: number | null | undefined }) {
  const percent = goalPercent(value, goal);
  return (
    <div className="flex flex-col gap-1">
      <div className="flex justify-between gap-3 text-[12px] text-ink-muted">
        <span>{label}</span>
        <span className="tabular-nums">{goalText(value, goal)}</span>
      </div>
      <div
        role="progressbar"
        aria-label={label}
        aria-valuemin={0}
        aria-valuemax={100}
        aria-valuenow={Math.round(percent)}
        className="h-1.5 overflow-hidden rounded-full bg-hover"
      >
        <div className="h-full rounded-full bg-accent" style={{ width: `${percent}%` }} />
      </div>
    </div>
  );
}

const nodeLine = (node: BreakdownNode) => `${node.words.toLocaleString()} words · ${node.pages.toLocaleString()} pages`;

function BreakdownRows({ nodes }: { nodes: BreakdownNode[] }) {
  return (
    <ul className="flex flex-col gap-0.5">
      {nodes.map((node) =>
        node.children.length > 0 ? (
          <li key={node.id}>
            <details className="group">
              <summary className="flex cursor-pointer list-none items-center gap-2 rounded px-1 py-0.5 hover:bg-hover">
                <ChevronRight aria-hidden className="size-3.5 shrink-0 text-ink-faint transition-transform group-open:rotate-90" />
                <span className="min-w-0 flex-1 truncate">{node.name}</span>
                <span className="shrink-0 text-[12px] tabular-nums text-ink-muted">{nodeLine(node)}</span>
              </summary>
              <div className="ml-5">
                <BreakdownRows nodes={node.children} />
              </div>
            </details>
          </li>
        ) : (
          <li key={node.id} className="flex items-center gap-2 px-1 py-0.5">
            <span aria-hidden className="size-3.5 shrink-0" />
            <span className="min-w-0 flex-1 truncate">{node.name}</span>
            <span className="shrink-0 text-[12px] tabular-nums text-ink-muted">{nodeLine(node)}</span>
          </li>
        ),
      )}
    </ul>
  );
}

export function WordCountFigures({ project, settings }: { project: Project; settings: WordCountSettings }) {
  const figures = projectWordFigures(project, settings);
  return (
    <div className="grid grid-cols-3 gap-3">
      {(
        [
          ['Project words', figures.projectWords],
          ['Story words', figures.storyWords],
          ['Estimated pages', figures.estimatedPages],
        ] as const
      ).map(([label, value]) => (
        <div key={label} className="rounded-lg border border-line p-3">
          <div className="text-[12px] text-ink-muted">{label}</div>
          <div className="text-xl font-semibold tabular-nums text-ink">{value.toLocaleString()}</div>
        </div>
      ))}
    </div>
  );
}

export function ProjectBreakdown({ project, settings }: { project: Project; settings: WordCountSettings }) {
  return (
    <section aria-label="Project breakdown">
      <h3 className="text-sm font-medium text-ink">Project breakdown</h3>
      <p className="mb-2 text-[12px] text-ink-muted">Expand boards and columns for more detail.</p>
      <div className="text-sm text-ink">
        <BreakdownRows nodes={breakdownTree(project, settings)} />
      </div>
    </section>
  );
}

/** The three figures over the breakdown, as the home page shows them. */
export function WordCountSummary({ project, settings }: { project: Project; settings: WordCountSettings }) {
  return (
    <div className="flex flex-col gap-4">
      <WordCountFigures project={project} settings={settings} />
      <ProjectBreakdown project={project} settings={settings} />
    </div>
  );
}
