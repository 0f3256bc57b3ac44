// The main window's side of the AI: the chat requests the chat view is asked to show or start,
// the AI panel beside a board or a filter and its context, the chat runs followed for the whole
// window with their notices, and the AI tools of the menus.
import { type MutableRefObject, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { ActionContext } from './actionContext';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import type { Project, ShellSelection } from '../native/types';
import { type AiNotice, aiChatRuns } from '../ai/chatRuns';
import { AiNoticeToast } from '../ai/AiNoticeToast';
import { aiPanelContext } from '../ai/panelContext';
import { type ChatRequestKey, type ChatRequests, NO_CHAT_REQUESTS, withHandled } from '../ai/jobs/chatRequests';
import { timelineDiscussion } from '../ai/timelineJobs';
import { workspaceStore } from '../workspace/workspaceStore';
import { type WindowStore, panelOpen, setPanel, setWindow, togglePanel, useWindowValue } from './windowStore';
import { aiPanelOffered } from './selection';

export interface ShellAiInput {
  backend: Backend;
  windowStore: WindowStore;
  project: Project | null;
  selection: ShellSelection | null;
  setError: (message: string | null) => void;
  distractionFree: boolean;
  activeCard: string | null;
  windowCard: MutableRefObject<string | null>;
  /** Shows a board once a generated one has been applied. */
  showBoard: (boardId: string) => void;
}

/** Resets the window's chat requests to the given ones and shows the chat, which takes the place of a card a timeline view was asked to show. */
export function openChatWith(store: WindowStore, requests: Partial<ChatRequests>): void {
  store.update((held) => ({ ...held, chatRequests: { ...NO_CHAT_REQUESTS, ...requests }, selection: { kind: 'chat' }, requestedCard: null }));
}

/**
 * An AI tool of the menus: a new conversation of the job's type, shown in the chat, which opens it
 * on the job's screen. A failure goes to the error banner over the chat.
 */
export async function startConversation(c: Pick<ActionContext, 'window' | 'native'>, title: string, type: string, request: 'analysisConversationId' | 'outlineConversationId'): Promise<void> {
  setWindow(c.window, 'error', null);
  try {
    const id = (await c.native.createConversation({ title, type }))?.id;
    if (!id) throw new Error('The conversation could not be created.');
    openChatWith(c.window, { [request]: id });
  } catch (failure) {
    setWindow(c.window, 'error', messageOf(failure));
    setWindow(c.window, 'selection', { kind: 'chat' });
  }
}

export function useShellAi({ backend, windowStore, project, selection, setError, distractionFree, activeCard, windowCard, showBoard }: ShellAiInput) {
  // The chat requests, held in the window's store: the chat view reports each one handled, which clears it.
  const chatRequests = useWindowValue(windowStore, (w) => w.chatRequests);
  const setChatRequests = useCallback((change: (held: ChatRequests) => ChatRequests) => setWindow(windowStore, 'chatRequests', change), [windowStore]);
  const onChatRequestHandled = useCallback((key: ChatRequestKey) => setChatRequests((held) => withHandled(held, key)), [setChatRequests]);
  // The AI panel's open state is the window's, under the panel's row.
  const aiOpen = useWindowValue(windowStore, (w) => panelOpen(w, 'ai') !== undefined);
  const setAiOpen = (open: boolean) => setPanel(windowStore, 'ai', open ? true : undefined);
  const [aiNotice, setAiNotice] = useState<AiNotice | null>(null);

  // AI chat runs: followed for the whole window; their notices; stopped before the page goes.
  useEffect(() => {
    const detach = aiChatRuns.attach(backend);
    const stopNotices = aiChatRuns.subscribeNotices((notice) => {
      setAiNotice(notice);
      setError(null);
    });
    // A run's changes become one step of the history when it ends: the window reads its state
    // again, so that Undo offers that step.
    const stopEnds = aiChatRuns.subscribeRunEnds((view) => {
      if (!view.run.runId) return;
      void workspaceStore.refresh(backend);
    });
    const stopClicks = backend.onOsNotificationClick((conversationId: string) => openAiConversationRef.current(conversationId));
    const unload = () => void aiChatRuns.stopAllChatRuns();
    window.addEventListener('beforeunload', unload);
    return () => {
      detach();
      stopNotices();
      stopEnds();
      stopClicks();
      window.removeEventListener('beforeunload', unload);
    };
  }, [backend]);
  useEffect(() => aiChatRuns.setProjectOpen(!!project), [project]);
  useEffect(() => aiChatRuns.setDistractionFree(distractionFree), [distractionFree]);

  const openAiConversation = (conversationId: string) => {
    openChatWith(windowStore, { initialConversationId: conversationId });
    setAiNotice(null);
  };
  const openAiConversationRef = useRef(openAiConversation);
  openAiConversationRef.current = openAiConversation;

  const onGenerateBoardApplied = (boardId: string) => {
    setChatRequests((held) => ({ ...held, generatedBoardConversationId: null, generatedBoardJob: null }));
    showBoard(boardId);
  };
  // Discussing a Timeline board opens the generation that made it, else the board's own conversation.
  const onDiscussTimeline = (boardId: string) => {
    setError(null);
    const board = project?.boards.find((b) => b.id === boardId) as { timeline?: { issuesReport?: unknown[] } } | undefined;
    timelineDiscussion(backend, boardId, board?.timeline?.issuesReport)
      .then((id) => openChatWith(windowStore, { initialConversationId: id }))
      .catch((failure: unknown) => setError(messageOf(failure)));
  };
  /** Leaving for the home page or the chat forgets the conversations it was asked to show. */
  const forgetShownConversations = () => setChatRequests((held) => ({ ...held, analysisConversationId: null, initialConversationId: null }));

  // The AI panel beside a board or a filter, and what it offers the assistant as context.
  const aiPanelAvailable = aiPanelOffered(project, selection, distractionFree);
  const aiContext = useMemo(
    () => aiPanelContext(project, selection, activeCard ?? windowCard.current),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [project, selection, activeCard],
  );
  useEffect(() => {
    if (aiOpen && !aiPanelAvailable) setAiOpen(false);
  }, [aiOpen, aiPanelAvailable]);

  return {
    chatRequests,
    onChatRequestHandled,
    openChatWith: (requests: Partial<ChatRequests>) => openChatWith(windowStore, requests),
    onGenerateBoardApplied,
    onDiscussTimeline,
    forgetShownConversations,
    aiPanelAvailable,
    aiContext,
    /** Opens or closes the panel where it can show; false where it cannot. */
    togglePanel: () => (aiPanelAvailable ? togglePanel(windowStore, 'ai') : false),
    notice: <AiNoticeToast notice={aiNotice} onOpen={openAiConversation} onDismiss={() => setAiNotice(null)} />,
  };
}
