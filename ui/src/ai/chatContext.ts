// The context sent with every chat message: the earlier turns in the form the provider request
// builders read, a rolling summary of turns that no longer fit the model's window, and where
// the author is. Sizes are estimated from character counts (UTF-16 code units, 4 per token).
import type { AiConversationItem, StoredConversation } from '../native/conversation';

export type ModelMessage =
  | { role: 'user' | 'assistant' | string; content: string }
  | { role: 'assistant'; content: null; toolCalls: { id: string; name: string; arguments: string }[] }
  | { role: 'tool'; toolCallId: string; name: string; content: string };

const CHARS_PER_TOKEN = 4;
const DEFAULT_WINDOW = 32000;
const THRESHOLD = 0.7;
const BUDGET_SHARE = 0.55;
const ALLOWANCE = 12000;
const MIN_BUDGET = 2000;
const MAX_TEXT = 6000;
const TRUNCATED = '… [truncated for model context]';
const MAX_SUMMARY = 8000;
const MAX_TRANSCRIPT = 70400;

export const CHAT_SUMMARY_INSTRUCTION =
  'Summarize this Norvi writing-app conversation for later AI context. Keep outcome facts, board/card names, decisions, gaps, tool actions, and open questions. Omit verbatim manuscript dumps and long applied-card listings. Plain prose, under 1500 words.';

const MODEL_CONTEXT_WINDOWS: Record<string, number> = {
  'gpt-4o': 128000,
  'gpt-4o-mini': 128000,
  'gpt-4.1': 1047576,
  'gpt-4.1-mini': 1047576,
  'gpt-4.1-nano': 1047576,
  'gpt-5': 400000,
  'gpt-5-mini': 400000,
  o3: 200000,
  'o3-mini': 200000,
  'o4-mini': 200000,
  'claude-opus-4': 200000,
  'claude-sonnet-4': 200000,
  'claude-haiku-4': 200000,
  'claude-3-5-sonnet': 200000,
  'claude-3-5-haiku': 200000,
  'claude-3-opus': 200000,
  'gemini-2.5-pro': 1048576,
  'gemini-2.5-flash': 1048576,
  'gemini-2.0-flash': 1048576,
  'gemini-1.5-pro': 1048576,
  'gemini-1.5-flash': 1048576,
  'llama3.1': 128000,
  'llama3.2': 128000,
  'qwen2.5': 32768,
  mistral: 32768,
};

export function contextWindowTokens(model: string | null | undefined): number {
  const id = (model ?? '').trim().toLowerCase();
  if (!id) return DEFAULT_WINDOW;
  if (id in MODEL_CONTEXT_WINDOWS) return MODEL_CONTEXT_WINDOWS[id];
  let best: string | null = null;
  for (const key of Object.keys(MODEL_CONTEXT_WINDOWS)) if (id.startsWith(key) && (!best || key.length > best.length)) best = key;
  return best ? MODEL_CONTEXT_WINDOWS[best] : DEFAULT_WINDOW;
}

const overThreshold = (chars: number, model: string | undefined) =>
  Math.ceil(chars / CHARS_PER_TOKEN) / contextWindowTokens(model) >= THRESHOLD;
const historyBudget = (model: string | undefined) => Math.floor(contextWindowTokens(model) * BUDGET_SHARE * CHARS_PER_TOKEN);

export const truncateForModel = (text: string): string => (text.length <= MAX_TEXT ? text : text.slice(0, MAX_TEXT) + TRUNCATED);

function jsonText(value: unknown): string {
  try {
    return JSON.stringify(value) ?? '{}';
  } catch {
    return '{}';
  }
}

const finishedCall = (item: AiConversationItem) => item.kind === 'toolCall' && (item.status === 'completed' || item.status === 'failed');

function itemMessages(item: AiConversationItem): ModelMessage[] {
  if (item.kind === 'message') {
    const content = truncateForModel(item.content);
    return content.trim() === '' ? [] : [{ role: item.role, content }];
  }
  if (!finishedCall(item)) return [];
  const args = typeof item.arguments === 'string' ? item.arguments : item.arguments == null ? '{}' : jsonText(item.arguments);
  let result: string;
  if (item.status === 'failed') result = (item.errorSummary ?? '').trim() || 'Tool failed.';
  else if (typeof item.resultSummary === 'string') result = item.resultSummary;
  else if (item.resultSummary == null) result = '{}';
  else result = jsonText(item.resultSummary);
  return [
    { role: 'assistant', content: null, toolCalls: [{ id: item.id, name: item.toolName, arguments: args }] },
    { role: 'tool', toolCallId: item.id, name: item.toolName, content: truncateForModel(result) },
  ];
}

export const toModelMessages = (items: readonly AiConversationItem[]): ModelMessage[] => items.flatMap(itemMessages);

export function modelMessageSize(message: ModelMessage): number {
  if (message.role === 'tool' && 'toolCallId' in message) return message.content.length + message.toolCallId.length + message.name.length;
  if ('toolCalls' in message) return message.toolCalls.reduce((n, c) => n + c.id.length + c.name.length + c.arguments.length, 0);
  return (message.content ?? '').length;
}

const sizeOf = (messages: readonly ModelMessage[]) => messages.reduce((n, m) => n + modelMessageSize(m), 0);

export function historyDigest(messages: readonly ModelMessage[]): string {
  const lines = messages.map((m) => {
    if (m.role === 'tool' && 'toolCallId' in m) return `tool:${m.name || 'tool'} ${m.content.slice(0, 120)}`;
    if ('toolCalls' in m) return `assistant tools: ${m.toolCalls.map((c) => c.name).join(', ')}`;
    return `${m.role}: ${(m.content ?? '').slice(0, 240)}`;
  });
  return lines.join('\n').slice(0, MAX_SUMMARY);
}

export function summaryTranscript(messages: readonly ModelMessage[]): string {
  const blocks = messages.map((m) => {
    if (m.role === 'tool' && 'toolCallId' in m) return `tool ${m.name ?? ''} (${m.toolCallId}):\n${m.content}`;
    if ('toolCalls' in m) return `assistant tool_calls:\n${m.toolCalls.map((c) => `${c.name} ${c.arguments}`).join('\n')}`;
    return `${m.role}:\n${m.content}`;
  });
  return blocks.join('\n\n').slice(0, MAX_TRANSCRIPT);
}

export interface HistoryPlan {
  history: ModelMessage[];
  rollingSummary?: string;
  compacted: boolean;
}

const cutSummary = (summary: string | undefined) => (summary ? summary.slice(0, MAX_SUMMARY) : undefined);
const withSummary = (plan: Omit<HistoryPlan, 'rollingSummary'>, summary: string | undefined): HistoryPlan =>
  summary !== undefined ? { ...plan, rollingSummary: summary } : plan;

export function compactModelHistory(messages: readonly ModelMessage[], options: { model?: string; existingSummary?: string }): HistoryPlan {
  const r = options.existingSummary?.length ?? 0;
  if (!overThreshold(sizeOf(messages) + r + ALLOWANCE, options.model)) {
    return withSummary({ history: [...messages], compacted: false }, cutSummary(options.existingSummary));
  }
  const budget = Math.max(MIN_BUDGET, historyBudget(options.model) - r - ALLOWANCE);
  let start = messages.length;
  let kept = 0;
  while (start > 0) {
    const size = modelMessageSize(messages[start - 1]);
    if (start < messages.length && kept + size > budget) break;
    kept += size;
    start -= 1;
  }
  while (start < messages.length && messages[start].role === 'tool') start += 1;
  const head = messages.slice(0, start);
  const history = messages.slice(start);
  if (head.length === 0) return withSummary({ history, compacted: true }, cutSummary(options.existingSummary));
  return { history, compacted: true, rollingSummary: historyDigest(head) };
}

/** The message item that the summary of the dropped messages reaches through, if any. */
export function summaryCoveredThrough(items: readonly AiConversationItem[], kept: readonly ModelMessage[]): string | undefined {
  const t = toModelMessages(items).length - kept.length;
  if (t === 0) return undefined;
  let counter = 0;
  let last: string | undefined;
  for (const item of items) {
    if (item.kind === 'message') {
      if (truncateForModel(item.content).trim() === '') continue;
      counter += 1;
      last = item.id;
    } else if (finishedCall(item)) counter += 2;
    else continue;
    if (counter >= t) return last;
  }
  return last;
}

export interface ModelHistoryPlan extends HistoryPlan {
  cacheUpdate?: { modelContextSummary: string; modelContextSummaryThroughItemId: string };
}

export function planModelHistory(
  items: readonly AiConversationItem[],
  options: { model?: string; existingSummary?: string; throughItemId?: string },
): ModelHistoryPlan {
  const coveredAt = options.throughItemId ? items.findIndex((i) => i.kind === 'message' && i.id === options.throughItemId) : -1;
  const cacheValid = coveredAt >= 0;
  const summary = options.existingSummary;
  const candidates = summary && cacheValid ? items.slice(coveredAt + 1) : items;
  if (summary && cacheValid) {
    const messages = toModelMessages(candidates);
    if (!overThreshold(sizeOf(messages) + summary.length + ALLOWANCE, options.model)) {
      return { history: messages, rollingSummary: cutSummary(summary), compacted: false };
    }
  }
  const plan = compactModelHistory(toModelMessages(candidates), { model: options.model, existingSummary: summary });
  if (!plan.compacted) return plan;
  const through = summaryCoveredThrough(candidates, plan.history);
  if (through === undefined) return plan;
  return { ...plan, cacheUpdate: { modelContextSummary: plan.rollingSummary ?? '', modelContextSummaryThroughItemId: through } };
}

export type ChatContext = Record<string, unknown>;

export interface BuiltChatContext {
  context: ChatContext;
  didCompact: boolean;
  cacheUpdate?: ModelHistoryPlan['cacheUpdate'];
}

export async function buildChatContext(
  conversation: Pick<StoredConversation, 'id' | 'items' | 'modelContextSummary' | 'modelContextSummaryThroughItemId'>,
  options: { base: ChatContext; model?: string; summarize: (transcript: string) => Promise<string> },
): Promise<BuiltChatContext> {
  const lastMessage = conversation.items.map((i) => i.kind).lastIndexOf('message');
  const considered = lastMessage < 0 ? [] : conversation.items.slice(0, lastMessage);
  const plan = planModelHistory(considered, {
    model: options.model,
    existingSummary: conversation.modelContextSummary,
    throughItemId: conversation.modelContextSummaryThroughItemId,
  });
  const { base } = options;
  const head: ChatContext = {
    ...base,
    surface: typeof base.surface === 'string' ? base.surface : 'chat',
    conversationId: typeof base.conversationId === 'string' ? base.conversationId : conversation.id,
  };
  if (!plan.compacted || !plan.cacheUpdate) {
    const context: ChatContext = { ...head };
    if (plan.rollingSummary !== undefined) context.rollingSummary = plan.rollingSummary;
    context.conversationHistory = plan.history;
    if (plan.compacted) context.didCompact = true;
    return { context, didCompact: plan.compacted };
  }
  const all = toModelMessages(considered);
  const dropped = all.slice(0, all.length - plan.history.length);
  let summary = plan.rollingSummary ?? '';
  if (dropped.length > 0) {
    try {
      const answer = await options.summarize(summaryTranscript(dropped));
      if (answer.trim() !== '') summary = answer.slice(0, MAX_SUMMARY);
    } catch {
      summary = historyDigest(dropped);
    }
  }
  return {
    context: { ...head, rollingSummary: summary, conversationHistory: plan.history, didCompact: true },
    didCompact: true,
    cacheUpdate: { modelContextSummary: summary, modelContextSummaryThroughItemId: plan.cacheUpdate.modelContextSummaryThroughItemId },
  };
}
