// Timeline and board generation items in a conversation transcript: progress as a folded
// status list, previews and outcomes as their Markdown with the chronology or the applied
// cards under them, each with a copy button. Items that later ones replace are hidden.
import { ChevronRight, Copy } from 'lucide-react';
import { type ReactNode, useState } from 'react';
import { boardTemplates } from '../boards/templates';
import { type ProjectRecord } from '../native/records';
import { Button } from '../kit/Button';
import { cardLookupOf } from '../kit/cardLookup';
import { fieldLabel } from './boardGeneration';
import { APPLIED_CARDS_HEADING, type BoardProposalItem, readBoardProgress, readBoardProposal, tidiedGapLines } from './boardJobs';
import { ChatMarkdown } from './ChatMarkdown';
import type { AiConversationItem } from '../native/conversation';
import { TimelineDraftPreview } from './GenerateTimelineScreen';
import { JobStatusList } from './jobs/JobStatusList';
import { readTimelinePreview, readTimelineProgress } from './timelineJobs';
import type { TranscriptLinks } from './transcriptLinks';

type Kind = 'timelineProgress' | 'timelinePending' | 'timelineSettled' | 'boardProgress' | 'boardPending' | 'boardSettled';

function kindOf(content: string): Kind | null {
  const preview = readTimelinePreview(content);
  if (preview) return preview.status === 'pending' ? 'timelinePending' : 'timelineSettled';
  if (readTimelineProgress(content)) return 'timelineProgress';
  const proposal = readBoardProposal(content);
  if (proposal) return proposal.status === 'pending' ? 'boardPending' : 'boardSettled';
  if (readBoardProgress(content)) return 'boardProgress';
  return null;
}

/** The ids of job item messages that a later message replaces. */
export function hiddenJobItems(items: readonly AiConversationItem[]): Set<string> {
  const hidden = new Set<string>();
  const seen = new Set<Kind>();
  for (let at = items.length - 1; at >= 0; at -= 1) {
    const item = items[at];
    if (item.kind !== 'message' || item.role !== 'assistant') continue;
    const kind = kindOf(item.content);
    if (!kind) continue;
    const replaced =
      (kind === 'timelineProgress' && seen.has('timelineProgress')) ||
      (kind === 'boardProgress' && seen.has('boardProgress')) ||
      (kind === 'timelinePending' && seen.has('timelineSettled')) ||
      (kind === 'boardPending' && seen.has('boardSettled'));
    if (replaced) hidden.add(item.id);
    seen.add(kind);
  }
  return hidden;
}

function CopyButton({ text }: { text: string }) {
  return (
    <Button type="button" variant="ghost" size="sm" className="mt-1 h-6 px-1.5 text-[11px]" onClick={() => void navigator.clipboard?.writeText(text).catch(() => {})}>
      <Copy aria-hidden /> Copy
    </Button>
  );
}

const Frame = ({ children }: { children: ReactNode }) => (
  <div data-message="assistant" data-job-item className="my-2 flex flex-col gap-2 break-words text-[13px] leading-relaxed text-ink">
    {children}
  </div>
);

interface AppliedEntry {
  key: string;
  cardId: string | null;
  title: string;
  column: string;
  fields: [string, string][];
  body: string | null;
  isGaps: boolean;
}

function appliedEntries(item: BoardProposalItem, project: ProjectRecord | null): AppliedEntry[] {
  const { proposal } = item;
  const template = boardTemplates.find((t) => t.id === proposal.templateId);
  const stored = item.appliedCards ?? [];
  const board = project?.boards.find((b) => b.id === proposal.targetBoardId);
  const onBoard = (board?.columns ?? []).flatMap((c) => (c.placements ?? []).map((p) => p.card));
  const cards = project && !stored.length ? cardLookupOf(project.cards, 'first') : null;
  const idOf = (title: string) => {
    if (stored.length) return stored.find((c) => c.title === title)?.cardId ?? null;
    return cards ? (onBoard.find((id) => cards.get(id)?.title === title) ?? null) : null;
  };
  const entries: AppliedEntry[] = proposal.cards.map((card, at) => ({
    key: `${card.title}-${at}`,
    cardId: idOf(card.title),
    title: card.title,
    column: card.column.trim() || 'Unassigned',
    fields: Object.entries(card.fieldValues).map(([key, value]) => [fieldLabel(template, key), value]),
    body: card.bodyMarkdown?.trim() || null,
    isGaps: false,
  }));
  if (proposal.gapSummary.length)
    entries.push({ key: 'Gaps', cardId: idOf('Gaps'), title: 'Gaps', column: '', fields: [], body: tidiedGapLines(proposal.gapSummary, template).map((l) => `- ${l}`).join('\n'), isGaps: true });
  return entries;
}

function AppliedCardEntry({ entry, links }: { entry: AppliedEntry; links: TranscriptLinks }) {
  const [open, setOpen] = useState(false);
  const expandable = entry.fields.length > 0 || !!entry.body || entry.isGaps;
  return (
    <li className="rounded-md border border-line/70 bg-panel px-2 py-1 text-[12px]">
      <div className="flex items-center gap-1.5">
        {expandable && (
          <button type="button" aria-label={`${open ? 'Collapse' : 'Expand'} ${entry.title}`} aria-expanded={open} onClick={() => setOpen(!open)} className="rounded text-ink-faint hover:text-ink">
            <ChevronRight aria-hidden className={`size-3.5 transition-transform ${open ? 'rotate-90' : ''}`} />
          </button>
        )}
        {entry.cardId ? (
          <button type="button" className="font-medium text-accent hover:underline" onClick={() => links.onOpenCardBodyLocation?.(entry.cardId!, null)}>
            {entry.title}
          </button>
        ) : (
          <span className="font-medium text-ink">{entry.title}</span>
        )}
        {!entry.isGaps && <span className="ml-auto text-ink-faint">{entry.column}</span>}
      </div>
      {open && (
        <div className="mt-1 pl-5 text-ink-muted">
          {entry.fields.map(([label, value]) => (
            <p key={label}>
              {label}: <span className="text-ink">{value}</span>
            </p>
          ))}
          {entry.body && <ChatMarkdown text={entry.body} {...links} />}
        </div>
      )}
    </li>
  );
}

function AppliedCards({ item, links }: { item: BoardProposalItem; links: TranscriptLinks }) {
  const project = links.project ? links.project : null;
  const entries = appliedEntries(item, project);
  const [all, setAll] = useState(false);
  const shown = all ? entries : entries.slice(0, 4);
  return (
    <details className="rounded-md border border-line bg-surface/60 text-[12px]">
      <summary className="cursor-pointer px-2 py-1.5 font-medium text-ink">Applied cards ({entries.length})</summary>
      <ul className="flex flex-col gap-1 px-2 pb-2">
        {shown.map((entry) => (
          <AppliedCardEntry key={entry.key} entry={entry} links={links} />
        ))}
      </ul>
      {!all && entries.length > 4 && (
        <Button type="button" variant="ghost" size="sm" className="mx-2 mb-2" onClick={() => setAll(true)}>
          … Show {entries.length - 4} more
        </Button>
      )}
    </details>
  );
}

/** The transcript views of the timeline and board generation items: drawn, or hidden (null). */
export function generationItemViews(items: readonly AiConversationItem[], links: TranscriptLinks): Map<string, ReactNode | null> {
  const hidden = hiddenJobItems(items);
  const views = new Map<string, ReactNode | null>();
  for (const item of items) {
    if (item.kind !== 'message' || item.role !== 'assistant' || !item.content.includes('```norvi-generate-')) continue;
    if (hidden.has(item.id)) views.set(item.id, null);
    else if (kindOf(item.content)) views.set(item.id, <JobItemMessage key={item.id} content={item.content} links={links} />);
  }
  return views;
}

/** A job item message as the transcript shows it, or null when the message is no such item. */
function JobItemMessage({ content, links }: { content: string; links: TranscriptLinks }): ReactNode {
  const progress = readTimelineProgress(content) ?? readBoardProgress(content);
  if (progress)
    return (
      <Frame>
        <JobStatusList lines={progress.lines.length ? progress.lines : [progress.markdown]} live={false} />
        <div>
          <CopyButton text={progress.markdown} />
        </div>
      </Frame>
    );
  const project = links.project ? links.project : null;
  const preview = readTimelinePreview(content);
  if (preview)
    return (
      <Frame>
        <ChatMarkdown text={preview.markdown} {...links} />
        {project && preview.status !== 'cancelled' && (
          <TimelineDraftPreview
            project={project}
            draft={preview}
            {...(preview.status === 'applied'
              ? { heading: 'Applied timeline chronology', description: 'Same chronology preview as before Confirm. Cards stay on Story and on the Timeline.' }
              : {})}
          />
        )}
        <div>
          <CopyButton text={preview.markdown} />
        </div>
      </Frame>
    );
  const proposal = readBoardProposal(content);
  if (proposal) {
    const cut = proposal.markdown.indexOf(APPLIED_CARDS_HEADING);
    const applied = proposal.status === 'applied';
    return (
      <Frame>
        <ChatMarkdown text={applied && cut >= 0 ? proposal.markdown.slice(0, cut) : proposal.markdown} {...links} />
        {applied && <AppliedCards item={proposal} links={links} />}
        <div>
          <CopyButton text={proposal.markdown} />
        </div>
      </Frame>
    );
  }
  return null;
}
