// Job items: assistant messages of a job's conversation whose text ends in a fenced block,
// tagged with the item's kind, holding the item's payload as one line of compact JSON.
import type { StoredConversation } from './conversation';

export interface JobItem {
  markdown: string;
  payload: Record<string, unknown>;
}

const escapeTag = (tag: string) => tag.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The message text of an item: its Markdown, a blank line and the tagged block. */
export function jobItemContent(markdown: string, tag: string, payload: unknown): string {
  return `${markdown.replace(/\s+$/, '')}\n\n\`\`\`${tag}\n${JSON.stringify(payload)}\n\`\`\`\n`;
}

/** The message read as an item of the tag, or null when it is an ordinary message. */
export function readJobItem(content: string, tag: string): JobItem | null {
  const match = new RegExp('```' + escapeTag(tag) + '[ \\t]*\\r?\\n?([\\s\\S]*?)```', 'i').exec(content);
  if (!match) return null;
  try {
    const payload = JSON.parse(match[1].trim());
    if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return null;
    return { markdown: content.slice(0, match.index).trim(), payload };
  } catch {
    return null;
  }
}

/** The assistant message texts of a conversation, in order. */
export const assistantTexts = (conversation: StoredConversation | null | undefined): string[] =>
  (conversation?.items ?? []).flatMap((item) => (item.kind === 'message' && item.role === 'assistant' ? [item.content] : []));

/** The last text that the reader accepts, reading from the newest backwards. */
export function latestItem<T>(texts: readonly string[], read: (text: string) => T | null): T | null {
  for (let at = texts.length - 1; at >= 0; at -= 1) {
    const item = read(texts[at]);
    if (item) return item;
  }
  return null;
}
