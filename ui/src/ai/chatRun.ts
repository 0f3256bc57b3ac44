// One chat run as the page sees it, built from its "ai-chat" events: the reply's text and tool
// activity in the order they arrived, the proposals that wait for the author, the progress
// label and how the run ended. `reduceRun` is the one place that reads the events.

export interface ToolProposal {
  id: string;
  toolName: string;
  class: 'edit' | 'destructive' | string;
  summary: string;
  arguments: unknown;
  detail?: { beforeSnippet?: string; afterSnippet?: string; newTitle?: string; flagNotes?: string[] };
}

/**
 * What the native run's conversation writes made just before an event left in the conversation:
 * the items written, as the conversation holds them (a message without its content, which the
 * page holds), and the conversation's "updatedAt"; and the last failed write in words.
 */
export interface RunWritesNote {
  stored?: { updatedAt?: string; items: unknown[] };
  saveFailure?: string;
}

export type AiChatEvent = { conversationId: string; runId: string; sequence: number } & RunWritesNote & (
  | { type: 'progress'; phase: string; label: string }
  | { type: 'textDelta'; text: string }
  | { type: 'toolStarted'; toolCallId: string; toolName: string; displayName: string; arguments: unknown }
  | { type: 'toolCompleted'; toolCallId: string; resultSummary: unknown; durationMs: number }
  | { type: 'pendingMutation'; toolCallId: string; proposal: ToolProposal }
  | { type: 'toolFailed'; toolCallId: string; errorSummary: string; durationMs: number }
  | { type: 'completed' }
  | { type: 'cancelled' }
  | { type: 'failed'; message: string }
);

export type ProposalDecision = 'waiting' | 'confirming' | 'confirmed' | 'cancelled' | 'failed';

export interface RunTool {
  kind: 'tool';
  toolCallId: string;
  toolName: string;
  displayName: string;
  arguments: unknown;
  status: 'running' | 'completed' | 'failed' | 'stopped';
  resultSummary?: unknown;
  errorSummary?: string;
  durationMs?: number;
  proposal?: ToolProposal;
  decision?: ProposalDecision;
  decisionError?: string;
}

export interface RunText {
  kind: 'text';
  text: string;
}

export type RunEntry = RunText | RunTool;

export type RunPhase = 'starting' | 'running' | 'completed' | 'cancelled' | 'failed';

export interface RunState {
  runId: string | null;
  conversationId: string;
  phase: RunPhase;
  progressLabel: string | null;
  entries: RunEntry[];
  lastSequence: number;
  failure?: string;
}

export const newRun = (conversationId: string, runId: string | null = null): RunState => ({
  runId,
  conversationId,
  phase: 'starting',
  progressLabel: null,
  entries: [],
  lastSequence: 0,
});

export const runEnded = (run: RunState) => run.phase === 'completed' || run.phase === 'cancelled' || run.phase === 'failed';

/**
 * Changes the run's latest call of that id: a provider may name every call "call_0", and the
 * run's calls go one after another, so an event is always of the latest call of its id.
 */
const updateTool = (entries: RunEntry[], id: string, change: (tool: RunTool) => RunTool): RunEntry[] => {
  for (let at = entries.length - 1; at >= 0; at--) {
    const e = entries[at];
    if (e.kind === 'tool' && e.toolCallId === id) return [...entries.slice(0, at), change(e), ...entries.slice(at + 1)];
  }
  return entries;
};

const stopOpenTools = (entries: RunEntry[]): RunEntry[] =>
  entries.map((e) => (e.kind === 'tool' && e.status === 'running' ? { ...e, status: 'stopped' } : e));

/**
 * The run after one event. Events of another run, stale ones (a sequence not above the last
 * seen) and events after the run's end leave it unchanged (the same object).
 */
export function reduceRun(run: RunState, event: AiChatEvent): RunState {
  if (event.runId !== run.runId || !(event.sequence > run.lastSequence) || runEnded(run)) return run;
  const next: RunState = { ...run, lastSequence: event.sequence, phase: 'running' };
  switch (event.type) {
    case 'progress':
      return { ...next, progressLabel: event.label };
    case 'textDelta': {
      const last = run.entries[run.entries.length - 1];
      const entries =
        last?.kind === 'text'
          ? [...run.entries.slice(0, -1), { kind: 'text' as const, text: last.text + event.text }]
          : [...run.entries, { kind: 'text' as const, text: event.text }];
      return { ...next, entries, progressLabel: null };
    }
    case 'toolStarted':
      return {
        ...next,
        progressLabel: null,
        entries: [
          ...run.entries,
          {
            kind: 'tool',
            toolCallId: event.toolCallId,
            toolName: event.toolName,
            displayName: event.displayName || event.toolName,
            arguments: event.arguments,
            status: 'running',
          },
        ],
      };
    case 'toolCompleted':
      return {
        ...next,
        entries: updateTool(run.entries, event.toolCallId, (t) => ({
          ...t,
          status: 'completed',
          resultSummary: event.resultSummary,
          durationMs: event.durationMs,
          decision: t.decision === 'confirming' || t.decision === 'waiting' ? 'confirmed' : t.decision,
        })),
      };
    case 'toolFailed':
      return {
        ...next,
        entries: updateTool(run.entries, event.toolCallId, (t) => ({
          ...t,
          status: 'failed',
          errorSummary: event.errorSummary,
          durationMs: event.durationMs,
        })),
      };
    case 'pendingMutation': {
      const known = run.entries.some((e) => e.kind === 'tool' && e.toolCallId === event.toolCallId);
      const entries = known
        ? run.entries
        : [
            ...run.entries,
            {
              kind: 'tool' as const,
              toolCallId: event.toolCallId,
              toolName: event.proposal.toolName,
              displayName: event.proposal.toolName,
              arguments: event.proposal.arguments,
              status: 'running' as const,
            },
          ];
      return {
        ...next,
        progressLabel: null,
        entries: updateTool(entries, event.toolCallId, (t) => ({ ...t, proposal: event.proposal, decision: 'waiting' })),
      };
    }
    case 'completed':
      return { ...next, phase: 'completed', progressLabel: null, entries: stopOpenTools(run.entries) };
    case 'cancelled':
      return { ...next, phase: 'cancelled', progressLabel: null, entries: stopOpenTools(run.entries) };
    case 'failed':
      return { ...next, phase: 'failed', progressLabel: null, failure: event.message, entries: stopOpenTools(run.entries) };
    default:
      return run;
  }
}

/** The run with the author's decision on one proposal written in. */
export function decideProposal(run: RunState, proposalId: string, decision: ProposalDecision, error?: string): RunState {
  return {
    ...run,
    entries: run.entries.map((e) =>
      e.kind === 'tool' && e.proposal?.id === proposalId
        ? { ...e, decision, ...(error !== undefined ? { decisionError: error } : {}) }
        : e,
    ),
  };
}

/** The proposals of the run that still wait for the author. */
export const waitingProposals = (run: RunState): ToolProposal[] =>
  run.entries.flatMap((e) => (e.kind === 'tool' && e.proposal && e.decision === 'waiting' ? [e.proposal] : []));

/** Reads an "ai-chat" payload; anything that is not one answers null. */
export function readAiChatEvent(payload: unknown): AiChatEvent | null {
  if (typeof payload !== 'object' || payload === null) return null;
  const p = payload as Record<string, unknown>;
  if (typeof p.runId !== 'string' || typeof p.conversationId !== 'string' || typeof p.sequence !== 'number' || typeof p.type !== 'string') {
    return null;
  }
  return p as unknown as AiChatEvent;
}
