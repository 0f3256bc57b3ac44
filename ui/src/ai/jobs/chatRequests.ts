// What the window's shell hands the chat view: the conversation a launcher created or picked,
// and the job a dialog asked for. The chat view reports each one handled once it has taken it.

/** An outline job asked for by a launcher: fill `targetBoardId` (an empty Outline board) when given. */
export interface OutlineJobRequest {
  conversationId: string;
  sourceBoardId: string;
  style: string;
  targetBoardId?: string;
}

/** A timeline job asked for by the New Timeline dialog. */
export interface TimelineJobRequest {
  conversationId: string;
  sourceBoardId: string;
}

/** A board generation asked for by the New Board dialog; the generation screen reads the rest. */
export interface GeneratedBoardJobRequest {
  conversationId: string;
  [key: string]: unknown;
}

export interface ChatRequests {
  analysisConversationId: string | null;
  outlineConversationId: string | null;
  generatedBoardConversationId: string | null;
  timelineConversationId: string | null;
  generatedBoardJob: GeneratedBoardJobRequest | null;
  outlineJob: OutlineJobRequest | null;
  timelineJob: TimelineJobRequest | null;
  initialConversationId: string | null;
}

export type ChatRequestKey = keyof ChatRequests;

export const NO_CHAT_REQUESTS: ChatRequests = {
  analysisConversationId: null,
  outlineConversationId: null,
  generatedBoardConversationId: null,
  timelineConversationId: null,
  generatedBoardJob: null,
  outlineJob: null,
  timelineJob: null,
  initialConversationId: null,
};

const CONVERSATION_KEYS = [
  'analysisConversationId',
  'outlineConversationId',
  'generatedBoardConversationId',
  'timelineConversationId',
  'initialConversationId',
] as const satisfies readonly ChatRequestKey[];

/** The conversation the chat view is asked to show, and the request that asks for it. */
export function requestedConversation(requests: ChatRequests): { key: ChatRequestKey; id: string } | null {
  for (const key of CONVERSATION_KEYS) {
    const id = requests[key];
    if (id) return { key, id };
  }
  return null;
}

/** Requests after one of them was handled. */
export const withHandled = (requests: ChatRequests, key: ChatRequestKey): ChatRequests =>
  requests[key] === null ? requests : { ...requests, [key]: null };
