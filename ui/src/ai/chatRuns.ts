// The window's registry of AI chat runs (`AiChatRuns`). It follows the "ai-chat" events once
// for the whole window, keeps each run alive while no panel shows it, holds the run's
// conversation as the native run writes it (every closed piece of the reply and every tool call,
// told in the event after the write: the reply's text itself never crosses back), and offers
// the notices of finished AI work.
import { describeAiFailure, failureText } from './aiFailure';
import {
  type AiChatEvent,
  type RunState,
  decideProposal,
  newRun,
  readAiChatEvent,
  reduceRun,
  runEnded,
  waitingProposals,
} from './chatRun';
import { type StoredConversation, normalizeStoredConversation } from '../native/conversation';

/** What the registry needs of the backend adapter. */
export interface ChatBackend {
  startAiChat(conversationId: string, providerId: string, message: string, context: unknown): Promise<unknown>;
  cancelAiChat(runId: string): Promise<unknown>;
  cancelAiToolMutation(proposalId: string): Promise<unknown>;
  confirmAiToolMutation(proposalId: string, options?: { approveAll?: boolean; runId?: string | null }): Promise<unknown>;
  subscribeAiChat(handler: (payload: unknown) => void): () => void;
  notifyOs?(title: string, body: string, target: { conversationId: string }): Promise<void>;
}

export interface AiNotice {
  id: string;
  kind: 'ready' | 'failed';
  conversationId: string;
  label: string;
  title: string;
  body: string;
  action: 'review' | 'open_chat';
}

export interface ChatRunView {
  run: RunState;
  /** How many items of the conversation came before the run's own writes. */
  baseItemCount: number;
  /** The conversation as the run's writes left it. */
  conversation: StoredConversation;
  /** The run has ended, its writes with it. */
  settled: boolean;
  /** A failure in words: the provider's, the start's or a failed write's. */
  notice: string | null;
  /** The stored messages that hold the run's texts: the index of its text entry by message id. */
  storedTexts: ReadonlyMap<string, number>;
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);

/**
 * Where the held conversation has the item a write told of, or -1 for a new one: a message by
 * its id; a tool call that ended by its id within its run, the latest of them (a provider may
 * give every call of every run the same id; the native store writes the outcome onto the run's
 * latest call of the id). A call written "running" has just started: it is always a new one.
 */
function storedItemIndex(items: readonly unknown[], item: Record<string, unknown>): number {
  if (item.kind === 'toolCall' && item.status === 'running') return -1;
  for (let at = items.length - 1; at >= 0; at--) {
    const held = items[at];
    if (!isObject(held) || held.id !== item.id) continue;
    if (item.kind !== 'toolCall' || (held.kind === 'toolCall' && held.runId === item.runId)) return at;
  }
  return -1;
}

/** The items an event says the native run wrote, when it says so. */
function readStored(event: AiChatEvent): { updatedAt?: string; items: Record<string, unknown>[] } | null {
  const { stored } = event;
  if (!isObject(stored) || !Array.isArray(stored.items)) return null;
  return { updatedAt: typeof stored.updatedAt === 'string' ? stored.updatedAt : undefined, items: stored.items.filter(isObject) };
}

// Events of a run whose id start_ai_chat has not answered yet wait here; a bound keeps the
// events of a run this page does not know (one started before a reload) from piling up.
const HELD_LIMIT = 2000;

class RunController {
  view: ChatRunView;

  constructor(
    private readonly backend: ChatBackend,
    conversation: StoredConversation,
    private readonly changed: () => void,
    private readonly ended: (controller: RunController) => void,
  ) {
    this.view = { run: newRun(conversation.id), baseItemCount: conversation.items.length, conversation, settled: false, notice: null, storedTexts: new Map() };
  }

  get conversationId() {
    return this.view.conversation.id;
  }

  private set(change: Partial<ChatRunView>) {
    this.view = { ...this.view, ...change };
    this.changed();
  }

  private settleIfEnded() {
    if (runEnded(this.view.run) && !this.view.settled) {
      this.view = { ...this.view, settled: true };
      this.ended(this);
    }
  }

  /**
   * Takes what the run wrote into the held conversation: each item in place of the one of its id,
   * or after the others; a message with the text of entry `textAt`, which the page holds.
   */
  private takeStored(stored: { updatedAt?: string; items: Record<string, unknown>[] }, textAt: number) {
    const entry = this.view.run.entries[textAt];
    const { conversation } = this.view;
    const items: unknown[] = [...conversation.items];
    let storedTexts = this.view.storedTexts;
    for (const written of stored.items) {
      let item: Record<string, unknown> = written;
      if (written.kind === 'message' && entry?.kind === 'text' && typeof written.id === 'string') {
        item = { ...written, content: entry.text };
        storedTexts = new Map([...storedTexts, [written.id, textAt]]);
      }
      const at = storedItemIndex(items, item);
      if (at >= 0) items[at] = item;
      else items.push(item);
    }
    this.view = {
      ...this.view,
      storedTexts,
      conversation: normalizeStoredConversation({ ...conversation, updatedAt: stored.updatedAt ?? conversation.updatedAt, items }),
    };
  }

  start(runId: string) {
    this.set({ run: { ...this.view.run, runId } });
  }

  failStart(failure: unknown) {
    this.set({ run: { ...this.view.run, phase: 'failed', failure: failureText(failure) }, notice: describeAiFailure(failure) });
    this.settleIfEnded();
  }

  apply(event: AiChatEvent) {
    const before = this.view.run;
    const run = reduceRun(before, event);
    if (run === before) return;
    this.view = { ...this.view, run };
    // A tool call ends the text entry before it; the run's end ends its last one.
    const stored = readStored(event);
    if (stored) this.takeStored(stored, event.type === 'toolStarted' ? before.entries.length - 1 : run.entries.length - 1);
    if (event.type === 'failed') this.view = { ...this.view, notice: describeAiFailure(event.message) };
    if (typeof event.saveFailure === 'string') this.view = { ...this.view, notice: describeAiFailure(event.saveFailure) };
    this.settleIfEnded();
    this.changed();
  }

  /** Confirms or cancels a proposal; a confirmed one answers the new workspace state. */
  async decide(proposalId: string, confirm: boolean, approveAll = false): Promise<unknown> {
    this.set({ run: decideProposal(this.view.run, proposalId, confirm ? 'confirming' : 'cancelled') });
    try {
      if (!confirm) {
        await this.backend.cancelAiToolMutation(proposalId);
        return null;
      }
      const state = await this.backend.confirmAiToolMutation(proposalId, { approveAll, runId: this.view.run.runId });
      this.set({ run: decideProposal(this.view.run, proposalId, 'confirmed') });
      return state;
    } catch (failure) {
      this.set({ run: decideProposal(this.view.run, proposalId, 'failed', describeAiFailure(failure)) });
      return null;
    }
  }

  /** Stops the run: the native run is cancelled, and so is every proposal still waiting. */
  async stop(): Promise<void> {
    const { runId } = this.view.run;
    const waiting = waitingProposals(this.view.run);
    for (const proposal of waiting) this.view = { ...this.view, run: decideProposal(this.view.run, proposal.id, 'cancelled') };
    this.changed();
    const calls: Promise<unknown>[] = [];
    if (runId) calls.push(this.backend.cancelAiChat(runId));
    for (const proposal of waiting) calls.push(this.backend.cancelAiToolMutation(proposal.id));
    await Promise.allSettled(calls);
  }
}

type Listener = () => void;

export class AiChatRuns {
  private backend: ChatBackend | null = null;
  private unsubscribe: (() => void) | null = null;
  private readonly byRunId = new Map<string, RunController>();
  private readonly byConversation = new Map<string, RunController>();
  private held: AiChatEvent[] = [];
  private readonly listeners = new Set<Listener>();
  private readonly noticeListeners = new Set<(notice: AiNotice | null) => void>();
  private readonly stopCallbacks = new Set<() => void | Promise<void>>();
  private readonly endListeners = new Set<(view: ChatRunView) => void>();
  private projectOpen = false;
  private distractionFree = false;
  private deferred: AiNotice[] = [];
  private shownConversations = new Set<string>();
  private noticeCount = 0;

  /** Follows the "ai-chat" events through this backend (once; a second attach changes nothing). */
  attach(backend: ChatBackend): () => void {
    if (this.backend === backend && this.unsubscribe) return () => {};
    this.detach();
    this.backend = backend;
    this.unsubscribe = backend.subscribeAiChat((payload) => this.receive(payload));
    return () => this.detach();
  }

  detach() {
    this.unsubscribe?.();
    this.unsubscribe = null;
  }

  subscribe(listener: Listener): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  private changed = () => {
    for (const listener of [...this.listeners]) listener();
  };

  /** The run of a conversation: the one going on, or the last one while the panel still shows its outcome. */
  runOf(conversationId: string | null | undefined): ChatRunView | null {
    return conversationId ? (this.byConversation.get(conversationId)?.view ?? null) : null;
  }

  /** A run of this conversation is going on (the one-run-per-window rule asks about any conversation). */
  busy(conversationId?: string): boolean {
    for (const controller of this.byConversation.values()) {
      if (controller.view.settled) continue;
      if (!conversationId || controller.conversationId === conversationId) return true;
    }
    return false;
  }

  /** Forgets the settled outcome of a conversation's last run (its notice), once the author moves on. */
  forget(conversationId: string) {
    const controller = this.byConversation.get(conversationId);
    if (controller?.view.settled) {
      this.byConversation.delete(conversationId);
      this.changed();
    }
  }

  private receive(payload: unknown) {
    const event = readAiChatEvent(payload);
    if (!event) return;
    const controller = this.byRunId.get(event.runId);
    if (controller) controller.apply(event);
    else {
      this.held.push(event);
      if (this.held.length > HELD_LIMIT) this.held = this.held.slice(-HELD_LIMIT);
    }
  }

  /**
   * Starts a run for a conversation whose last item is the author's message; answers the run id,
   * or null when the start failed (the run's notice says why).
   */
  async start(conversation: StoredConversation, providerId: string, message: string, context: unknown, label = 'Chat'): Promise<string | null> {
    const backend = this.backend;
    if (!backend) throw new Error('the chat runs are not attached');
    const controller = new RunController(backend, conversation, this.changed, (ended) => this.ended(ended, label));
    this.byConversation.set(conversation.id, controller);
    this.changed();
    let runId: string;
    try {
      runId = String(await backend.startAiChat(conversation.id, providerId, message, context));
    } catch (failure) {
      controller.failStart(failure);
      return null;
    }
    controller.start(runId);
    this.byRunId.set(runId, controller);
    const mine = this.held.filter((e) => e.runId === runId).sort((a, b) => a.sequence - b.sequence);
    this.held = this.held.filter((e) => e.runId !== runId);
    for (const event of mine) controller.apply(event);
    this.changed();
    return runId;
  }

  /** A run that cannot start because an earlier step failed: shown like a failed start. */
  failBeforeStart(conversation: StoredConversation, failure: unknown) {
    const backend = this.backend;
    if (!backend) return;
    const controller = new RunController(backend, conversation, this.changed, () => {});
    this.byConversation.set(conversation.id, controller);
    controller.failStart(failure);
  }

  /** Hears every run of the window end, once its writes have settled. */
  subscribeRunEnds(listener: (view: ChatRunView) => void): () => void {
    this.endListeners.add(listener);
    return () => this.endListeners.delete(listener);
  }

  private ended(controller: RunController, label: string) {
    const { runId } = controller.view.run;
    if (runId) this.byRunId.delete(runId);
    for (const listener of [...this.endListeners]) listener(controller.view);
    const { phase } = controller.view.run;
    if (phase === 'completed' || phase === 'failed') {
      this.notifyAiJob({ kind: phase === 'completed' ? 'ready' : 'failed', conversationId: controller.conversationId, label, action: 'open_chat' });
    }
  }

  decide(conversationId: string, proposalId: string, confirm: boolean, approveAll = false): Promise<unknown> {
    const controller = this.byConversation.get(conversationId);
    return controller ? controller.decide(proposalId, confirm, approveAll) : Promise.resolve(null);
  }

  stop(conversationId: string): Promise<void> {
    return this.byConversation.get(conversationId)?.stop() ?? Promise.resolve();
  }

  /** Registers a stop callback of an AI job screen; answers its removal. */
  onStopAiWork(callback: () => void | Promise<void>): () => void {
    this.stopCallbacks.add(callback);
    return () => this.stopCallbacks.delete(callback);
  }

  /** Stops every AI job of the window, then cancels every chat run that has a run id. */
  async stopAllChatRuns(): Promise<void> {
    for (const callback of [...this.stopCallbacks]) {
      try {
        await callback();
      } catch {
        // A failing job screen does not keep the others from stopping.
      }
    }
    const running = [...this.byConversation.values()].filter((c) => !c.view.settled && c.view.run.runId);
    await Promise.allSettled(running.map((c) => c.stop()));
  }

  // Notices of finished AI work.

  setProjectOpen(open: boolean) {
    if (this.projectOpen && !open) {
      this.deferred = [];
      this.emitNotice(null);
    }
    this.projectOpen = open;
  }

  setDistractionFree(on: boolean) {
    const leaving = this.distractionFree && !on;
    this.distractionFree = on;
    if (leaving) {
      const waiting = this.deferred;
      this.deferred = [];
      for (const notice of waiting) this.showNotice(notice);
    }
  }

  /** Which conversations a chat view or the AI panel shows now: their outcomes need no notice. */
  setShownConversation(surface: string, conversationId: string | null) {
    const key = `${surface}\u0000`;
    this.shownConversations = new Set([...this.shownConversations].filter((entry) => !entry.startsWith(key)));
    if (conversationId) this.shownConversations.add(key + conversationId);
  }

  private shown(conversationId: string) {
    return [...this.shownConversations].some((entry) => entry.endsWith(`\u0000${conversationId}`));
  }

  subscribeNotices(listener: (notice: AiNotice | null) => void): () => void {
    this.noticeListeners.add(listener);
    return () => this.noticeListeners.delete(listener);
  }

  private emitNotice(notice: AiNotice | null) {
    for (const listener of [...this.noticeListeners]) listener(notice);
  }

  notifyAiJob(job: { kind: 'ready' | 'failed'; conversationId: string; label: string; action?: 'review' | 'open_chat' }) {
    if (!this.projectOpen || this.shown(job.conversationId)) return;
    this.noticeCount += 1;
    const notice: AiNotice = {
      id: `ai-notice-${this.noticeCount}`,
      kind: job.kind,
      conversationId: job.conversationId,
      label: job.label,
      title: job.kind === 'ready' ? `${job.label} is ready` : `${job.label} failed`,
      body: job.kind === 'ready' ? 'Open Chat to review the result.' : 'Open Chat to see what went wrong.',
      action: job.action ?? 'open_chat',
    };
    if (this.distractionFree) this.deferred.push(notice);
    else this.showNotice(notice);
  }

  private showNotice(notice: AiNotice) {
    this.emitNotice(notice);
    void this.backend?.notifyOs?.(notice.title, notice.body, { conversationId: notice.conversationId })?.catch(() => {});
  }
}

/** The registry of this window. */
export const aiChatRuns = new AiChatRuns();
