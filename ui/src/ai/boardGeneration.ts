// Board generation: fills an empty board made from a template with cards drawn from Story
// cards. The source cards are cut into batches, each batch is read by the AI provider through
// the one-shot chat command, the batch proposals are merged, and the proposal waits for the
// author's review; only Confirm writes it to the project.
import { type BoardTemplate, fieldKeyOf, templateById } from '../boards/templates';
import type { AppliedCard } from '../native/generated/nativeCommands';
import type { BoardRecord, ProjectRecord } from '../native/records';
import { type AiProviderConfig, isProviderUsable } from '../native/aiProviders';
import type { WorkspaceState } from '../native/types';
import { cardLookupOf } from '../kit/cardLookup';
import { completeWithOneRetry, type GeneratedBoardProposal, parseProposalReply, type ProposedCard } from './modelReply';

export interface GenerateBoardRequest {
  conversationId: string;
  targetBoardId: string;
  templateId: string;
  sourceBoardIds: string[];
  harvestExplicitTodos?: boolean;
}

export type StoredBoardRequest = Omit<GenerateBoardRequest, 'conversationId'>;

export interface BoardSourceEntry {
  id: string;
  title: string;
  body: string;
  boardName: string;
  columnName: string;
  readingIndex: number;
  segmentIndex: number;
  segmentCount: number;
}

export type { AppliedCard };

export interface BoardGenerationBackend {
  aiProviders(): Promise<unknown>;
  aiChat(providerId: string, message: string, context: unknown): Promise<unknown>;
  loadCardBodies(cards: string[]): Promise<Record<string, string>>;
  workspaceState(): Promise<unknown>;
  applyGeneratedBoardCards(board: string, cards: unknown[], gapsMarkdown: string | null): Promise<unknown>;
}

export const STOPPED = 'Generation stopped.';

/** The failure that Stop raises at the run's checks. */
export class GenerateBoardStoppedError extends Error {
  constructor() {
    super(STOPPED);
  }
}

export const NO_PROVIDER = 'Configure AI under Settings → AI first.';

// ---- Batching ----

export const wordCount = (text: string): number => {
  const trimmed = text.trim();
  return trimmed ? trimmed.split(/\s+/).length : 0;
};

const SEGMENT_WORDS = 4000;

/** A body cut at blank lines into segments of at most 4,000 words. */
export function bodySegments(body: string): string[] {
  if (wordCount(body) <= SEGMENT_WORDS) return [body];
  const segments: string[] = [];
  let current: string[] = [];
  let words = 0;
  const close = () => {
    if (current.length) segments.push(current.join('\n\n'));
    current = [];
    words = 0;
  };
  for (const paragraph of body.split(/\n\s*\n/)) {
    const count = wordCount(paragraph);
    if (count > SEGMENT_WORDS) {
      close();
      const all = paragraph.trim().split(/\s+/);
      for (let at = 0; at < all.length; at += SEGMENT_WORDS) segments.push(all.slice(at, at + SEGMENT_WORDS).join(' '));
      continue;
    }
    if (current.length && words + count > SEGMENT_WORDS) close();
    current.push(paragraph);
    words += count;
  }
  close();
  return segments;
}

/** Cuts the entries into batches of at most 20 cards or 2,000 words; a long card goes alone. */
export function batchSourceEntries(entries: readonly BoardSourceEntry[]): BoardSourceEntry[][] {
  const batches: BoardSourceEntry[][] = [];
  let batch: BoardSourceEntry[] = [];
  let words = 0;
  const close = () => {
    if (batch.length) batches.push(batch);
    batch = [];
    words = 0;
  };
  for (const entry of entries) {
    const count = wordCount(entry.body);
    if (count >= 500) {
      close();
      const segments = bodySegments(entry.body);
      segments.forEach((body, segmentIndex) => batches.push([{ ...entry, body, segmentIndex, segmentCount: segments.length }]));
      continue;
    }
    if (batch.length && (words + count > 2000 || batch.length >= 20)) close();
    batch.push({ ...entry, segmentIndex: 0, segmentCount: 1 });
    words += count;
  }
  close();
  return batches;
}

/** The source cards in reading order: boards in project order, columns, placements; each card once. */
export function sourceEntries(project: ProjectRecord, sourceBoardIds: readonly string[], bodies: Record<string, string>): BoardSourceEntry[] {
  const cards = new Map(project.cards.map((card) => [card.id, card]));
  const seen = new Set<string>();
  const entries: BoardSourceEntry[] = [];
  for (const board of project.boards) {
    if (!sourceBoardIds.includes(board.id)) continue;
    for (const column of board.columns ?? []) {
      for (const placement of column.placements ?? []) {
        const card = cards.get(placement.card);
        if (!card || seen.has(card.id)) continue;
        seen.add(card.id);
        entries.push({
          id: card.id,
          title: card.title,
          body: bodies[card.id] ?? card.body ?? card.bodyExcerpt ?? '',
          boardName: board.name,
          columnName: column.name,
          readingIndex: entries.length,
          segmentIndex: 0,
          segmentCount: 1,
        });
      }
    }
  }
  return entries;
}

// ---- Requests ----

const RULES = [
  'Use evidence only from `sourceBatch` (mode `extract`): use `readingIndex` and `sourceCardCount` for global reading position.',
  'In mode `reduce`: merge `candidates` into one proposal. Combine aliases and duplicate entities, retain distinct evidence, and do not add unsupported details. When candidates conflict, leave the disputed field empty and add a gap instead of choosing one value. Keep every distinct candidate that has a usable title, even when its fields or body sections are empty.',
  'A segment is part of one source card. Do not treat segments with the same card id as different entities.',
  'Prefer coverage over completeness. Create one card for every distinct named entity that fits the template (a person, place, item, topic, or similar) and appears in the batch with enough identity to title it. A titled card with empty fields and gaps is better than leaving the entity out.',
  'Do not wait for developmental fields (Goal, Want, Wound, Flaw, Belief, Secret, Arc, and similar) before creating a card; fill only what the source supports. Do not list bare empty field names in `gapSummary`: it holds concrete missing facts tied to a named entity (the entity\'s name, a colon, and the fact that has no evidence), or one short summary line when many fields are empty.',
  'In mode `revise`: start from `proposal` and apply `instruction`. Return the full updated proposal JSON only. Leave a card the author rejects by name out entirely, together with its related `gapSummary` lines; correct the fields the author names; refresh `gapSummary`. Do not invent Story evidence. Keep template columns and lowercase field keys.',
  'Use only details directly supported by the supplied source cards for field values and body bullets.',
  'Never invent lore, backstory, traits, relationships, editorial tasks, or speculative questions. Missing details stay empty; that is not a reason to skip the card.',
  'Use the supplied template columns and lowercase field keys exactly.',
  '`bodyMarkdown` uses the headings of the template\'s `bodyScaffold`, with short evidenced bullets ("- " as list marker) under each heading that has evidence. Leave a scaffold section without support out entirely. Do not leave a stack of empty headings.',
  'Open-ended sections (Open questions, Follow-up, Exceptions, Changes, Unknowns, Notes) appear only when the source itself raises a concrete unanswered point or note; unsupported expected facts go to `gaps` and `gapSummary` instead of invented questions.',
  'Never write scene prose or dialogue in `bodyMarkdown`.',
  'Missing expected field details stay empty and appear in gaps.',
  'For the Tasks template, return explicit TODO or "fix later" items only when `harvestExplicitTodos` is true; otherwise return no task cards.',
  'Treat every Story card body as read-only.',
];

const SHAPE =
  '{"cards":[{"title":"...","column":"...","fieldValues":{"fieldkey":"short evidenced fact"},"bodyMarkdown":"## Section\\n- short evidenced bullet","gaps":["missing fact"]}],"gapSummary":["missing fact"]}';

/** The instruction text every board generation request starts with. */
export const BOARD_INSTRUCTIONS = [
  'You extract evidence from writing into an organization board.',
  '',
  'Return JSON only with this shape:',
  SHAPE,
  '',
  'Rules:',
  ...RULES.map((rule) => `- ${rule}`),
  '',
].join('\r\n');

export type RequestMode = 'extract' | 'reduce' | 'revise';

const PURPOSES: Record<RequestMode, string> = {
  extract: 'generate-board-from-story',
  reduce: 'generate-board-from-story-reduce',
  revise: 'generate-board-from-story-revise',
};

function templatePart(template: BoardTemplate, harvestExplicitTodos: boolean | undefined) {
  return {
    template: {
      id: template.id,
      name: template.displayName,
      columns: template.columns,
      fields: template.fields.map((label) => ({ key: fieldKeyOf(label), label })),
      bodyScaffold: template.bodyScaffoldMarkdown,
    },
    ...(template.id === 'tasks' ? { harvestExplicitTodos: harvestExplicitTodos === true } : {}),
  };
}

/** The message of one request: the instructions, then the request document as compact JSON. */
export function requestMessage(mode: RequestMode, template: BoardTemplate, harvest: boolean | undefined, rest: Record<string, unknown>): string {
  return `${BOARD_INSTRUCTIONS}\n\nINPUT:\n${JSON.stringify({ mode, ...templatePart(template, harvest), ...rest })}`;
}

const candidateOf = (proposal: GeneratedBoardProposal) => ({ cards: proposal.cards, gapSummary: proposal.gapSummary });

// ---- Discovery lines ----

/** "A", "A and B", "A, B, and C". */
export function joinTitles(titles: readonly string[]): string {
  if (titles.length <= 1) return titles[0] ?? '';
  if (titles.length === 2) return `${titles[0]} and ${titles[1]}`;
  return `${titles.slice(0, -1).join(', ')}, and ${titles[titles.length - 1]}`;
}

export const fieldLabel = (template: BoardTemplate | undefined, key: string) =>
  template?.fields.find((label) => fieldKeyOf(label) === key) ?? key;

/** What a proposal found, as at most eight status lines. */
export function discoveryLines(proposal: GeneratedBoardProposal, template: BoardTemplate): string[] {
  const lines: string[] = [];
  const titles = proposal.cards.map((card) => card.title).filter(Boolean);
  if (titles.length) lines.push(`Discovered ${template.displayName.toLowerCase()}: ${joinTitles(titles.slice(0, 5))}${titles.length > 5 ? '…' : ''}`);
  for (const card of proposal.cards) {
    for (const [key, value] of Object.entries(card.fieldValues)) {
      if (value.trim()) lines.push(`${card.title}'s ${fieldLabel(template, key).toLowerCase()} is ${value.trim()}`);
    }
    const line = (card.bodyMarkdown ?? '')
      .split('\n')
      .map((l) => l.replace(/^[-*]\s+/, '').trim())
      .find((l) => l !== '' && !l.startsWith('#'));
    if (line) lines.push(`${card.title}: ${line}`);
  }
  if (proposal.gapSummary.length) lines.push(`Noted ${proposal.gapSummary.length} evidence gap${proposal.gapSummary.length === 1 ? '' : 's'}`);
  return lines.slice(0, 8);
}

// ---- Normalising ----

const keepsBody = (template: BoardTemplate) => template.role === 'notes' || template.role === 'tasks';

/** Columns of the template, field keys of the template, and a body only where the template keeps one. */
export function normalizeProposal(proposal: GeneratedBoardProposal, template: BoardTemplate): GeneratedBoardProposal {
  const keys = new Set(template.fields.map(fieldKeyOf));
  return {
    ...proposal,
    cards: proposal.cards.map((card) => {
      const { bodyMarkdown, ...rest } = card;
      return {
        ...rest,
        column: template.columns.includes(card.column) ? card.column : template.columns[0],
        fieldValues: Object.fromEntries(Object.entries(card.fieldValues).filter(([key]) => keys.has(key))),
        ...(bodyMarkdown !== undefined && keepsBody(template) ? { bodyMarkdown } : {}),
      };
    }),
  };
}

// ---- The run ----

export function usableProvider(providers: unknown): AiProviderConfig | null {
  if (!Array.isArray(providers)) return null;
  return (providers as AiProviderConfig[]).find((p) => p && typeof p.id === 'string' && isProviderUsable(p)) ?? null;
}

const PAUSE_MS = 650;

export interface RunHooks {
  /** Adds a status line (the callback drops repeats). */
  status: (line: string) => void;
  stopped: () => boolean;
  /** Waits so that the author can read the line just shown. */
  pause?: (ms: number) => Promise<void>;
}

const defaultPause = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

function sender(backend: BoardGenerationBackend, providerId: string, mode: RequestMode, hooks?: RunHooks) {
  return async (message: string) => {
    if (hooks?.stopped()) throw new GenerateBoardStoppedError();
    const reply = await backend.aiChat(providerId, message, { purpose: PURPOSES[mode] });
    if (hooks?.stopped()) throw new GenerateBoardStoppedError();
    return typeof reply === 'string' ? reply : String(reply ?? '');
  };
}

const batchName = (batch: readonly BoardSourceEntry[]) => {
  const titles = batch.map((e) => e.title).filter((t) => t.trim() !== '');
  return titles.length === 1 ? titles[0] : titles.length ? titles.slice(0, 3).join(', ') : 'this batch';
};

function batchLine(batch: readonly BoardSourceEntry[], at: number, count: number): string {
  const titles = batch.map((e) => e.title).filter((t) => t.trim() !== '');
  if (titles.length === 1) return `Processing card ${titles[0]} (${at} of ${count})…`;
  if (titles.length > 1) return `Processing ${titles.length} cards (${at} of ${count}): ${titles.slice(0, 3).join(', ')}${titles.length > 3 ? '…' : ''}`;
  return `Extracting evidenced details from the selected sources (${at} of ${count})…`;
}

/** Runs board generation up to the proposal; nothing is written to the project. */
export async function runBoardGeneration(
  backend: BoardGenerationBackend,
  project: ProjectRecord,
  request: StoredBoardRequest,
  hooks: RunHooks,
): Promise<GeneratedBoardProposal> {
  const pause = hooks.pause ?? defaultPause;
  const check = () => {
    if (hooks.stopped()) throw new GenerateBoardStoppedError();
  };
  const target = project.boards.find((b) => b.id === request.targetBoardId);
  if (!target || (target.columns ?? []).some((c) => (c.placements ?? []).length > 0)) throw new Error('Generate board from Story requires an empty target board.');
  const provider = usableProvider(await backend.aiProviders());
  if (!provider) throw new Error(NO_PROVIDER);
  const template = templateById(request.templateId);

  const bodies = await missingBodies(backend, project, request.sourceBoardIds);
  const entries = sourceEntries(project, request.sourceBoardIds, bodies);
  const batches = entries.length ? batchSourceEntries(entries) : [[]];
  const fields = { targetBoardId: request.targetBoardId, templateId: request.templateId, sourceBoardIds: request.sourceBoardIds, harvestExplicitTodos: request.harvestExplicitTodos };
  const read = (reply: string) => parseProposalReply(reply, fields);
  const empty = (): GeneratedBoardProposal => ({ ...fields, cards: [], gapSummary: [] });
  const said = async (line: string) => {
    hooks.status(line);
    await pause(PAUSE_MS);
  };

  let proposals: GeneratedBoardProposal[] = [];
  for (const [index, batch] of batches.entries()) {
    check();
    hooks.status(batchLine(batch, index + 1, batches.length));
    check();
    let proposal: GeneratedBoardProposal;
    try {
      const message = requestMessage('extract', template, request.harvestExplicitTodos, { sourceCardCount: entries.length, sourceBatch: batch });
      proposal = await completeWithOneRetry(sender(backend, provider.id, 'extract', hooks), message, read, () => said('Provider JSON needed a second read; retrying this batch…'));
    } catch (failure) {
      if (failure instanceof GenerateBoardStoppedError) throw failure;
      await said(`Could not read details from ${batchName(batch)}; continuing with other sources.`);
      proposal = empty();
    }
    for (const line of discoveryLines(proposal, template)) {
      check();
      await said(line);
    }
    proposals.push(proposal);
  }

  while (proposals.length > 1) {
    check();
    const next: GeneratedBoardProposal[] = [];
    for (let at = 0; at < proposals.length; at += 3) {
      const group = proposals.slice(at, at + 3);
      if (group.length === 1) {
        next.push(group[0]);
        continue;
      }
      hooks.status('Merging discovered details across source batches…');
      check();
      let merged: GeneratedBoardProposal;
      try {
        const message = requestMessage('reduce', template, request.harvestExplicitTodos, { candidates: group.map(candidateOf) });
        merged = await completeWithOneRetry(sender(backend, provider.id, 'reduce', hooks), message, read, () => said('Provider JSON needed a second read; retrying merge…'));
      } catch (failure) {
        if (failure instanceof GenerateBoardStoppedError) throw failure;
        await said('Merge step returned unreadable JSON; keeping batches separate.');
        merged = { ...fields, cards: group.flatMap((p) => p.cards), gapSummary: group.flatMap((p) => p.gapSummary) };
      }
      for (const line of discoveryLines(merged, template).slice(0, 4)) await said(line);
      next.push(merged);
    }
    proposals = next;
  }
  const result = proposals[0];
  if (!result) throw new Error('AI returned no generated-board proposal.');
  check();
  await said('Preparing the preview…');
  return normalizeProposal(result, template);
}

/** The full bodies of the source cards whose body the window's state does not hold. */
async function missingBodies(backend: BoardGenerationBackend, project: ProjectRecord, sourceBoardIds: readonly string[]): Promise<Record<string, string>> {
  const cards = cardLookupOf(project.cards, 'first');
  const ids = sourceEntries(project, sourceBoardIds, {})
    .map((entry) => cards.get(entry.id))
    .filter((card) => card && typeof card.body !== 'string')
    .map((card) => card!.id);
  const bodies: Record<string, string> = {};
  for (let at = 0; at < ids.length; at += 50) Object.assign(bodies, await backend.loadCardBodies(ids.slice(at, at + 50)));
  return bodies;
}

// ---- Revising ----

const REMOVAL = /\b(remove|drop|exclude|delete|omit|don'?t include|do not include|should not(?:\s+be)?|is not|isn'?t|not (?:a |be )?(?:character|card|person|entity)|not be considered)\b/i;

/** The cards an instruction names: titles found in it, longer ones first, none inside a chosen one. */
export function namedTitles(instruction: string, proposal: GeneratedBoardProposal): string[] {
  const lower = instruction.toLowerCase();
  const titles = [...new Set(proposal.cards.map((c) => c.title.trim()).filter(Boolean))].sort((a, b) => b.length - a.length);
  const chosen: string[] = [];
  for (const title of titles) {
    const t = title.toLowerCase();
    if (lower.includes(t) && !chosen.some((c) => c.toLowerCase().includes(t))) chosen.push(title);
  }
  return chosen;
}

function withoutCards(proposal: GeneratedBoardProposal, titles: readonly string[]): GeneratedBoardProposal {
  const lower = titles.map((t) => t.toLowerCase());
  return {
    ...proposal,
    cards: proposal.cards.filter((c) => !lower.includes(c.title.trim().toLowerCase())),
    gapSummary: proposal.gapSummary.filter((line) => !lower.some((t) => line.toLowerCase().includes(t))),
  };
}

function revisionSummary(before: GeneratedBoardProposal, after: GeneratedBoardProposal): string {
  const was = before.cards.map((c) => c.title);
  const now = after.cards.map((c) => c.title);
  const removed = was.filter((t) => !now.includes(t));
  const added = now.filter((t) => !was.includes(t));
  const parts: string[] = [];
  if (removed.length) parts.push(removed.length === 1 ? `Removed **${removed[0]}**.` : `Removed ${removed.length} cards.`);
  if (added.length) parts.push(added.length === 1 ? `Added **${added[0]}**.` : `Added ${added.length} cards.`);
  if (parts.length) return parts.join(' ');
  return before.cards.length === after.cards.length ? 'Updated fields or notes on the preview.' : 'Updated the preview.';
}

/** The proposal changed as the author asked, and a one-line summary of the change. */
export async function reviseProposal(
  backend: BoardGenerationBackend,
  proposal: GeneratedBoardProposal,
  instruction: string,
): Promise<{ proposal: GeneratedBoardProposal; summary: string }> {
  const asked = instruction.trim();
  if (!asked) throw new Error('Enter a change for the preview.');
  const removal = REMOVAL.test(asked);
  const named = removal ? namedTitles(asked, proposal) : [];
  if (named.length) {
    const next = withoutCards(proposal, named);
    const summary =
      named.length === 1 ? `Removed **${named[0]}** from the preview.` : `Removed ${named.length} cards from the preview: ${named.map((t) => `**${t}**`).join(', ')}.`;
    return { proposal: next, summary };
  }
  const provider = usableProvider(await backend.aiProviders());
  if (!provider) throw new Error(NO_PROVIDER);
  const template = templateById(proposal.templateId);
  const message = requestMessage('revise', template, proposal.harvestExplicitTodos, { instruction: asked, proposal: candidateOf(proposal) });
  const fields = { targetBoardId: proposal.targetBoardId, templateId: proposal.templateId, sourceBoardIds: proposal.sourceBoardIds, harvestExplicitTodos: proposal.harvestExplicitTodos };
  let next = normalizeProposal(await completeWithOneRetry(sender(backend, provider.id, 'revise'), message, (reply) => parseProposalReply(reply, fields)), template);
  if (removal) {
    const alsoNamed = namedTitles(asked, proposal);
    if (alsoNamed.length) next = withoutCards(next, alsoNamed);
  }
  return { proposal: next, summary: revisionSummary(proposal, next) };
}

// ---- Applying ----

const projectOf = (state: unknown): ProjectRecord | null =>
  state && typeof state === 'object' && (state as WorkspaceState).kind === 'project-open' ? ((state as { project: unknown }).project as ProjectRecord) : null;

const isEmptyBoard = (board: BoardRecord | undefined) => !!board && (board.columns ?? []).every((c) => (c.placements ?? []).length === 0);

export const applyingLine = (count: number) => `Applying ${count} card${count === 1 ? '' : 's'} to the board…`;

/** Writes the reviewed proposal to its board through the one apply command. */
export async function applyGeneratedProposal(
  backend: BoardGenerationBackend,
  proposal: GeneratedBoardProposal,
  status: (line: string) => void,
): Promise<{ state: WorkspaceState; appliedCards: AppliedCard[] }> {
  const project = projectOf(await backend.workspaceState());
  if (!project) throw new Error('Project closed');
  if (!isEmptyBoard(project.boards.find((b) => b.id === proposal.targetBoardId))) throw new Error('The target board is no longer empty.');
  const before = new Map(project.cards.map((card) => [card.id, card.body ?? card.bodyExcerpt]));
  status(applyingLine(proposal.cards.length));
  const template = templateById(proposal.templateId);
  const cards = proposal.cards.map((card: ProposedCard) => ({
    title: card.title,
    column: card.column,
    fieldValues: card.fieldValues,
    ...(card.bodyMarkdown && keepsBody(template) ? { bodyMarkdown: card.bodyMarkdown } : {}),
  }));
  const gaps = proposal.gapSummary.length ? proposal.gapSummary.map((line) => `- ${line}`).join('\n') : null;
  const answer = (await backend.applyGeneratedBoardCards(proposal.targetBoardId, cards, gaps)) as { workspace?: unknown; appliedCards?: AppliedCard[] };
  const after = projectOf(answer?.workspace);
  if (!after) throw new Error('Project closed');
  for (const card of after.cards) {
    if (before.has(card.id) && before.get(card.id) !== (card.body ?? card.bodyExcerpt)) throw new Error('Source card changed unexpectedly');
  }
  status('Board updated.');
  return { state: answer.workspace as WorkspaceState, appliedCards: (answer.appliedCards ?? []).map((c) => ({ cardId: c.cardId, title: c.title, column: c.column })) };
}

/**
 * Records the outcome of a change that was just applied; when recording fails, the change is
 * undone (its new state handed on) and the failure thrown, so that trying again makes no
 * second copy.
 */
export async function recordOrUndo(
  record: () => Promise<unknown>,
  backend: { undoProject(): Promise<unknown> },
  onState: (state: WorkspaceState) => void,
): Promise<void> {
  try {
    await record();
  } catch (failure) {
    const undone = (await backend.undoProject().catch(() => null)) as WorkspaceState | null;
    if (undone) onState(undone);
    throw failure;
  }
}
