// The board generation jobs of this window: one registry entry per conversation, the items a
// job stores in its conversation (progress and proposal), and the Markdown texts of both.
import { type BoardTemplate, boardTemplates, fieldKeyOf } from '../boards/templates';
import type { ProjectRecord } from '../native/records';
import { aiChatRuns } from './chatRuns';
import { setJobRegistry } from './jobs/jobRegistries';
import type { StoredConversation } from '../native/conversation';
import { JOB_ITEM_TAGS, type JsonObject, latestJobItem, progressCheck, readJobItem, writeJobItem } from './jobs/jobItems';
import type { GeneratedBoardProposal, ProposedCard } from './modelReply';
import {
  type AppliedCard,
  type BoardGenerationBackend,
  fieldLabel,
  type GenerateBoardRequest,
  GenerateBoardStoppedError,
  runBoardGeneration,
  STOPPED,
  type StoredBoardRequest,
} from './boardGeneration';
import { EntryListeners } from './jobs/entryListeners';
import { messageOf } from '../native/errors';

export const BOARD_PROGRESS_TAG = JOB_ITEM_TAGS.boardProgress;
export const BOARD_PROPOSAL_TAG = JOB_ITEM_TAGS.boardProposal;

export type ProgressStatus = 'running' | 'failed' | 'stopped';
export type ProposalStatus = 'pending' | 'applied' | 'cancelled';

export interface BoardProgressItem {
  markdown: string;
  status: ProgressStatus;
  lines: string[];
  error?: string;
  request?: StoredBoardRequest;
}

export interface BoardProposalItem {
  markdown: string;
  status: ProposalStatus;
  proposal: GeneratedBoardProposal;
  appliedCards?: AppliedCard[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** A board generation's stored request: a target board, a template of the catalogue and the Story boards it reads. */
export function readBoardRequest(value: unknown): StoredBoardRequest | null {
  if (!isObject(value)) return null;
  const { targetBoardId, templateId, sourceBoardIds, harvestExplicitTodos } = value;
  if (typeof targetBoardId !== 'string' || typeof templateId !== 'string') return null;
  if (!boardTemplates.some((t) => t.id === templateId)) return null;
  if (!Array.isArray(sourceBoardIds) || sourceBoardIds.length === 0 || !sourceBoardIds.every((id) => typeof id === 'string')) return null;
  return { targetBoardId, templateId, sourceBoardIds, ...(typeof harvestExplicitTodos === 'boolean' ? { harvestExplicitTodos } : {}) };
}

const progressPayload = progressCheck(readBoardRequest);

function proposalPayload(payload: JsonObject): Omit<BoardProposalItem, 'markdown'> | null {
  const { status, proposal, appliedCards } = payload;
  if (status !== 'pending' && status !== 'applied' && status !== 'cancelled') return null;
  if (!isObject(proposal)) return null;
  const cards = Array.isArray(appliedCards)
    ? appliedCards.flatMap((c) =>
        isObject(c) && typeof c.cardId === 'string' && c.cardId !== '' && typeof c.title === 'string' && c.title.trim() !== ''
          ? [{ cardId: c.cardId, title: c.title.trim(), column: typeof c.column === 'string' ? c.column : '' }]
          : [],
      )
    : [];
  const read: GeneratedBoardProposal = {
    targetBoardId: String(proposal.targetBoardId ?? ''),
    templateId: String(proposal.templateId ?? ''),
    sourceBoardIds: Array.isArray(proposal.sourceBoardIds) ? proposal.sourceBoardIds.map(String) : [],
    ...(typeof proposal.harvestExplicitTodos === 'boolean' ? { harvestExplicitTodos: proposal.harvestExplicitTodos } : {}),
    cards: Array.isArray(proposal.cards) ? (proposal.cards as ProposedCard[]) : [],
    gapSummary: Array.isArray(proposal.gapSummary) ? proposal.gapSummary.map(String) : [],
  };
  return { status, proposal: read, ...(cards.length ? { appliedCards: cards } : {}) };
}

const flat = <T extends object>(item: { markdown: string; payload: T } | null) => (item ? { markdown: item.markdown, ...item.payload } : null);

export const readBoardProgress = (text: string): BoardProgressItem | null => flat(readJobItem(text, BOARD_PROGRESS_TAG, progressPayload));
export const readBoardProposal = (text: string): BoardProposalItem | null => flat(readJobItem(text, BOARD_PROPOSAL_TAG, proposalPayload));
export const latestBoardProgress = (conversation: StoredConversation | null): BoardProgressItem | null =>
  flat(latestJobItem(conversation, BOARD_PROGRESS_TAG, progressPayload));
export const latestBoardProposal = (conversation: StoredConversation | null): BoardProposalItem | null =>
  flat(latestJobItem(conversation, BOARD_PROPOSAL_TAG, proposalPayload));

// ---- Markdown ----

const plural = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

interface Names {
  target: string;
  sources: string;
  template: string;
}

function namesOf(proposal: GeneratedBoardProposal, project: ProjectRecord | null, bold: boolean): Names {
  const template = boardTemplates.find((t) => t.id === proposal.templateId);
  const templateName = template?.displayName ?? proposal.templateId;
  const boards = project?.boards ?? [];
  const sources = boards.filter((b) => proposal.sourceBoardIds.includes(b.id)).map((b) => (bold ? `**${b.name}**` : b.name));
  return {
    target: boards.find((b) => b.id === proposal.targetBoardId)?.name ?? templateName,
    sources: sources.length ? sources.join(', ') : 'the selected source boards',
    template: templateName,
  };
}

export interface CardGroup {
  column: string;
  cards: ProposedCard[];
}

/** Cards by trimmed column: template columns first, then other names in order of appearance. */
export function cardGroups(proposal: GeneratedBoardProposal, template: BoardTemplate | undefined): CardGroup[] {
  const groups = new Map<string, ProposedCard[]>();
  for (const card of proposal.cards) {
    const column = card.column.trim() || 'Unassigned';
    groups.set(column, [...(groups.get(column) ?? []), card]);
  }
  const order = [...(template?.columns ?? []).filter((c) => groups.has(c)), ...[...groups.keys()].filter((c) => !template?.columns.includes(c))];
  return order.map((column) => ({ column, cards: groups.get(column)! }));
}

const SECTION_WORDS = ['description', 'background', 'notes', 'appearance', 'history', 'relationships', 'traits', 'culture', 'rules', 'exceptions', 'changes', 'unknowns', 'follow-up', 'open questions'];

/** A card body as note lines: headings as "####", everything else as list items. */
export function noteLines(body: string): string[] {
  const out: string[] = [];
  const blank = () => {
    if (out.length && out[out.length - 1] !== '') out.push('');
  };
  for (const raw of body.split('\n')) {
    const line = raw.trim();
    const heading = line.match(/^#{1,6}\s+(.*)$/)?.[1] ?? (SECTION_WORDS.includes(line.toLowerCase()) ? line : null);
    if (line === '') blank();
    else if (heading !== null) {
      while (out.length && out[out.length - 1] === '') out.pop();
      blank();
      out.push(`#### ${heading.trim()}`, '');
    } else if (/^[-*]\s+/.test(line)) out.push(`- ${line.replace(/^[-*]\s+/, '')}`);
    else if (/^\d+\.\s+\S/.test(line)) out.push(line);
    else out.push(`- ${line}`);
  }
  while (out.length && out[0] === '') out.shift();
  while (out.length && out[out.length - 1] === '') out.pop();
  return out;
}

const cell = (text: string) => text.replace(/\|/g, '\\|').replace(/\n/g, ' ');

function cardMarkdown(card: ProposedCard, template: BoardTemplate | undefined): string[] {
  const lines = [`### ${card.title}`, ''];
  const values = Object.entries(card.fieldValues);
  if (values.length) {
    lines.push('| Field | Value |', '| --- | --- |', ...values.map(([key, value]) => `| ${cell(fieldLabel(template, key))} | ${cell(value)} |`), '');
  }
  const body = (card.bodyMarkdown ?? '').trim();
  if (body) lines.push('**Notes**', '', ...noteLines(body), '');
  return lines;
}

/** The gap lines as shown: bare field names gathered on one opening line, "<field> for …" reworded. */
export function tidiedGapLines(gaps: readonly string[], template: BoardTemplate | undefined): string[] {
  const bare: string[] = [];
  const lines: string[] = [];
  const labelOf = (name: string) =>
    template?.fields.find((label) => label.toLowerCase() === name.toLowerCase() || fieldKeyOf(label) === name.toLowerCase());
  for (const raw of gaps) {
    const gap = raw.trim();
    if (!gap) continue;
    const compact = gap.replace(/\s/g, '');
    const named = /^\w+$/.test(compact) ? labelOf(gap) ?? labelOf(compact) : undefined;
    if (named) {
      if (!bare.includes(named)) bare.push(named);
      continue;
    }
    const match = gap.match(/^([a-z][a-z0-9 _-]{0,40}) for (.+)$/i);
    if (match) lines.push(`Missing **${labelOf(match[1].trim()) ?? match[1]}** for ${match[2]}`);
    else lines.push(gap);
  }
  if (bare.length) lines.unshift(`No Story evidence yet for these template fields (often empty until you write them): ${bare.join(', ')}`);
  return lines;
}

export const GAPS_NOTE =
  'These are details Norvi could not find in your selected Story sources. They are **not** extra cards. **Confirm** puts them on a deletable **Gaps** notes card so you can track what is still unknown.';

function groupsAndGaps(proposal: GeneratedBoardProposal, template: BoardTemplate | undefined): string[] {
  const lines: string[] = [];
  for (const group of cardGroups(proposal, template)) {
    lines.push('', `## ${group.column}`, '');
    group.cards.forEach((card, at) => {
      if (at > 0) lines.push('', '---', '');
      lines.push(...cardMarkdown(card, template));
    });
  }
  lines.push('', '## Evidence gaps', '');
  if (proposal.gapSummary.length === 0) lines.push('No evidence gaps were recorded.');
  else lines.push(GAPS_NOTE, '', ...tidiedGapLines(proposal.gapSummary, template).map((line) => `- ${line}`));
  return lines;
}

const templateOf = (proposal: GeneratedBoardProposal) => boardTemplates.find((t) => t.id === proposal.templateId);

export function previewMarkdown(proposal: GeneratedBoardProposal, project: ProjectRecord | null): string {
  const names = namesOf(proposal, project, true);
  return [
    `Preview for **${names.target}** from ${names.sources} using the **${names.template}** template.`,
    '',
    `${plural(proposal.cards.length, 'proposed card', 'proposed cards')}, grouped by column.`,
    '',
    'You can type below to change this preview before you commit (remove a card, fix a field, and similar). **Confirm** and **Cancel** always apply to the latest preview.',
    ...groupsAndGaps(proposal, templateOf(proposal)),
    '',
    '---',
    '',
    'Review the preview, then **Confirm** to populate the board or **Cancel** to leave it empty.',
  ].join('\n');
}

export const APPLIED_CARDS_HEADING = '### Applied cards';

export function appliedMarkdown(proposal: GeneratedBoardProposal, project: ProjectRecord | null): string {
  const names = namesOf(proposal, project, true);
  const values = proposal.cards.reduce((sum, card) => sum + Object.keys(card.fieldValues).length, 0);
  const gaps = proposal.gapSummary.length;
  return [
    `Generated **${names.target}** from ${names.sources} using the **${names.template}** template.`,
    '',
    `- Created ${plural(proposal.cards.length, 'generated card', 'generated cards')}.`,
    `- Applied ${plural(values, 'field value', 'field values')}.`,
    gaps ? `- Recorded ${plural(gaps, 'evidence gap', 'evidence gaps')} in a **Gaps** card.` : '- No evidence gaps were recorded.',
    '- Left all source card bodies unchanged.',
    '',
    'Generation steps: **Extract Story details** and **Apply generated board**.',
    'Norvi Chat tools used: **None**. This packaged generation job calls the provider directly.',
    '',
    APPLIED_CARDS_HEADING,
    ...groupsAndGaps(proposal, templateOf(proposal)),
  ].join('\n');
}

export function cancelledMarkdown(proposal: GeneratedBoardProposal, project: ProjectRecord | null): string {
  const board = project?.boards.find((b) => b.id === proposal.targetBoardId)?.name;
  return `Cancelled generate for **${board ?? 'the board'}**. The templated board was left empty.`;
}

const PROGRESS_HEADLINES: Record<ProgressStatus, string> = {
  running: 'Generate board from Story is still working…',
  stopped: 'Generation was stopped. The templated board was left empty.',
  failed: 'Generation failed before a preview was ready. Progress so far is kept below.',
};

export function progressMarkdown(status: ProgressStatus, lines: readonly string[], error?: string): string {
  const parts = [PROGRESS_HEADLINES[status], '', ...lines.map((line) => `- ${line}`)];
  if (status === 'failed' && error) parts.push('', `**Error:** ${error}`);
  return parts.join('\n');
}

export const progressItemContent = (status: ProgressStatus, lines: readonly string[], request: StoredBoardRequest, error?: string) =>
  writeJobItem(progressMarkdown(status, lines, error), BOARD_PROGRESS_TAG, { status, lines, ...(error !== undefined ? { error } : {}), request });

export const proposalItemContent = (markdown: string, status: ProposalStatus, proposal: GeneratedBoardProposal, appliedCards?: AppliedCard[]) =>
  writeJobItem(markdown, BOARD_PROPOSAL_TAG, { status, proposal, ...(appliedCards ? { appliedCards } : {}) });

// ---- The registry ----

export type BoardJobPhase = 'running' | 'preview' | 'stopped' | 'failed';

export interface GenerationJob {
  conversationId: string;
  phase: BoardJobPhase;
  statusLines: string[];
  proposal?: GeneratedBoardProposal;
  previewMarkdown?: string;
  outcomeMarkdown?: string;
  error?: string;
  request: StoredBoardRequest;
  stopRequested: boolean;
  started: boolean;
}

export interface BoardJobBackend extends BoardGenerationBackend {
  appendMessage(conversationId: string, message: { role: string; content: string }): Promise<unknown>;
}

const STORE_PREFIXES = /^(Processing|Merging|Preparing)/;
const STOPPED_OUTCOME = 'Generation was stopped. The templated board was left empty.';

export class BoardJobs {
  private entries = new Map<string, GenerationJob>();
  private readonly heard = new EntryListeners();
  private runningListeners = new Set<(ids: string[]) => void>();
  private lastRunning = '';
  private stopHookRegistered = false;
  /** Waits between readable lines; tests set it to nothing. */
  pause: ((ms: number) => Promise<void>) | undefined;

  snapshot(conversationId: string): GenerationJob | undefined {
    const entry = this.entries.get(conversationId);
    return entry ? { ...entry, statusLines: [...entry.statusLines] } : undefined;
  }

  subscribe(conversationId: string, listener: () => void): () => void {
    return this.heard.subscribe(conversationId, listener);
  }

  runningConversations(): string[] {
    return [...this.entries.values()].filter((e) => e.phase === 'running').map((e) => e.conversationId).sort();
  }

  subscribeRunning(listener: (ids: string[]) => void): () => void {
    this.runningListeners.add(listener);
    listener(this.runningConversations());
    return () => this.runningListeners.delete(listener);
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
    const running = this.runningConversations();
    const key = running.join('\u0000');
    if (key !== this.lastRunning) {
      this.lastRunning = key;
      for (const listener of [...this.runningListeners]) listener(running);
    }
  }

  start(backend: BoardJobBackend, request: GenerateBoardRequest, project: ProjectRecord): GenerationJob {
    const existing = this.entries.get(request.conversationId);
    if (existing?.started) return this.snapshot(request.conversationId)!;
    const { conversationId, ...stored } = request;
    const entry: GenerationJob = { conversationId, phase: 'running', statusLines: ['Starting Generate board from Story…'], request: stored, stopRequested: false, started: true };
    this.entries.set(conversationId, entry);
    this.registerStopHook();
    this.changed(conversationId);
    void this.run(backend, entry, project);
    return this.snapshot(conversationId)!;
  }

  restart(backend: BoardJobBackend, request: GenerateBoardRequest, project: ProjectRecord): GenerationJob {
    const existing = this.entries.get(request.conversationId);
    if (existing?.phase === 'running') return this.snapshot(request.conversationId)!;
    this.entries.delete(request.conversationId);
    return this.start(backend, request, project);
  }

  stop(conversationId: string) {
    const entry = this.entries.get(conversationId);
    if (!entry || entry.phase !== 'running' || entry.stopRequested) return;
    entry.statusLines.push('Stopping…');
    entry.stopRequested = true;
    this.changed(conversationId);
  }

  remove(conversationId: string) {
    if (this.entries.delete(conversationId)) this.changed(conversationId);
  }

  updatePreview(conversationId: string, proposal: GeneratedBoardProposal, markdown: string) {
    const entry = this.entries.get(conversationId);
    if (!entry || entry.phase !== 'preview') return;
    entry.proposal = proposal;
    entry.previewMarkdown = markdown;
    this.changed(conversationId);
  }

  private registerStopHook() {
    if (this.stopHookRegistered) return;
    this.stopHookRegistered = true;
    aiChatRuns.onStopAiWork(() => {
      for (const id of this.runningConversations()) this.stop(id);
    });
  }

  private async run(backend: BoardJobBackend, entry: GenerationJob, project: ProjectRecord) {
    const id = entry.conversationId;
    const current = () => this.entries.get(id) === entry;
    const store = (content: string) => backend.appendMessage(id, { role: 'assistant', content }).catch(() => {});
    let sinceStore = 0;
    await store(progressItemContent('running', entry.statusLines, entry.request));
    const status = (line: string) => {
      if (entry.stopRequested || !current() || entry.statusLines[entry.statusLines.length - 1] === line) return;
      entry.statusLines.push(line);
      sinceStore += 1;
      if (STORE_PREFIXES.test(line) || sinceStore >= 8) {
        sinceStore = 0;
        void store(progressItemContent('running', entry.statusLines, entry.request));
      }
      this.changed(id);
    };
    const stopped = async () => {
      entry.phase = 'stopped';
      entry.outcomeMarkdown = STOPPED_OUTCOME;
      if (entry.statusLines[entry.statusLines.length - 1] !== STOPPED) entry.statusLines.push(STOPPED);
      await store(progressItemContent('stopped', entry.statusLines, entry.request));
      this.changed(id);
    };
    const failed = async (message: string) => {
      entry.phase = 'failed';
      entry.error = message;
      entry.outcomeMarkdown = `Generation failed before a preview was ready.\n\n**Error:** ${message}`;
      entry.statusLines.push('Generation failed.');
      await store(progressItemContent('failed', entry.statusLines, entry.request, message));
      this.changed(id);
      aiChatRuns.notifyAiJob({ kind: 'failed', conversationId: id, label: 'Generate board' });
    };
    try {
      const proposal = await runBoardGeneration(backend, project, entry.request, { status, stopped: () => entry.stopRequested, pause: this.pause });
      if (!current()) return;
      if (entry.stopRequested) return void (await stopped());
      const markdown = previewMarkdown(proposal, project);
      try {
        await backend.appendMessage(id, { role: 'assistant', content: proposalItemContent(markdown, 'pending', proposal) });
      } catch (failure) {
        return void (await failed(messageOf(failure)));
      }
      if (!current()) return;
      entry.proposal = proposal;
      entry.previewMarkdown = markdown;
      entry.phase = 'preview';
      this.changed(id);
      aiChatRuns.notifyAiJob({ kind: 'ready', conversationId: id, label: 'Generate board' });
    } catch (failure) {
      if (!current()) return;
      if (failure instanceof GenerateBoardStoppedError || entry.stopRequested) await stopped();
      else await failed(messageOf(failure));
    }
  }
}

/** The board generation jobs of this window. */
export const boardJobs = new BoardJobs();

setJobRegistry('generate_board', { phaseOf: (id) => boardJobs.phaseOf(id), subscribe: (listener) => boardJobs.subscribeAny(listener) });
