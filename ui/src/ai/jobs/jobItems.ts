// Job items: the assistant messages in which a story job keeps its stages inside its own
// conversation. An item is a readable Markdown text, a blank line and a fenced block whose
// opening fence carries the item's tag and whose body is the payload as one line of JSON.
import type { MessageItem, StoredConversation } from '../../native/conversation';

export const JOB_ITEM_TAGS = {
  outlineProgress: 'norvi-generate-outline-progress',
  outlinePreview: 'norvi-generate-outline-preview',
  timelineProgress: 'norvi-generate-timeline-progress',
  timelinePreview: 'norvi-generate-timeline-preview',
  boardProgress: 'norvi-generate-board-progress',
  boardProposal: 'norvi-generate-board-proposal',
} as const;

export type JsonObject = Record<string, unknown>;

/** Checks a parsed payload; answers the item's record or null when the payload does not pass. */
export type JobPayloadCheck<T> = (payload: JsonObject) => T | null;

export interface JobItem<T> {
  markdown: string;
  payload: T;
}

export const isJsonObject = (value: unknown): value is JsonObject =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

/** The message content of an item: the Markdown without its trailing white space, then the block. */
export function writeJobItem(markdown: string, tag: string, payload: JsonObject): string {
  return `${markdown.trimEnd()}\n\n\`\`\`${tag}\n${JSON.stringify(payload)}\n\`\`\`\n`;
}

const escapeForPattern = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

const patterns = new Map<string, RegExp>();
function blockPattern(tag: string): RegExp {
  let pattern = patterns.get(tag);
  if (!pattern) {
    // The tag directly after the fence, in any letter case, then white space; the content runs
    // to the next fence.
    pattern = new RegExp('```' + escapeForPattern(tag) + '(?=\\s)([\\s\\S]*?)```', 'i');
    patterns.set(tag, pattern);
  }
  return pattern;
}

/** Reads a message content as an item of the tag; null when it is an ordinary message. */
export function readJobItem<T>(content: string, tag: string, check: JobPayloadCheck<T>): JobItem<T> | null {
  const match = blockPattern(tag).exec(content);
  if (!match) return null;
  let parsed: unknown;
  try {
    parsed = JSON.parse(match[1].trim());
  } catch {
    return null;
  }
  if (!isJsonObject(parsed)) return null;
  const payload = check(parsed);
  if (payload === null) return null;
  return { markdown: content.slice(0, match.index).trim(), payload };
}

const assistantMessages = (conversation: StoredConversation | null | undefined): MessageItem[] =>
  (conversation?.items ?? []).filter((item): item is MessageItem => item.kind === 'message' && item.role === 'assistant');

/** The last assistant message, in conversation order, that reads as an item of the tag. */
export function latestJobItem<T>(
  conversation: StoredConversation | null | undefined,
  tag: string,
  check: JobPayloadCheck<T>,
): (JobItem<T> & { messageId: string }) | null {
  const messages = assistantMessages(conversation);
  for (let i = messages.length - 1; i >= 0; i -= 1) {
    const item = readJobItem(messages[i].content, tag, check);
    if (item) return { ...item, messageId: messages[i].id };
  }
  return null;
}

// Small readers the payload checks share.
export const stringOf = (value: unknown): string | undefined => (typeof value === 'string' ? value : undefined);
export const nonEmptyString = (value: unknown): string | undefined =>
  typeof value === 'string' && value.trim() !== '' ? value : undefined;
export const oneOf = <T extends string>(value: unknown, allowed: readonly T[]): T | undefined =>
  typeof value === 'string' && (allowed as readonly string[]).includes(value) ? (value as T) : undefined;
/** A list of lines, each turned into text; undefined when the value is no list. */
export const linesOf = (value: unknown): string[] | undefined =>
  Array.isArray(value) ? value.map((line) => (typeof line === 'string' ? line : line === null || line === undefined ? '' : String(line))) : undefined;

export type ProgressStatus = 'running' | 'failed' | 'stopped';
export const PROGRESS_STATUSES: readonly ProgressStatus[] = ['running', 'failed', 'stopped'];
export type PreviewStatus = 'pending' | 'applied' | 'cancelled';
export const PREVIEW_STATUSES: readonly PreviewStatus[] = ['pending', 'applied', 'cancelled'];

/** The part of a progress item that every job kind shares; the request is the kind's own. */
export interface ProgressPayload<R> {
  status: ProgressStatus;
  lines: string[];
  error?: string;
  request?: R;
}

/** A progress payload check for a kind whose request is read by `readRequest` (null: no request). */
export function progressCheck<R>(readRequest: (value: unknown) => R | null): JobPayloadCheck<ProgressPayload<R>> {
  return (payload) => {
    const status = oneOf(payload.status, PROGRESS_STATUSES);
    const lines = linesOf(payload.lines);
    if (!status || !lines) return null;
    const read: ProgressPayload<R> = { status, lines };
    if (typeof payload.error === 'string') read.error = payload.error;
    const request = isJsonObject(payload.request) ? readRequest(payload.request) : null;
    if (request !== null) read.request = request;
    return read;
  };
}
