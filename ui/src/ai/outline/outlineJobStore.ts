// The window's outline jobs, one per conversation: started from the outline screen or a
// launcher's request, they live with the page rather than with the screen, follow only the
// events of the job they started and keep their stages in the conversation as job items.
import type { Backend } from '../../native/backend';
import type { Project } from '../../native/types';
import { describeAiFailure, failureText } from '../aiFailure';
import { aiChatRuns } from '../chatRuns';
import { eventOfJob, newJobId } from '../jobs/jobEvents';
import { setJobRegistry } from '../jobs/jobRegistries';
import type { RegistryPhase } from '../jobs/jobRegistries';
import { type OutlineDraft, previewMarkdown, progressMarkdown, readOutlineReview, validateOutlineDraft } from './outlineDraft';
import { type OutlineAssignment, type OutlineGap, type OutlineRequest, outlinePreviewItem, outlineProgressItem } from './outlineItems';
import { type OutlineStyleId, isOutlineStyleId } from './outlineStyles';
import { EntryListeners } from '../jobs/entryListeners';

export type OutlineBackend = Pick<Backend, 'startGenerateOutline' | 'cancelGenerateOutline' | 'subscribeGenerateOutline' | 'appendMessage'>;

export interface OutlineJobStart {
  conversationId: string;
  sourceBoardId: string;
  style: string;
  targetBoardId?: string;
}

export interface OutlineJob {
  conversationId: string;
  phase: RegistryPhase;
  statusLines: string[];
  style: string;
  sourceBoardId: string;
  targetBoardId?: string;
  assignments: OutlineAssignment[];
  gaps: OutlineGap[];
  previewMarkdown: string;
  outcomeMarkdown: string | null;
  error: string | null;
  request: OutlineJobStart;
}

interface Entry {
  job: OutlineJob;
  jobId: string;
  project: Project;
  backend: OutlineBackend;
  appended: number;
  unsubscribe: (() => void) | null;
}

const CONFIGURE = 'Configure AI under Settings → AI first.';

class OutlineJobStore {
  private entries = new Map<string, Entry>();
  private readonly heard = new EntryListeners();
  /** A copy of the conversation's job. */
  get(conversationId: string): OutlineJob | null {
    const entry = this.entries.get(conversationId);
    return entry ? structuredClone(entry.job) : null;
  }

  phaseOf(conversationId: string): RegistryPhase | null {
    return this.entries.get(conversationId)?.job.phase ?? null;
  }

  running(): string[] {
    return [...this.entries.values()].filter((entry) => entry.job.phase === 'running').map((entry) => entry.job.conversationId);
  }

  subscribe(conversationId: string, listener: () => void): () => void {
    return this.heard.subscribe(conversationId, listener);
  }

  subscribeAll(listener: () => void): () => void {
    return this.heard.subscribeAny(listener);
  }

  private changed(conversationId: string) {
    this.heard.notify(conversationId);
  }

  /** Starts a job for the conversation, or attaches to the one it already has. */
  async start(backend: OutlineBackend, request: OutlineJobStart, project: Project): Promise<void> {
    if (this.entries.has(request.conversationId)) return;
    const job: OutlineJob = {
      conversationId: request.conversationId,
      phase: 'running',
      statusLines: ['Starting Generate outline from Story…'],
      style: request.style,
      sourceBoardId: request.sourceBoardId,
      ...(request.targetBoardId ? { targetBoardId: request.targetBoardId } : {}),
      assignments: [],
      gaps: [],
      previewMarkdown: '',
      outcomeMarkdown: null,
      error: null,
      request: { ...request },
    };
    const entry: Entry = { job, jobId: newJobId('generate-outline'), project, backend, appended: 0, unsubscribe: null };
    this.entries.set(request.conversationId, entry);
    this.changed(request.conversationId);
    await this.appendProgress(entry, 'running');
    entry.unsubscribe = backend.subscribeGenerateOutline((payload: unknown) => void this.follow(entry, payload));
    try {
      const answer = await backend.startGenerateOutline(request.sourceBoardId, request.style, entry.jobId);
      if (answer === 'unconfigured') await this.fail(entry, CONFIGURE, CONFIGURE, false);
    } catch (failure) {
      await this.fail(entry, describeAiFailure(failure), null, false);
    }
  }

  /** Starts the job's request again; a job that still runs only keeps running. */
  async restart(backend: OutlineBackend, conversationId: string, request: OutlineJobStart, project: Project): Promise<void> {
    const entry = this.entries.get(conversationId);
    if (entry?.job.phase === 'running') return;
    this.remove(conversationId);
    await this.start(backend, request, project);
  }

  /** Asks the native job to stop; it ends with its cancelled event. */
  async stop(conversationId: string): Promise<void> {
    const entry = this.entries.get(conversationId);
    if (!entry || entry.job.phase !== 'running') return;
    this.addLine(entry, 'Stopping…');
    this.changed(conversationId);
    await entry.backend.cancelGenerateOutline().catch(() => {});
  }

  async stopAll(): Promise<void> {
    await Promise.all(this.running().map((id) => this.stop(id)));
  }

  remove(conversationId: string): void {
    const entry = this.entries.get(conversationId);
    if (!entry) return;
    entry.unsubscribe?.();
    this.entries.delete(conversationId);
    this.changed(conversationId);
  }

  private current(entry: Entry) {
    return this.entries.get(entry.job.conversationId) === entry && entry.job.phase === 'running';
  }

  private addLine(entry: Entry, line: string): boolean {
    const lines = entry.job.statusLines;
    if (lines[lines.length - 1] === line) return false;
    lines.push(line);
    entry.appended += 1;
    return true;
  }

  private async appendProgress(entry: Entry, status: 'running' | 'stopped' | 'failed') {
    const { job } = entry;
    const request: OutlineRequest | undefined = isOutlineStyleId(job.request.style)
      ? { sourceBoardId: job.request.sourceBoardId, style: job.request.style as OutlineStyleId, ...(job.request.targetBoardId ? { targetBoardId: job.request.targetBoardId } : {}) }
      : undefined;
    const content = outlineProgressItem(progressMarkdown(status, job.statusLines, job.error ?? undefined), {
      status,
      lines: [...job.statusLines],
      ...(status === 'failed' && job.error ? { error: job.error } : {}),
      ...(request ? { request } : {}),
    });
    await entry.backend.appendMessage(job.conversationId, { role: 'assistant', content }).catch(() => {});
  }

  private end(entry: Entry) {
    entry.unsubscribe?.();
    entry.unsubscribe = null;
    this.changed(entry.job.conversationId);
  }

  private async fail(entry: Entry, message: string, outcome: string | null, notify: boolean) {
    if (!this.current(entry)) return;
    const { job } = entry;
    job.phase = 'failed';
    job.error = message;
    job.outcomeMarkdown = outcome ?? `Outline generation failed before a preview was ready.\n\n**Error:** ${message}`;
    if (outcome === null) this.addLine(entry, `Generation failed: ${message}`);
    this.end(entry);
    await this.appendProgress(entry, 'failed');
    if (notify) aiChatRuns.notifyAiJob({ kind: 'failed', conversationId: job.conversationId, label: 'Generate outline' });
  }

  private async follow(entry: Entry, payload: unknown) {
    const event = eventOfJob(payload, entry.jobId);
    if (!event || !this.current(entry)) return;
    const { job } = entry;
    if (event.type === 'commentary' || event.type === 'progress') {
      const line = event.type === 'commentary' ? (event.text ?? '') : `Phase: ${event.phase ?? ''}`;
      if (!this.addLine(entry, line)) return;
      this.changed(job.conversationId);
      if (entry.appended % 3 === 0) await this.appendProgress(entry, 'running');
    } else if (event.type === 'cancelled') {
      job.phase = 'stopped';
      job.outcomeMarkdown = job.targetBoardId
        ? 'Outline generation was stopped. The empty Outline board was left unchanged.'
        : 'Outline generation was stopped.';
      this.addLine(entry, 'Generation stopped.');
      this.end(entry);
      await this.appendProgress(entry, 'stopped');
    } else if (event.type === 'error') {
      await this.fail(entry, describeAiFailure(event.message ?? ''), null, true);
    } else if (event.type === 'review') {
      const review = readOutlineReview(event.payload);
      const checked = validateOutlineDraft(entry.project, job.sourceBoardId, review.style, review);
      if (!checked.ok) return this.fail(entry, describeAiFailure(checked.message), null, false);
      await this.preview(entry, review.style, checked.draft);
    }
  }

  private async preview(entry: Entry, style: string, draft: OutlineDraft) {
    const { job } = entry;
    if (!isOutlineStyleId(style)) return this.fail(entry, `Unknown outline style: ${style}`, null, false);
    const markdown = previewMarkdown(draft);
    try {
      await entry.backend.appendMessage(job.conversationId, {
        role: 'assistant',
        content: outlinePreviewItem(markdown, {
          status: 'pending',
          style,
          sourceBoardId: job.sourceBoardId,
          ...(job.targetBoardId ? { targetBoardId: job.targetBoardId } : {}),
          assignments: draft.assignments,
          gaps: draft.gaps,
        }),
      });
    } catch (failure) {
      return this.fail(entry, failureText(failure), null, false);
    }
    if (!this.current(entry)) return;
    Object.assign(job, { phase: 'preview', style, assignments: draft.assignments, gaps: draft.gaps, previewMarkdown: markdown });
    this.end(entry);
    aiChatRuns.notifyAiJob({ kind: 'ready', conversationId: job.conversationId, label: 'Generate outline' });
  }
}

/** The outline jobs of this window. */
export const outlineJobStore = new OutlineJobStore();

setJobRegistry('generate_outline', {
  phaseOf: (conversationId) => outlineJobStore.phaseOf(conversationId),
  subscribe: (listener) => outlineJobStore.subscribeAll(listener),
});
aiChatRuns.onStopAiWork(() => outlineJobStore.stopAll());
