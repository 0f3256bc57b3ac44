// The conversation side of a chat surface (the AI panel and the full chat view): the providers,
// the conversation list, the shown conversation, and sending a message as the chat context
// rules ask (append the author's message, build and compact the context, start the run).
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import type { Backend } from '../native/backend';
import type { Project, WorkspaceState } from '../native/types';
import { describeAiFailure } from './aiFailure';
import { CHAT_SUMMARY_INSTRUCTION, type ChatContext, buildChatContext } from './chatContext';
import { aiChatRuns } from './chatRuns';
import { latestTimelinePreview } from './timelineJobs';
import {
  type ConversationSummary,
  type StoredConversation,
  normalizeStoredConversation,
  readConversationSummaries,
} from '../native/conversation';
import { setWorkspace } from '../workspace/workspaceStore';
import { type AiProviderConfig, providerKindRow } from '../native/aiProviders';
import { useAiProviders } from './useAiProviders';

export interface AiProviderEntry {
  id: string;
  kind: string;
  model: string;
  connectionStatus?: string;
}

export interface ChatSelection {
  board?: { id: string; name: string } | null;
  filter?: { id: string; name: string } | null;
  card?: { id: string; title: string } | null;
}

export const providerLabel = (provider: AiProviderEntry) =>
  [providerKindRow(provider.kind)?.chatLabel ?? provider.kind, provider.model].filter((part) => part && part.trim() !== '').join(' · ');

const entryOf = (provider: AiProviderConfig): AiProviderEntry => ({
  id: provider.id,
  kind: String(provider.kind ?? ''),
  model: String(provider.model ?? ''),
  connectionStatus: provider.connectionStatus,
});

/** The board a conversation is about: its timeline context, else the Timeline its generation applied. */
function timelineBoardOf(conversation: StoredConversation, generations: boolean): string | undefined {
  if (conversation.context?.boardId) return conversation.context.boardId;
  if (!generations || conversation.type !== 'generate_timeline') return undefined;
  const applied = latestTimelinePreview(conversation);
  return applied?.status === 'applied' ? applied.boardId : undefined;
}

/** The timeline part of the context of a timeline conversation: its board's name and items. */
function timelineContext(project: Project | null, conversation: StoredConversation, generations: boolean) {
  const boardId = timelineBoardOf(conversation, generations);
  if (!boardId) return undefined;
  const board = project?.boards.find((b) => b.id === boardId);
  const timeline = board?.timeline;
  const items = Array.isArray(timeline) ? timeline : (timeline?.items ?? []);
  return { boardId, boardName: board ? board.name : null, items };
}

const subscribeRuns = (listener: () => void) => {
  const stop = aiChatRuns.subscribe(listener);
  return () => void stop();
};

export interface UseChatOptions {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  surface: 'panel' | 'chat';
  selection?: ChatSelection;
  initialConversationId?: string | null;
  providerId?: string | null;
  onProviderChange?: (providerId: string) => void;
}

export function useChat(options: UseChatOptions) {
  const { backend, project, surface } = options;
  const [providersFailed, setProvidersFailed] = useState(false);
  const { providers: shared, refresh: refreshProviders } = useAiProviders(backend, () => setProvidersFailed(true));
  const providers = useMemo(() => (shared ? shared.map(entryOf) : providersFailed ? [] : null), [shared, providersFailed]);
  const [chosenProvider, setChosenProvider] = useState<string | null>(options.providerId ?? null);
  const [list, setList] = useState<ConversationSummary[]>([]);
  const [conversation, setConversation] = useState<StoredConversation | null>(null);
  const [alert, setAlert] = useState<string | null>(null);
  const [sending, setSending] = useState(false);
  const live = useRef({ conversation, sending });
  live.current = { conversation, sending };

  // The window's shell attaches the registry; a surface only reads the run of its conversation.
  const runView = useSyncExternalStore(subscribeRuns, () => aiChatRuns.runOf(conversation?.id));

  useEffect(() => {
    if (options.providerId) setChosenProvider(options.providerId);
  }, [options.providerId]);

  const reloadProviders = useCallback(() => {
    refreshProviders().catch(() => setProvidersFailed(true));
  }, [refreshProviders]);

  const provider = useMemo(
    () => providers?.find((p) => p.id === chosenProvider) ?? providers?.[0] ?? null,
    [providers, chosenProvider],
  );

  const refreshList = useCallback(async () => {
    try {
      setList(readConversationSummaries(await backend.listConversations()));
    } catch (failure) {
      setAlert(describeAiFailure(failure));
    }
  }, [backend]);

  const open = useCallback(
    async (id: string | null) => {
      setAlert(null);
      if (!id) {
        setConversation(null);
        return;
      }
      try {
        const found = await backend.getConversation(id);
        setConversation(found ?? null);
        if (!found) setAlert('That conversation is no longer in this project.');
      } catch (failure) {
        setAlert(describeAiFailure(failure));
      }
    },
    [backend],
  );

  // The conversation list of the project, and which conversation is shown at first: the one
  // handed over, else the newest chat.
  const { projectRoot } = options;
  useEffect(() => {
    if (!projectRoot) return;
    let current = true;
    backend.listConversations().then(
      (answer: unknown) => {
        if (!current) return;
        const summaries = readConversationSummaries(answer);
        setList(summaries);
        if (live.current.conversation) return;
        const first = options.initialConversationId ?? summaries[0]?.id ?? null;
        void open(first);
      },
      (failure: unknown) => current && setAlert(describeAiFailure(failure)),
    );
    return () => {
      current = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [backend, projectRoot]);

  useEffect(() => {
    if (options.initialConversationId) void open(options.initialConversationId);
  }, [options.initialConversationId, open]);

  // The shown conversation takes the stored form of a finished run, and its outcome needs no notice.
  const settledConversation = runView?.settled ? runView.conversation : null;
  useEffect(() => {
    if (settledConversation && settledConversation.id === live.current.conversation?.id) {
      setConversation(settledConversation);
      void refreshList();
    }
  }, [settledConversation, refreshList]);
  useEffect(() => {
    aiChatRuns.setShownConversation(surface, conversation?.id ?? null);
    return () => aiChatRuns.setShownConversation(surface, null);
  }, [surface, conversation?.id]);

  const chooseProvider = (id: string) => {
    setChosenProvider(id);
    options.onProviderChange?.(id);
  };

  const select = (id: string) => {
    if (conversation) aiChatRuns.forget(conversation.id);
    void open(id);
  };

  const newConversation = async () => {
    setAlert(null);
    try {
      const created = normalizeStoredConversation(await backend.createConversation({ type: 'chat' }));
      setConversation(created);
      await refreshList();
    } catch (failure) {
      setAlert(describeAiFailure(failure));
    }
  };

  const rename = async (id: string, title: string) => {
    const trimmed = title.trim();
    if (!trimmed) return;
    try {
      const renamed = normalizeStoredConversation(await backend.renameConversation(id, trimmed));
      if (live.current.conversation?.id === id) setConversation((held) => (held ? { ...held, title: renamed.title } : held));
      await refreshList();
    } catch (failure) {
      setAlert(describeAiFailure(failure));
    }
  };

  const remove = async (id: string) => {
    try {
      if (aiChatRuns.busy(id)) await aiChatRuns.stop(id);
      await backend.deleteConversation(id);
      aiChatRuns.forget(id);
      const summaries = readConversationSummaries(await backend.listConversations());
      setList(summaries);
      if (live.current.conversation?.id === id) await open(summaries[0]?.id ?? null);
    } catch (failure) {
      setAlert(describeAiFailure(failure));
    }
  };

  // Builds the context for the conversation whose last item is the author's message and starts the run.
  const startRun = async (held: StoredConversation, message: string, selection: ChatSelection | null): Promise<boolean> => {
    if (!provider) return false;
    try {
      const base: ChatContext = surface === 'panel' ? { ...(selection ?? { board: null, filter: null, card: null }) } : {};
      base.surface = surface;
      base.conversationId = held.id;
      // In the chat view a timeline generation's conversation goes on about the Timeline it made.
      const timeline = timelineContext(project, held, surface === 'chat');
      if (timeline) base.timeline = timeline;
      try {
        const memory = String((await backend.getProjectMemorySummary()) ?? '').trim();
        if (memory) base.memorySummary = memory;
      } catch {
        // Without a memory summary the message goes without one.
      }
      const built = await buildChatContext(held, {
        base,
        model: provider.model,
        summarize: async (transcript) => String(await backend.aiComplete(provider.id, CHAT_SUMMARY_INSTRUCTION, transcript)),
      });
      if (built.cacheUpdate) {
        held = normalizeStoredConversation(await backend.updateConversationModelContext(held.id, built.cacheUpdate));
        setConversation(held);
      }
      const runId = await aiChatRuns.start(held, provider.id, message, built.context);
      void refreshList();
      return runId !== null;
    } catch (failure) {
      aiChatRuns.failBeforeStart(held, failure);
      return false;
    }
  };

  /** Sends the author's message; answers whether the message was taken (kept in the conversation). */
  const send = async (text: string, selection: ChatSelection | null): Promise<boolean> => {
    const message = text.trim();
    if (!message || live.current.sending || aiChatRuns.busy() || !provider) return false;
    setSending(true);
    setAlert(null);
    try {
      let held = live.current.conversation;
      if (held) aiChatRuns.forget(held.id);
      if (!held) held = normalizeStoredConversation(await backend.createConversation({ type: 'chat' }));
      held = normalizeStoredConversation(await backend.appendMessage(held.id, { role: 'user', content: message }));
      setConversation(held);
      await startRun(held, message, selection);
      return true;
    } catch (failure) {
      setAlert(describeAiFailure(failure));
      return false;
    } finally {
      setSending(false);
    }
  };

  /** Answers a conversation whose only item is the author's message (a chat begun on the home page). */
  const answerPending = async (held: StoredConversation) => {
    const only = held.items.length === 1 ? held.items[0] : null;
    if (!only || only.kind !== 'message' || only.role !== 'user' || live.current.sending || aiChatRuns.busy() || aiChatRuns.runOf(held.id)) return;
    setSending(true);
    try {
      await startRun(held, only.content, null);
    } finally {
      setSending(false);
    }
  };

  const stop = () => (conversation ? aiChatRuns.stop(conversation.id) : Promise.resolve());

  const decide = async (proposalId: string, confirm: boolean, approveAll = false) => {
    if (!conversation) return;
    const state = await aiChatRuns.decide(conversation.id, proposalId, confirm, approveAll);
    if (state && typeof state === 'object' && 'kind' in (state as object)) setWorkspace(state as WorkspaceState);
  };

  return {
    providers,
    provider,
    chooseProvider,
    reloadProviders,
    list,
    conversation,
    runView,
    running: !!runView && !runView.settled,
    busyElsewhere: aiChatRuns.busy() && !(runView && !runView.settled),
    sending,
    alert,
    setAlert,
    select,
    newConversation,
    rename,
    remove,
    send,
    answerPending,
    stop,
    decide,
    refreshList,
  };
}

export type ChatController = ReturnType<typeof useChat>;
