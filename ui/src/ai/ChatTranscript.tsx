// The transcript of a conversation: the author's messages, the assistant's Markdown replies,
// tool activity as compact lines, the proposals that wait for the author and the run's
// progress. A run that is going on shows its own pieces after the items stored before it; once
// its writes have settled the stored items take their place, drawn the same way.
import { AlertCircle, Check, CircleSlash, Hand, Loader2, Wrench, X } from 'lucide-react';
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState } from 'react';
import { Button } from '../kit/Button';
import { whileBusy } from '../kit/busyControl';
import { SCROLLED_BY_KEYS } from '../kit/scrolledByKeys';
import { ChatMarkdown } from './ChatMarkdown';
import { ChronologyReport } from './ChronologyReport';
import type { RunTool } from './chatRun';
import type { ChatRunView } from './chatRuns';
import type { AiConversationItem, StoredConversation } from '../native/conversation';
import { jobItemViewsOf } from './jobs/transcriptItems';
import type { TranscriptLinks } from './transcriptLinks';
import { TranscriptDrawing, TranscriptDrawingContext } from './transcriptDrawing';

export type { TranscriptLinks };

type ToolLineProps = Pick<RunTool, 'displayName' | 'durationMs' | 'errorSummary' | 'resultSummary'> & { status: string; awaiting?: boolean };

const formatDuration = (ms: number | undefined) => (ms === undefined ? '' : ms < 1000 ? `${ms} ms` : `${(ms / 1000).toFixed(1)} s`);

function cancelledResult(result: unknown): { cancelled: boolean; error?: string } {
  if (!result || typeof result !== 'object') return { cancelled: false };
  const r = result as { cancelled?: unknown; error?: unknown };
  return { cancelled: r.cancelled === true, error: typeof r.error === 'string' ? r.error : undefined };
}

/** One tool call in a line: its name and how it went. */
export function ToolLine({ displayName, status, durationMs, errorSummary, resultSummary, awaiting }: ToolLineProps) {
  const declined = status === 'completed' ? cancelledResult(resultSummary) : { cancelled: false };
  let icon = <Loader2 aria-hidden className="size-3.5 animate-spin text-ink-faint" />;
  let state = 'running…';
  if (awaiting) {
    icon = <Hand aria-hidden className="size-3.5 text-accent" />;
    state = 'waits for your answer';
  } else if (status === 'completed' && declined.cancelled) {
    icon = <CircleSlash aria-hidden className="size-3.5 text-ink-faint" />;
    state = declined.error ? `not applied: ${declined.error}` : 'cancelled';
  } else if (status === 'completed') {
    icon = <Check aria-hidden className="size-3.5 text-emerald-500" />;
    state = `done${durationMs ? ` in ${formatDuration(durationMs)}` : ''}`;
  } else if (status === 'failed') {
    icon = <AlertCircle aria-hidden className="size-3.5 text-red-500" />;
    state = `failed${errorSummary ? `: ${errorSummary}` : ''}`;
  } else if (status === 'stopped') {
    icon = <CircleSlash aria-hidden className="size-3.5 text-ink-faint" />;
    state = 'stopped';
  }
  return (
    <div data-tool-line={status} className="flex min-w-0 items-start gap-1.5 py-0.5 text-[12px] text-ink-muted">
      <Wrench aria-hidden className="mt-0.5 size-3 shrink-0 text-ink-faint" />
      <span className="mt-px shrink-0">{icon}</span>
      <span className="min-w-0 break-words">
        <span className="font-medium text-ink">{displayName}</span> <span>{state}</span>
      </span>
    </div>
  );
}

interface ProposalCardProps {
  tool: RunTool;
  onDecide: (proposalId: string, confirm: boolean, approveAll?: boolean) => void;
}

/** A change the assistant asks to make: what will change, and the author's three answers. */
export function ProposalCard({ tool, onDecide }: ProposalCardProps) {
  const proposal = tool.proposal!;
  const busy = tool.decision === 'confirming';
  const { detail } = proposal;
  const destructive = proposal.class === 'destructive';
  return (
    <section
      aria-label="Proposed change"
      data-proposal={proposal.id}
      className={`my-1.5 rounded-lg border ${destructive ? 'border-red-500/50' : 'border-accent/50'} bg-raised p-3 text-[13px] shadow-sm`}
    >
      <div className="mb-1 text-[11px] font-semibold uppercase tracking-wide text-ink-faint">
        {destructive ? 'Proposed change · cannot be undone by the assistant' : 'Proposed change'}
      </div>
      <p className="break-words text-ink">{proposal.summary}</p>
      {detail && (detail.newTitle || detail.beforeSnippet || detail.afterSnippet || (detail.flagNotes?.length ?? 0) > 0) && (
        <dl className="mt-2 space-y-1.5 text-[12px]">
          {detail.newTitle && (
            <div>
              <dt className="text-ink-faint">New title</dt>
              <dd className="text-ink">{detail.newTitle}</dd>
            </div>
          )}
          {detail.beforeSnippet && (
            <div>
              <dt className="text-ink-faint">Stays in this card</dt>
              <dd className="whitespace-pre-wrap rounded bg-panel px-2 py-1 font-mono text-[11px] text-ink-muted">{detail.beforeSnippet}</dd>
            </div>
          )}
          {detail.afterSnippet && (
            <div>
              <dt className="text-ink-faint">Starts the new card</dt>
              <dd className="whitespace-pre-wrap rounded bg-panel px-2 py-1 font-mono text-[11px] text-ink-muted">{detail.afterSnippet}</dd>
            </div>
          )}
          {(detail.flagNotes?.length ?? 0) > 0 && (
            <div>
              <dt className="text-ink-faint">Fields that disagree</dt>
              <dd className="text-ink">{detail.flagNotes!.join(', ')}</dd>
            </div>
          )}
        </dl>
      )}
      {tool.decision === 'failed' && tool.decisionError && (
        <p role="alert" className="mt-2 text-[12px] text-red-500">
          {tool.decisionError}
        </p>
      )}
      <div className="mt-2.5 flex flex-wrap items-center gap-1.5">
        <Button type="button" variant="primary" size="sm" {...whileBusy(busy)} onClick={() => onDecide(proposal.id, true)}>
          {busy ? <Loader2 aria-hidden className="animate-spin" /> : <Check aria-hidden />} Confirm
        </Button>
        <Button type="button" variant="outline" size="sm" {...whileBusy(busy)} onClick={() => onDecide(proposal.id, false)}>
          <X aria-hidden /> Cancel
        </Button>
        {!destructive && (
          <Button type="button" variant="ghost" size="sm" {...whileBusy(busy)} onClick={() => onDecide(proposal.id, true, true)}>
            Approve all edits in this run
          </Button>
        )}
      </div>
    </section>
  );
}

function UserMessage({ content }: { content: string }) {
  return (
    <div data-message="user" className="my-2 flex justify-end">
      <div className="max-w-[85%] whitespace-pre-wrap break-words rounded-2xl rounded-br-md bg-accent/15 px-3 py-1.5 text-[13px] text-ink">{content}</div>
    </div>
  );
}

const AssistantMessage = memo(function AssistantMessage({ content, links }: { content: string; links: TranscriptLinks }) {
  return (
    <div data-message="assistant" className="my-2 break-words text-[13px] leading-relaxed text-ink">
      <ChatMarkdown text={content} {...links} />
    </div>
  );
});

// `blank` tells whether the content is only white space, where the caller knows it already.
const StoredItem = memo(function StoredItem({ item, links, blank }: { item: AiConversationItem; links: TranscriptLinks; blank?: boolean }) {
  if (item.kind === 'toolCall') return <ToolLine {...item} displayName={item.displayName || item.toolName} />;
  const reports = item.attachments ?? [];
  const empty = blank ?? item.content.trim() === '';
  if (empty && reports.length === 0) return null;
  const message = empty ? null : item.role === 'user' ? <UserMessage content={item.content} /> : <AssistantMessage content={item.content} links={links} />;
  if (reports.length === 0) return message;
  return (
    <div data-message-with-reports>
      {message}
      {reports.map((report, at) => (
        <ChronologyReport key={at} report={report} project={links.project} onOpenTimelineEntity={links.onOpenTimelineEntity} />
      ))}
    </div>
  );
});

// A text of the run is drawn as the stored message that will hold it, under the key that message
// is drawn under afterwards, so that once stored it keeps what was drawn (a long reply would
// otherwise be laid out again whole, all at once).
const liveTextKey = (runId: string | null, at: number) => `run-text:${runId}:${at}`;
// A provider may give every call of every run the same id: a call is drawn by its place too.
const storedItemKey = (item: AiConversationItem, at: number) => (item.kind === 'toolCall' ? `tool:${item.runId}:${item.id}#${at}` : item.id);
const liveMessage = (text: string, key: string): AiConversationItem => ({ kind: 'message', id: key, role: 'assistant', content: text, createdAt: '' });

/** A settled run whose stored messages the shown conversation does not hold yet. */
function awaitsItsMessages(runView: ChatRunView, conversation: StoredConversation | null): boolean {
  if (!conversation || conversation.id !== runView.conversation.id) return false;
  const shown = new Set(conversation.items.map((item) => item.id));
  return [...runView.storedTexts.keys()].some((id) => !shown.has(id));
}

function LiveTool({ entry, onDecide }: { entry: RunTool; onDecide: ProposalCardProps['onDecide'] }) {
  const open = entry.proposal && (entry.decision === 'waiting' || entry.decision === 'confirming' || entry.decision === 'failed');
  return (
    <>
      <ToolLine {...entry} status={open ? 'running' : entry.status} awaiting={!!open} />
      {open && <ProposalCard tool={entry} onDecide={onDecide} />}
    </>
  );
}

export interface ChatTranscriptProps extends TranscriptLinks {
  conversation: StoredConversation | null;
  runView: ChatRunView | null;
  onDecide: ProposalCardProps['onDecide'];
  empty: React.ReactNode;
}

function useLatestLinks(given: TranscriptLinks): TranscriptLinks {
  const latest = useRef(given);
  latest.current = given;
  const project = given.project;
  return useMemo<TranscriptLinks>(
    () => ({
      project,
      onOpenCardBodyLocation: (cardId, line) => latest.current.onOpenCardBodyLocation?.(cardId, line),
      onOpenBoard: (boardId) => latest.current.onOpenBoard?.(boardId),
      onOpenTimelineEntity: (boardId, cardId) => latest.current.onOpenTimelineEntity?.(boardId, cardId),
      onOpenExternal: (url) => latest.current.onOpenExternal?.(url),
    }),
    [project],
  );
}

// Near the bottom counts as at the bottom, so that a line's worth of rounding does not unstick it.
const STICK_DISTANCE = 32;
const SETTLE_FRAMES = 120;

export function ChatTranscript({ conversation, runView, onDecide, empty, ...given }: ChatTranscriptProps) {
  // One links object while its parts stay, so that the stored messages are not drawn again.
  const links = useLatestLinks(given);
  const scroller = useRef<HTMLDivElement>(null);
  const atBottom = useRef(true);
  // Where following the bottom last left the scroll position, and the height then.
  const followed = useRef({ top: 0, height: 0 });
  // The surface takes a settled run's stored conversation on the render after it settled; until
  // then the run is drawn as it was.
  const live = runView && (!runView.settled || awaitsItsMessages(runView, conversation)) ? runView : null;
  const storedKeys = useRef(new Map<string, string>());
  // The run's texts seen with more than white space: a text of the run only grows, so it stays
  // so, and a long one is not read whole again for each piece that comes.
  const shownTexts = useRef(new Set<string>());
  const blankText = (key: string, text: string) => {
    if (shownTexts.current.has(key)) return false;
    if (text.trim() === '') return true;
    shownTexts.current.add(key);
    return false;
  };
  if (runView) for (const [id, at] of runView.storedTexts) storedKeys.current.set(id, liveTextKey(runView.run.runId, at));
  const stored = conversation ? (live ? conversation.items.slice(0, live.baseItemCount) : conversation.items) : [];
  const entries = live?.run.entries ?? [];
  const lastEntry = entries[entries.length - 1];
  const waitingLabel =
    live && !live.settled && (!lastEntry || lastEntry.kind === 'tool') && !entries.some((e) => e.kind === 'tool' && e.decision === 'waiting')
      ? (live.run.progressLabel ?? (live.run.phase === 'starting' ? 'Preparing context' : 'Waiting for AI'))
      : null;

  // Follows new text only while the author is at the bottom; reading higher up stays put. A
  // scroll upwards by the author (the wheel, the keys, the bar, a touch) stops the following,
  // even one still near the bottom: the wheel's first steps are small, and putting the view back
  // there would undo them. The following starts again at the bottom.
  const movedUp = (box: HTMLElement) => {
    const { top, height } = followed.current;
    // A position pulled up by content that shrank (a message drawn again) is no scroll upwards.
    return box.scrollTop < top - 1 && box.scrollHeight >= height;
  };
  const stick = () => {
    const box = scroller.current;
    if (!box || !atBottom.current) return;
    if (movedUp(box)) {
      atBottom.current = false;
      return;
    }
    box.scrollTop = box.scrollHeight;
    followed.current = { top: box.scrollTop, height: box.scrollHeight };
  };
  useLayoutEffect(stick);
  // The messages that come in together are drawn from the bottom up over frames.
  const [drawing] = useState(() => new TranscriptDrawing({ scroller: () => scroller.current, follow: () => stick() }));
  useEffect(() => () => drawing.dispose(), [drawing]);
  // A reply is drawn on the frame after its text came, and a long one over several frames: after
  // a change the transcript follows the bottom at once and again on the next frames, while its
  // height still changes.
  useEffect(() => {
    const box = scroller.current;
    if (!box) return;
    let again: number | null = null;
    let frames = 0;
    // Follows on the frames after until the height holds (a bounded number of them).
    const settle = (height: number) => {
      again = requestAnimationFrame(() => {
        again = null;
        stick();
        if (box.scrollHeight !== height && ++frames < SETTLE_FRAMES) settle(box.scrollHeight);
      });
    };
    const follow = new MutationObserver(() => {
      stick();
      frames = 0;
      if (again === null) settle(box.scrollHeight);
    });
    follow.observe(box, { childList: true, subtree: true });
    // A turn of the wheel upwards stops the following before its scroll has moved the view.
    const wheel = (event: WheelEvent) => {
      if (event.deltaY < 0 && box.scrollTop > 0) atBottom.current = false;
    };
    box.addEventListener('wheel', wheel, { passive: true });
    return () => {
      box.removeEventListener('wheel', wheel);
      follow.disconnect();
      if (again !== null) cancelAnimationFrame(again);
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const jobViews = useMemo(() => jobItemViewsOf(stored, links), [stored, links]);
  const nothing = stored.length === 0 && entries.length === 0 && !live;
  return (
    <div
      ref={scroller}
      data-chat-transcript
      role="log"
      aria-label="Conversation"
      aria-live="polite"
      {...SCROLLED_BY_KEYS}
      className="min-h-0 flex-1 overflow-y-auto px-3 py-2 [overflow-anchor:none]"
      onScroll={(event) => {
        const box = event.currentTarget;
        // Content growing below leaves the author following, and so does a position pulled up by
        // content that shrank (a message drawn again); only a scroll upwards stops it, and a
        // scroll back down to the bottom starts it again.
        if (movedUp(box)) atBottom.current = false;
        else if (box.scrollHeight - box.scrollTop - box.clientHeight <= STICK_DISTANCE) atBottom.current = true;
        followed.current = { top: box.scrollTop, height: box.scrollHeight };
      }}
    >
      {nothing ? (
        empty
      ) : (
        <TranscriptDrawingContext.Provider value={drawing}>
          {[
            ...stored.map((item, at) =>
              jobViews.has(item.id) ? (
                jobViews.get(item.id)
              ) : (
                <StoredItem key={storedKeys.current.get(item.id) ?? storedItemKey(item, at)} item={item} links={links} />
              ),
            ),
            ...entries.map((entry, at) => {
              if (entry.kind === 'tool') return <LiveTool key={`${entry.toolCallId}#${at}`} entry={entry} onDecide={onDecide} />;
              const key = liveTextKey(live!.run.runId, at);
              return <StoredItem key={key} item={liveMessage(entry.text, key)} links={links} blank={blankText(key, entry.text)} />;
            }),
          ]}
          {waitingLabel && (
            <div data-run-progress className="flex items-center gap-1.5 py-1 text-[12px] text-ink-faint">
              <Loader2 aria-hidden className="size-3.5 animate-spin" /> {waitingLabel}
            </div>
          )}
        </TranscriptDrawingContext.Provider>
      )}
    </div>
  );
}
