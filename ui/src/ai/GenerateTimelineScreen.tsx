// The timeline generation screen of a "generate_timeline" conversation: it starts or follows
// the native job, shows its progress, lets the author review the proposed chronology, and on
// Confirm creates the Timeline board. Everything it shows after a reload comes from the items
// stored in the conversation.
import { CalendarClock, Square } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import { STORY_DATE_LABEL } from '../boards/timeline';
import { type CardRecord, type ProjectRecord } from '../native/records';
import { whileBusy } from '../kit/busyControl';
import { Button } from '../kit/Button';
import { useCardLookup, type CardLookup } from '../kit/cardLookup';
import type { WorkspaceState } from '../native/types';
import { recordOrUndo } from './boardGeneration';
import { ChatMarkdown } from './ChatMarkdown';
import type { HostedScreenProps } from './jobs/hostedScreen';
import { JobStatusList } from './jobs/JobStatusList';
import {
  appliedTimelineMarkdown,
  CANCELLED_TEXT,
  latestTimelinePreview,
  latestTimelineProgress,
  type TimelineDraft,
  type TimelineDraftItem,
  type TimelineGenerationJob,
  timelineJobs,
  timelinePreviewContent,
  validateTimelineDraft,
} from './timelineJobs';
import { setWorkspace } from '../workspace/workspaceStore';
import { messageOf } from '../native/errors';

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

function currentStoryDate(project: ProjectRecord, cards: CardLookup<CardRecord>, cardId: string): string {
  const field = project.fields?.find((f) => f.label === STORY_DATE_LABEL);
  const value = field ? cards.get(cardId)?.fields?.[field.key] : undefined;
  return typeof value === 'string' ? value : '';
}

/** How a card's Story date would change when the draft is applied. */
export function storyDateLine(current: string, proposed: string | undefined): string {
  if (!proposed) return 'No Story date change';
  if (current !== '' && current !== proposed) return `Replace Story date: ${current} → ${proposed}`;
  if (current === proposed) return `Story date unchanged: ${proposed}`;
  return `Add Story date: ${proposed}`;
}

export interface TimelineDraftPreviewProps {
  project: ProjectRecord;
  draft: TimelineDraft;
  heading?: string;
  description?: string;
}

/** The proposed chronology: labels and existing Story cards in order, then the issues. */
export function TimelineDraftPreview({
  project,
  draft,
  heading = 'Review chronology',
  description = 'Preview of existing Story cards in proposed order. Nothing is written until you confirm.',
}: TimelineDraftPreviewProps) {
  const cards = draft.items.filter((i) => i.kind === 'card').length;
  const cardsById = useCardLookup(project.cards, 'first');
  const titleOf = (id: string) => cardsById.get(id)?.title || 'Unavailable Story card';
  return (
    <section aria-label={heading} data-timeline-draft className="rounded-lg border border-line bg-surface/60 p-3 text-[13px]">
      <header className="mb-2 flex flex-wrap items-start gap-2">
        <div className="min-w-0 flex-1">
          <h3 className="text-[13px] font-semibold text-ink">{heading}</h3>
          <p className="text-[12px] text-ink-muted">{description}</p>
        </div>
        <span className="rounded-full bg-accent/10 px-2 py-0.5 text-[11px] font-medium text-accent">{plural(cards, 'card', 'cards')}</span>
        {draft.issues.length > 0 && (
          <span className="rounded-full bg-amber-500/15 px-2 py-0.5 text-[11px] font-medium text-amber-700 dark:text-amber-300">{plural(draft.issues.length, 'issue', 'issues')}</span>
        )}
      </header>
      <ol className="flex flex-col gap-1">
        {draft.items.map((item: TimelineDraftItem, at) =>
          item.kind === 'label' ? (
            <li key={at} className="mt-1 border-b border-line pb-0.5 text-[12px] font-semibold text-ink-muted">
              Label: {item.text}
            </li>
          ) : (
            <li key={at} className="flex gap-2 rounded-md border border-line/70 bg-panel px-2 py-1.5">
              <span className="w-5 shrink-0 text-right text-[12px] tabular-nums text-ink-faint">{at + 1}</span>
              <span className="min-w-0">
                <span className="block font-medium text-ink">{titleOf(item.sourceCardId)}</span>
                <span className="block text-[12px] text-ink-muted">{storyDateLine(currentStoryDate(project, cardsById, item.sourceCardId), item.storyDate)}</span>
                {item.summary && <span className="block text-[12px] text-ink-muted">{item.summary}</span>}
              </span>
            </li>
          ),
        )}
      </ol>
      {draft.issues.length > 0 && (
        <div className="mt-3">
          <h4 className="text-[12px] font-semibold text-ink">Issues</h4>
          <ul className="mt-1 list-disc space-y-0.5 pl-5 text-[12px] text-ink-muted">
            {draft.issues.map((issue, at) => (
              <li key={at}>{issue.message}</li>
            ))}
          </ul>
        </div>
      )}
    </section>
  );
}

type Phase = 'loading' | 'running' | 'review' | 'done';

interface View {
  phase: Phase;
  lines: string[];
  draft: TimelineDraft;
  source: string | null;
  outcome: string;
  retryable: boolean;
  request: { sourceBoardId: string } | null;
}

const EMPTY: TimelineDraft = { items: [], issues: [] };

function viewOfEntry(entry: TimelineGenerationJob): View {
  const base = { lines: entry.statusLines, source: entry.sourceBoardId, request: entry.request };
  if (entry.phase === 'running') return { ...base, phase: 'running', draft: EMPTY, outcome: '', retryable: false };
  if (entry.phase === 'preview') return { ...base, phase: 'review', draft: { items: entry.items, issues: entry.issues }, outcome: '', retryable: false };
  return { ...base, phase: 'done', draft: EMPTY, outcome: entry.outcomeMarkdown, retryable: true };
}

export function GenerateTimelineScreen(props: HostedScreenProps) {
  const { backend, conversation } = props;
  const id = conversation.id;
  const project = props.project;
  const projectRef = useRef(project);
  projectRef.current = project;
  const hostRef = useRef(props);
  hostRef.current = props;
  const [view, setView] = useState<View>({ phase: 'loading', lines: [], draft: EMPTY, source: null, outcome: '', retryable: false, request: null });
  const [busy, setBusy] = useState(false);
  const unbind = useRef<(() => void) | null>(null);

  const bind = () => {
    unbind.current?.();
    const follow = () => {
      const entry = timelineJobs.snapshot(id);
      if (!entry) return;
      setView(viewOfEntry(entry));
      if (entry.phase === 'failed' && entry.error) {
        hostRef.current.onError(entry.error);
        if (entry.error.includes('Configure AI')) hostRef.current.onOpenSettingsAi();
      }
    };
    unbind.current = timelineJobs.subscribe(id, follow);
    follow();
  };
  const start = (sourceBoardId: string) => {
    timelineJobs.start(backend, id, sourceBoardId, () => projectRef.current);
    bind();
  };

  // Opening: the job this window runs, else the stored items, else the job the launch asked for.
  useEffect(() => {
    const host = hostRef.current;
    if (timelineJobs.snapshot(id)) bind();
    else {
      const preview = latestTimelinePreview(conversation);
      const progress = latestTimelineProgress(conversation);
      const asked = host.requests.timelineJob;
      if (preview?.status === 'pending') {
        setView({ phase: 'review', lines: [], draft: { items: preview.items, issues: preview.issues }, source: preview.sourceBoardId, outcome: '', retryable: false, request: { sourceBoardId: preview.sourceBoardId } });
      } else if (preview) {
        setView({ phase: 'done', lines: [], draft: EMPTY, source: preview.sourceBoardId, outcome: preview.markdown, retryable: false, request: null });
        host.onResolved();
      } else if (asked?.conversationId === id) {
        start(asked.sourceBoardId);
        host.onRequestHandled('timelineJob');
      } else if (progress) {
        const retryable = progress.request !== undefined && ['stopped', 'failed', 'running'].includes(progress.status);
        setView({ phase: 'done', lines: progress.lines, draft: EMPTY, source: progress.request?.sourceBoardId ?? null, outcome: progress.markdown, retryable, request: progress.request ?? null });
        if (progress.status === 'failed' && progress.error) host.onError(progress.error);
      } else {
        setView({ phase: 'done', lines: [], draft: EMPTY, source: null, outcome: '', retryable: false, request: null });
        host.onResolved();
      }
    }
    return () => unbind.current?.();
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [id]);

  const append = (content: string) => backend.appendMessage(id, { role: 'assistant', content });

  const confirm = async () => {
    if (busy) return;
    setBusy(true);
    props.onError(null);
    const entry = timelineJobs.snapshot(id);
    try {
      const source = view.source ?? entry?.sourceBoardId ?? entry?.request.sourceBoardId;
      if (!source) throw new Error('Source Story board is missing.');
      const given = view.draft.items.length || view.draft.issues.length || !entry ? view.draft : { items: entry.items, issues: entry.issues };
      const draft = validateTimelineDraft(projectRef.current, source, given);
      const result = (await backend.confirmGenerateTimelineApply(source, draft)) as { state: WorkspaceState; boardId: string; issues?: TimelineDraft['issues'] };
      setWorkspace(result.state);
      const applied: TimelineDraft = { items: draft.items, issues: result.issues?.length ? result.issues : draft.issues };
      const after = result.state.kind === 'project-open' ? result.state.project : projectRef.current;
      const markdown = appliedTimelineMarkdown(applied, result.boardId, after);
      // A Timeline the conversation does not record is taken back, so that Confirm again makes no second one.
      await recordOrUndo(() => append(timelinePreviewContent(markdown, 'applied', source, applied, result.boardId)), backend, setWorkspace);
      timelineJobs.forget(id);
      setView({ phase: 'done', lines: [], draft: EMPTY, source, outcome: markdown, retryable: false, request: null });
      props.onResolved();
    } catch (failure) {
      props.onError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const cancel = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const source = view.source ?? timelineJobs.snapshot(id)?.sourceBoardId ?? '';
      await append(timelinePreviewContent(CANCELLED_TEXT, 'cancelled', source, view.draft));
      timelineJobs.forget(id);
      setView({ phase: 'done', lines: [], draft: EMPTY, source, outcome: CANCELLED_TEXT, retryable: false, request: null });
      props.onResolved();
    } catch (failure) {
      props.onError(messageOf(failure));
    } finally {
      setBusy(false);
    }
  };

  const tryAgain = () => {
    if (!view.request) return;
    const entry = timelineJobs.snapshot(id);
    if (entry?.phase !== 'running') timelineJobs.forget(id);
    props.onError(null);
    start(view.request.sourceBoardId);
  };

  const links = { project: props.project, onOpenExternal: (url: string) => void backend.openExternalUrl(url).catch(() => {}) };
  return (
    <section aria-label="Generate timeline job" data-generate-timeline={view.phase} className="flex min-h-full flex-col gap-3 px-3 py-3">
      <h2 className="flex items-center gap-1.5 text-[13px] font-semibold text-ink">
        <CalendarClock aria-hidden className="size-4 text-accent" /> Generate timeline from Story
      </h2>
      {(view.phase === 'loading' || view.phase === 'running') && (
        <>
          <JobStatusList lines={view.lines.length ? view.lines : ['Starting Generate timeline from Story…']} live />
          <div className="mt-auto flex justify-center pt-2">
            <Button type="button" variant="outline" size="sm" className="rounded-full" onClick={() => void timelineJobs.stop(backend, id)}>
              <Square aria-hidden className="fill-current" /> Stop generating
            </Button>
          </div>
        </>
      )}
      {view.phase === 'review' && (
        <>
          <TimelineDraftPreview project={project} draft={view.draft} />
          <div className="sticky bottom-0 flex flex-wrap items-center gap-2 border-t border-line bg-panel py-2">
            <Button type="button" variant="primary" size="sm" {...whileBusy(busy)} onClick={() => void confirm()}>
              {busy ? 'Creating Timeline…' : 'Confirm'}
            </Button>
            <Button type="button" variant="ghost" size="sm" {...whileBusy(busy)} onClick={() => void cancel()}>
              Cancel
            </Button>
            <span className="text-[12px] text-ink-muted">Confirm creates a new Timeline board.</span>
          </div>
        </>
      )}
      {view.phase === 'done' &&
        (view.retryable && view.request ? (
          <>
            <div role="status" className="rounded-md border border-amber-500/40 bg-amber-500/10 px-2 py-1.5 text-[12px] text-ink">
              <ChatMarkdown text={view.outcome} {...links} />
            </div>
            <JobStatusList lines={view.lines} live={false} />
            <div>
              <Button type="button" variant="outline" size="sm" onClick={tryAgain}>
                Try again
              </Button>
            </div>
          </>
        ) : (
          view.outcome && (
            <div className="text-[13px] text-ink">
              <ChatMarkdown text={view.outcome} {...links} />
            </div>
          )
        ))}
    </section>
  );
}
