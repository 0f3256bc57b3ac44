// Timeline generation as the window follows it: the draft checks against the Story board, the
// items a job stores in its conversation (progress and preview) with their texts, and the
// registry that turns the native job's events into status lines and stored items. A window
// follows only the job it started itself: each start carries a job id of its own, and events
// of any other job (an older run, another window's) are ignored.
import type { TimelineDraft, TimelineDraftItem, TimelineIssue } from '../native/generated/nativeCommands';
import type { ProjectRecord } from '../native/records';
import { aiChatRuns } from './chatRuns';
import { setJobRegistry } from './jobs/jobRegistries';
import { readConversationSummaries, type StoredConversation } from '../native/conversation';
import { JOB_ITEM_TAGS, type JsonObject, latestJobItem, progressCheck, readJobItem, writeJobItem } from './jobs/jobItems';
import { EntryListeners } from './jobs/entryListeners';
import { messageOf } from '../native/errors';

export const TIMELINE_PROGRESS_TAG = JOB_ITEM_TAGS.timelineProgress;
export const TIMELINE_PREVIEW_TAG = JOB_ITEM_TAGS.timelinePreview;

export type { TimelineDraft, TimelineDraftItem, TimelineIssue };

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const optionalText = (value: unknown): string | undefined => (typeof value === 'string' && value.trim() !== '' ? value.trim() : undefined);

/** Whatever a review event carries, as a draft of trimmed items and issues. */
export function normalizeTimelineDraft(value: unknown): TimelineDraft {
  if (!isObject(value)) return { items: [], issues: [] };
  const items = (Array.isArray(value.items) ? value.items : []).flatMap((item): TimelineDraftItem[] => {
    if (!isObject(item)) return [];
    if (item.kind === 'label') return [{ kind: 'label', text: typeof item.text === 'string' ? item.text.trim() : '' }];
    if (item.kind !== 'card') return [];
    const id = item.sourceCardId ?? item.source_card_id;
    const storyDate = optionalText(item.storyDate ?? item.story_date);
    const summary = optionalText(item.summary);
    return [{ kind: 'card', sourceCardId: typeof id === 'string' ? id : '', ...(storyDate ? { storyDate } : {}), ...(summary ? { summary } : {}) }];
  });
  const issues = (Array.isArray(value.issues) ? value.issues : []).flatMap((issue): TimelineIssue[] => {
    if (!isObject(issue) || typeof issue.message !== 'string' || issue.message.trim() === '') return [];
    const ids = issue.cardIds ?? issue.card_ids;
    return [{ message: issue.message.trim(), cardIds: Array.isArray(ids) ? ids.map(String) : [] }];
  });
  return { items, issues };
}

/** The cards of a Story-role kanban board, columns and placements in order, each once. */
export function storySourceCards(project: ProjectRecord, sourceBoardId: string) {
  const board = project.boards.find((b) => b.id === sourceBoardId);
  if (!board) throw new Error('Source Story board was not found.');
  if (board.role !== 'story' || (board.kind !== undefined && board.kind !== 'kanban')) throw new Error('Source board must be a Story-role kanban board.');
  const cards = new Map(project.cards.map((c) => [c.id, c]));
  const seen = new Set<string>();
  return (board.columns ?? []).flatMap((column) =>
    (column.placements ?? []).flatMap((p) => {
      const card = cards.get(p.card);
      if (!card || seen.has(card.id)) return [];
      seen.add(card.id);
      return [card];
    }),
  );
}

export const DUPLICATE_ISSUE = 'This Story card was proposed more than once; it is placed once at the first supported position.';

/** The draft checked against the Story board as it is now; throws at the first card not on it. */
export function validateTimelineDraft(project: ProjectRecord, sourceBoardId: string, draft: TimelineDraft): TimelineDraft {
  const allowed = new Set(storySourceCards(project, sourceBoardId).map((c) => c.id));
  const placed = new Set<string>();
  const duplicates: TimelineIssue[] = [];
  const items: TimelineDraftItem[] = [];
  for (const item of draft.items) {
    if (item.kind === 'label') {
      const text = item.text.trim();
      if (!text) throw new Error('Timeline labels must not be blank.');
      items.push({ kind: 'label', text });
      continue;
    }
    if (!allowed.has(item.sourceCardId)) throw new Error(`Timeline draft card ${item.sourceCardId} is not on the source Story board.`);
    if (placed.has(item.sourceCardId)) {
      duplicates.push({ message: DUPLICATE_ISSUE, cardIds: [item.sourceCardId] });
      continue;
    }
    placed.add(item.sourceCardId);
    const storyDate = optionalText(item.storyDate);
    const summary = optionalText(item.summary);
    items.push({ kind: 'card', sourceCardId: item.sourceCardId, ...(storyDate ? { storyDate } : {}), ...(summary ? { summary } : {}) });
  }
  const issues = [...duplicates, ...draft.issues].flatMap((issue) => {
    const message = issue.message.trim();
    if (!message) return [];
    for (const id of issue.cardIds) if (!allowed.has(id)) throw new Error(`Timeline issue card ${id} is not on the source Story board.`);
    return [{ message, cardIds: [...new Set(issue.cardIds)] }];
  });
  return { items, issues };
}

// ---- Items ----

export type TimelineProgressStatus = 'running' | 'stopped' | 'failed';
export type TimelinePreviewStatus = 'pending' | 'applied' | 'cancelled';

export interface TimelineProgressItem {
  markdown: string;
  status: TimelineProgressStatus;
  lines: string[];
  error?: string;
  request?: { sourceBoardId: string };
}

export interface TimelinePreviewItem extends TimelineDraft {
  markdown: string;
  status: TimelinePreviewStatus;
  sourceBoardId: string;
  boardId?: string;
}

/** A timeline generation's stored request: the Story board it reads. */
export const readTimelineRequest = (value: unknown): { sourceBoardId: string } | null =>
  isObject(value) && typeof value.sourceBoardId === 'string' && value.sourceBoardId !== '' ? { sourceBoardId: value.sourceBoardId } : null;

const progressPayload = progressCheck(readTimelineRequest);

const isDraftItem = (value: unknown): value is TimelineDraftItem =>
  isObject(value) && ((value.kind === 'label' && typeof value.text === 'string') || (value.kind === 'card' && typeof value.sourceCardId === 'string'));
const isIssue = (value: unknown): value is TimelineIssue =>
  isObject(value) && typeof value.message === 'string' && value.message !== '' && Array.isArray(value.cardIds) && value.cardIds.every((id) => typeof id === 'string');

function previewPayload(payload: JsonObject): Omit<TimelinePreviewItem, 'markdown'> | null {
  const { status, sourceBoardId, boardId, items, issues } = payload;
  if (status !== 'pending' && status !== 'applied' && status !== 'cancelled') return null;
  if (typeof sourceBoardId !== 'string' || sourceBoardId === '') return null;
  if (!Array.isArray(items) || !items.every(isDraftItem)) return null;
  if (!Array.isArray(issues) || !issues.every(isIssue)) return null;
  return { status, sourceBoardId, ...(typeof boardId === 'string' && boardId !== '' ? { boardId } : {}), items, issues };
}

const flat = <T extends object>(item: { markdown: string; payload: T } | null) => (item ? { markdown: item.markdown, ...item.payload } : null);

export const readTimelineProgress = (text: string): TimelineProgressItem | null => flat(readJobItem(text, TIMELINE_PROGRESS_TAG, progressPayload));
export const readTimelinePreview = (text: string): TimelinePreviewItem | null => flat(readJobItem(text, TIMELINE_PREVIEW_TAG, previewPayload));
export const latestTimelineProgress = (conversation: StoredConversation | null): TimelineProgressItem | null =>
  flat(latestJobItem(conversation, TIMELINE_PROGRESS_TAG, progressPayload));
export const latestTimelinePreview = (conversation: StoredConversation | null): TimelinePreviewItem | null =>
  flat(latestJobItem(conversation, TIMELINE_PREVIEW_TAG, previewPayload));

const PROGRESS_HEADLINES: Record<TimelineProgressStatus, string> = {
  running: 'Generate timeline from Story is still working…',
  stopped: 'Timeline generation was stopped. No Timeline board was created.',
  failed: 'Timeline generation failed before a preview was ready. Progress so far is kept below.',
};

export function timelineProgressContent(status: TimelineProgressStatus, lines: readonly string[], sourceBoardId: string, error?: string): string {
  const parts = [PROGRESS_HEADLINES[status], '', ...lines.map((line) => `- ${line}`)];
  if (status === 'failed' && error) parts.push('', `**Error:** ${error}`);
  return writeJobItem(parts.join('\n'), TIMELINE_PROGRESS_TAG, { status, lines, ...(error !== undefined ? { error } : {}), request: { sourceBoardId } });
}

const cardCount = (items: readonly TimelineDraftItem[]) => items.filter((i) => i.kind === 'card').length;

export function pendingPreviewMarkdown(draft: TimelineDraft): string {
  const n = cardCount(draft.items);
  const lines = [`Proposed a chronology of ${n} Story card${n === 1 ? '' : 's'}.`, ''];
  if (draft.issues.length) lines.push('Issues and uncertain placements:', ...draft.issues.map((i) => `- ${i.message}`));
  else lines.push('No chronology issues were found.');
  return lines.join('\n');
}

export const CANCELLED_TEXT = 'Timeline generation cancelled. No Timeline board was created.';

export function appliedTimelineMarkdown(draft: TimelineDraft, boardId: string, project: ProjectRecord | null): string {
  const name = project?.boards.find((b) => b.id === boardId)?.name ?? 'Timeline';
  const t = cardCount(draft.items);
  const i = draft.issues.length;
  return [
    `Created **${name}** with **${t}** Story ${t === 1 ? 'card' : 'cards'}.`,
    '',
    '- Placed existing Story cards on the Timeline (cards remain on Story).',
    i ? `- Noted ${i} chronology ${i === 1 ? 'issue' : 'issues'} (shown below).` : '- No chronology issues were found.',
    '- Left all source card titles and bodies unchanged.',
    '',
    'Generation steps: **Propose chronology from Story** and **Apply timeline**.',
    'Norvi Chat tools used: **None**. This packaged generation job calls the provider directly.',
  ].join('\n');
}

export function timelinePreviewContent(markdown: string, status: TimelinePreviewStatus, sourceBoardId: string, draft: TimelineDraft, boardId?: string): string {
  return writeJobItem(markdown, TIMELINE_PREVIEW_TAG, { status, sourceBoardId, ...(boardId ? { boardId } : {}), items: draft.items, issues: draft.issues });
}

// ---- The registry ----

export type TimelineJobPhase = 'running' | 'preview' | 'stopped' | 'failed';

export interface TimelineGenerationJob extends TimelineDraft {
  conversationId: string;
  jobId: string;
  phase: TimelineJobPhase;
  statusLines: string[];
  sourceBoardId: string;
  previewMarkdown: string;
  outcomeMarkdown: string;
  error: string;
  request: { sourceBoardId: string };
}

export interface TimelineJobBackend {
  startGenerateTimeline(sourceBoardId: string, jobId: string): Promise<unknown>;
  cancelGenerateTimeline(): Promise<unknown>;
  appendMessage(conversationId: string, message: { role: string; content: string }): Promise<unknown>;
  subscribeGenerateTimeline(handler: (payload: unknown) => void): () => void;
}

export const NO_PROVIDER = 'Configure AI under Settings → AI first.';
const FAILED_OUTCOME = 'Timeline generation failed before a preview was ready.';

let jobCounter = 0;
const newJobId = () => `timeline-${Date.now().toString(36)}-${(jobCounter += 1)}`;

export class TimelineJobs {
  private entries = new Map<string, TimelineGenerationJob & { unsubscribe?: () => void }>();
  private readonly heard = new EntryListeners();
  private stopHook = false;

  snapshot(conversationId: string): TimelineGenerationJob | undefined {
    const entry = this.entries.get(conversationId);
    if (!entry) return undefined;
    const { unsubscribe: _unsubscribe, ...rest } = entry;
    return { ...rest, statusLines: [...entry.statusLines] };
  }

  subscribe(conversationId: string, listener: () => void): () => void {
    return this.heard.subscribe(conversationId, listener);
  }

  /** Hears of every change of any entry. */
  subscribeAny(listener: () => void): () => void {
    return this.heard.subscribeAny(listener);
  }

  phaseOf(conversationId: string) {
    return this.entries.get(conversationId)?.phase ?? null;
  }

  private changed(conversationId: string) {
    this.heard.notify(conversationId);
  }

  forget(conversationId: string) {
    const entry = this.entries.get(conversationId);
    entry?.unsubscribe?.();
    if (this.entries.delete(conversationId)) this.changed(conversationId);
  }

  async stop(backend: TimelineJobBackend, conversationId: string) {
    const entry = this.entries.get(conversationId);
    if (entry?.phase !== 'running') return;
    entry.statusLines.push('Stopping…');
    this.changed(conversationId);
    await backend.cancelGenerateTimeline();
  }

  /** Starts a job for the conversation, or answers the running one. */
  start(backend: TimelineJobBackend, conversationId: string, sourceBoardId: string, project: () => ProjectRecord | null): TimelineGenerationJob {
    const existing = this.entries.get(conversationId);
    if (existing) return this.snapshot(conversationId)!;
    const entry: TimelineGenerationJob & { unsubscribe?: () => void } = {
      conversationId,
      jobId: newJobId(),
      phase: 'running',
      statusLines: ['Starting Generate timeline from Story…'],
      sourceBoardId,
      items: [],
      issues: [],
      previewMarkdown: '',
      outcomeMarkdown: '',
      error: '',
      request: { sourceBoardId },
    };
    this.entries.set(conversationId, entry);
    this.registerStopHook(backend);
    this.changed(conversationId);
    void this.run(backend, entry, project);
    return this.snapshot(conversationId)!;
  }

  private registerStopHook(backend: TimelineJobBackend) {
    if (this.stopHook) return;
    this.stopHook = true;
    aiChatRuns.onStopAiWork(async () => {
      for (const entry of [...this.entries.values()]) if (entry.phase === 'running') await this.stop(backend, entry.conversationId);
    });
  }

  private async run(backend: TimelineJobBackend, entry: TimelineGenerationJob & { unsubscribe?: () => void }, project: () => ProjectRecord | null) {
    const id = entry.conversationId;
    const store = (content: string) => backend.appendMessage(id, { role: 'assistant', content }).catch(() => {});
    const progress = (status: TimelineProgressStatus) => store(timelineProgressContent(status, entry.statusLines, entry.sourceBoardId, entry.error || undefined));
    const live = () => this.entries.get(id) === entry && entry.phase === 'running';
    let added = 0;
    const line = (text: string) => {
      if (entry.statusLines[entry.statusLines.length - 1] === text) return;
      entry.statusLines.push(text);
      added += 1;
      if (added % 3 === 0) void progress('running');
      this.changed(id);
    };
    const end = () => {
      entry.unsubscribe?.();
      entry.unsubscribe = undefined;
    };
    const fail = (message: string) => {
      entry.phase = 'failed';
      entry.error = message;
      entry.outcomeMarkdown = `${FAILED_OUTCOME}\n\n**Error:** ${message}`;
      entry.statusLines.push(`Generation failed: ${message}`);
      end();
      this.changed(id);
      return progress('failed');
    };
    void progress('running');
    entry.unsubscribe = backend.subscribeGenerateTimeline((payload) => {
      if (!isObject(payload) || payload.jobId !== entry.jobId || !live()) return;
      switch (payload.type) {
        case 'commentary':
          if (typeof payload.text === 'string') line(payload.text);
          break;
        case 'progress':
          line(`Phase: ${String(payload.phase ?? '')}`);
          break;
        case 'cancelled':
          entry.phase = 'stopped';
          entry.outcomeMarkdown = 'Timeline generation was stopped. No Timeline board was created.';
          entry.statusLines.push('Generation stopped.');
          end();
          this.changed(id);
          void progress('stopped');
          break;
        case 'error': {
          const message = String(payload.message ?? '');
          void fail(message).then(() => aiChatRuns.notifyAiJob({ kind: 'failed', conversationId: id, label: 'Generate timeline' }));
          break;
        }
        case 'review':
          void this.review(backend, entry, payload.draft, project, fail);
          break;
      }
    });
    try {
      const answer = await backend.startGenerateTimeline(entry.sourceBoardId, entry.jobId);
      if (answer === 'unconfigured' && live()) {
        entry.phase = 'failed';
        entry.error = NO_PROVIDER;
        entry.outcomeMarkdown = NO_PROVIDER;
        end();
        this.changed(id);
        void progress('failed');
      }
    } catch (failure) {
      // A start the native side refused: no job runs and no event will come.
      if (live()) void fail(messageOf(failure));
    }
  }

  private async review(
    backend: TimelineJobBackend,
    entry: TimelineGenerationJob & { unsubscribe?: () => void },
    draft: unknown,
    project: () => ProjectRecord | null,
    fail: (message: string) => Promise<unknown>,
  ) {
    const id = entry.conversationId;
    entry.unsubscribe?.();
    entry.unsubscribe = undefined;
    let checked: TimelineDraft;
    try {
      const shown = project();
      if (!shown) throw new Error('Project closed');
      checked = validateTimelineDraft(shown, entry.sourceBoardId, normalizeTimelineDraft(draft));
    } catch (failure) {
      return void (await fail(messageOf(failure)));
    }
    const markdown = pendingPreviewMarkdown(checked);
    try {
      await backend.appendMessage(id, { role: 'assistant', content: timelinePreviewContent(markdown, 'pending', entry.sourceBoardId, checked) });
    } catch (failure) {
      return void (await fail(messageOf(failure)));
    }
    if (this.entries.get(id) !== entry) return;
    entry.items = checked.items;
    entry.issues = checked.issues;
    entry.previewMarkdown = markdown;
    entry.phase = 'preview';
    this.changed(id);
    aiChatRuns.notifyAiJob({ kind: 'ready', conversationId: id, label: 'Generate timeline' });
  }
}

/** The timeline generation jobs of this window. */
export const timelineJobs = new TimelineJobs();

setJobRegistry('generate_timeline', { phaseOf: (id) => timelineJobs.phaseOf(id), subscribe: (listener) => timelineJobs.subscribeAny(listener) });

export interface TimelineDiscussionBackend {
  listConversations(): Promise<unknown>;
  getConversation(id: string): Promise<StoredConversation | undefined>;
  ensureTimelineConversation(boardId: string, issues: unknown[]): Promise<StoredConversation>;
}

/**
 * The conversation in which to discuss a Timeline board: the generation that made it, when one
 * was applied to it, else the board's own timeline conversation (made when it has none).
 */
export async function timelineDiscussion(backend: TimelineDiscussionBackend, boardId: string, issuesReport: unknown[] | undefined): Promise<string> {
  for (const summary of readConversationSummaries(await backend.listConversations())) {
    if (summary.type !== 'generate_timeline') continue;
    const preview = latestTimelinePreview((await backend.getConversation(summary.id)) ?? null);
    if (preview?.status === 'applied' && preview.boardId === boardId) return summary.id;
  }
  return (await backend.ensureTimelineConversation(boardId, issuesReport ?? [])).id;
}
