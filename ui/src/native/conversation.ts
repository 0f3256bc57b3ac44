// The stored conversation as the user interface holds it, and the reader that turns whatever a
// conversation command answers (also an older file's form) into that shape.

import type {
  AiConversationItem as NativeConversationItem,
  ConversationSummary as NativeConversationSummary,
  StoredConversation as NativeStoredConversation,
  TimelineConversationContext as NativeTimelineConversationContext,
} from './generated/nativeCommands';

export interface TimelineConversationContext extends NativeTimelineConversationContext {
  kind: 'timeline';
}

/** A report of a Timeline board's chronology issues, attached to the message that tells of them. */
export interface ChronologyReportAttachment {
  kind: 'timelineIssueReport';
  boardId: string;
  issues: { message: string; cardIds: string[] }[];
}

export interface MessageItem extends Omit<Extract<NativeConversationItem, { kind: 'message' }>, 'attachments'> {
  role: 'user' | 'assistant' | string;
  attachments?: ChronologyReportAttachment[];
}

export type ToolCallStatus = 'running' | 'completed' | 'failed' | 'stopped' | string;

export interface ToolCallItem extends Extract<NativeConversationItem, { kind: 'toolCall' }> {
  status: ToolCallStatus;
}

export type AiConversationItem = MessageItem | ToolCallItem;

export interface StoredConversation extends Omit<NativeStoredConversation, 'schemaVersion' | 'context' | 'items'> {
  schemaVersion: 4;
  context?: TimelineConversationContext;
  items: AiConversationItem[];
}

export interface ConversationSummary extends Omit<NativeConversationSummary, 'context'> {
  context?: TimelineConversationContext;
}

export const EPOCH_TIMESTAMP = '1970-01-01T00:00:00.000Z';
export const NEW_CHAT_TITLE = 'New chat';

const KNOWN_TYPES = ['chat', 'timeline', 'analyze_story', 'generate_outline', 'generate_timeline', 'generate_board'];

/** The conversation type the user interface works with: any type it does not know counts as "chat". */
export const conversationKind = (type: string | undefined): string => (type && KNOWN_TYPES.includes(type) ? type : 'chat');

const TYPE_LABELS: Record<string, string> = {
  analyze_story: 'Analyze story',
  generate_outline: 'Generate outline',
  generate_timeline: 'Generate timeline',
  generate_board: 'Generate board',
  timeline: 'Timeline',
};

/** The label a conversation list shows beside a job or timeline conversation; none for a chat. */
export const conversationTypeLabel = (type: string | undefined): string | null => TYPE_LABELS[conversationKind(type)] ?? null;

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
const nonEmpty = (value: unknown): string | undefined => (typeof value === 'string' && value !== '' ? value : undefined);

/**
 * The chronology reports among a stored message's attachments: those of the kind "timelineIssueReport"
 * with a board id and a list of issues; of those, the issues with a text message, and of their
 * card ids the texts.
 */
export function readChronologyReports(attachments: unknown): ChronologyReportAttachment[] {
  if (!Array.isArray(attachments)) return [];
  return attachments.flatMap((value): ChronologyReportAttachment[] => {
    if (!isObject(value) || value.kind !== 'timelineIssueReport' || !nonEmpty(value.boardId) || !Array.isArray(value.issues)) return [];
    const issues = value.issues.flatMap((issue) =>
      isObject(issue) && typeof issue.message === 'string'
        ? [{ message: issue.message, cardIds: Array.isArray(issue.cardIds) ? issue.cardIds.filter((id): id is string => typeof id === 'string') : [] }]
        : [],
    );
    return [{ kind: 'timelineIssueReport', boardId: value.boardId as string, issues }];
  });
}

function readMessage(value: Record<string, unknown>): MessageItem | null {
  const id = text(value.id);
  const role = text(value.role);
  const content = text(value.content);
  if (id === undefined || role === undefined || content === undefined) return null;
  const item: MessageItem = { kind: 'message', id, role, content, createdAt: text(value.createdAt) ?? EPOCH_TIMESTAMP };
  const reports = readChronologyReports(value.attachments);
  if (reports.length > 0) item.attachments = reports;
  return item;
}

function readToolCall(value: Record<string, unknown>): ToolCallItem | null {
  const id = text(value.id);
  const toolName = text(value.toolName);
  if (id === undefined || toolName === undefined) return null;
  const item: ToolCallItem = {
    kind: 'toolCall',
    id,
    runId: text(value.runId) ?? '',
    toolName,
    displayName: text(value.displayName) ?? toolName,
    status: text(value.status) ?? 'stopped',
    arguments: value.arguments ?? null,
    startedAt: text(value.startedAt) ?? EPOCH_TIMESTAMP,
  };
  if (value.resultSummary !== undefined && value.resultSummary !== null) item.resultSummary = value.resultSummary;
  if (typeof value.errorSummary === 'string') item.errorSummary = value.errorSummary;
  if (typeof value.completedAt === 'string') item.completedAt = value.completedAt;
  if (typeof value.durationMs === 'number' && Number.isFinite(value.durationMs) && value.durationMs >= 0) item.durationMs = value.durationMs;
  return item;
}

function readItem(value: unknown): AiConversationItem | null {
  if (!isObject(value)) return null;
  if (value.kind === 'toolCall') return readToolCall(value);
  if (value.kind === 'message' || value.kind === undefined) return readMessage(value);
  return null;
}

/**
 * Any stored conversation JSON in the current form (schema version 4): the messages of an
 * older file become message items; a missing title is "New chat", a missing time the epoch;
 * items that cannot be read are left out rather than failing the whole conversation.
 */
export function normalizeStoredConversation(json: unknown): StoredConversation {
  const stored = isObject(json) ? json : {};
  const version = typeof stored.schemaVersion === 'number' ? stored.schemaVersion : 1;
  const source = version <= 1 ? stored.messages : stored.items;
  const items = (Array.isArray(source) ? source : []).map(readItem).filter((item): item is AiConversationItem => item !== null);
  const conversation: StoredConversation = {
    schemaVersion: 4,
    id: text(stored.id) ?? '',
    title: nonEmpty(stored.title) ?? NEW_CHAT_TITLE,
    type: nonEmpty(stored.type) ?? 'chat',
    updatedAt: nonEmpty(stored.updatedAt) ?? EPOCH_TIMESTAMP,
    items,
  };
  const context = stored.context;
  if (isObject(context) && context.kind === 'timeline' && typeof context.boardId === 'string' && context.boardId.trim() !== '') {
    conversation.context = { kind: 'timeline', boardId: context.boardId };
  }
  const summary = nonEmpty(stored.modelContextSummary);
  const through = nonEmpty(stored.modelContextSummaryThroughItemId);
  if (summary !== undefined) conversation.modelContextSummary = summary;
  if (through !== undefined) conversation.modelContextSummaryThroughItemId = through;
  return conversation;
}

/** The conversation list as answered, newest first as the store keeps it; unreadable entries left out. */
export function readConversationSummaries(json: unknown): ConversationSummary[] {
  if (!Array.isArray(json)) return [];
  return json.flatMap((entry) => {
    if (!isObject(entry) || typeof entry.id !== 'string') return [];
    const { id, title, type, updatedAt, context } = normalizeStoredConversation(entry);
    return [{ id, title, type, updatedAt, ...(context ? { context } : {}) }];
  });
}
