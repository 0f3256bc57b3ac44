// Model replies that ought to be JSON: sending a request with one retry after an unreadable
// reply, and reading a reply that may be wrapped in prose or a fence, carry trailing commas,
// raw line breaks or stray quotes inside strings, miss commas or be cut off at the end.

import { messageOf } from '../native/errors';

export type ReplyReader<T> = (reply: string) => T;

const RETRY_HEADING = '## Retry after parse error';

/** The document sent again after the first reply could not be read. */
export function retryDocument(document: string, failure: string): string {
  return `${document}\n\n${RETRY_HEADING}\nThe previous JSON failed validation:\n${failure}\n\nFix the response. Respond with JSON only.`;
}

/**
 * Sends the document and reads the reply; a reply that cannot be read is asked for once more
 * with the reading failure appended. A failing request is never retried.
 */
export async function completeWithOneRetry<T>(
  send: (document: string) => Promise<string>,
  document: string,
  read: ReplyReader<T>,
  onRetry?: () => void | Promise<void>,
  alive?: () => boolean,
): Promise<T> {
  const check = () => {
    if (alive && !alive()) throw new Error('cancelled');
  };
  check();
  const first = await send(document);
  check();
  let failure: string;
  try {
    return read(first);
  } catch (error) {
    failure = messageOf(error);
  }
  if (onRetry) await onRetry();
  check();
  const second = await send(retryDocument(document, failure));
  check();
  return read(second);
}

// ---- Reading JSON ----

const FENCE = /```(?:json)?\s*([\s\S]*?)```/i;

/**
 * Visits the characters outside strings from `from` on (a backslash in a string escapes the next
 * character) until `visit` answers true; answers whether the text ended inside a string.
 */
function outsideStrings(text: string, from: number, visit: (ch: string, at: number) => boolean | void): boolean {
  let inString = false;
  for (let at = from; at < text.length; at += 1) {
    const ch = text[at];
    if (inString) {
      if (ch === '\\') at += 1;
      else if (ch === '"') inString = false;
    } else if (ch === '"') inString = true;
    else if (visit(ch, at)) return false;
  }
  return inString;
}

/** The value from the first opening bracket to its match (strings skipped), else the rest. */
function bracketedValue(text: string): string {
  const start = text.search(/[{[]/);
  if (start < 0) return text;
  const open = text[start];
  const close = open === '{' ? '}' : ']';
  let depth = 0;
  let end = -1;
  outsideStrings(text, start, (ch, at) => {
    if (ch === open) depth += 1;
    else if (ch === close && (depth -= 1) === 0) end = at;
    return end >= 0;
  });
  return end >= 0 ? text.slice(start, end + 1) : text.slice(start);
}

/** Walks the text, telling for each character whether it lies inside a string. */
function mapChars(text: string, visit: (ch: string, inString: boolean, at: number, out: string[]) => void): string {
  const out: string[] = [];
  let inString = false;
  for (let at = 0; at < text.length; at += 1) {
    const ch = text[at];
    if (inString && ch === '\\') {
      out.push(ch);
      if (at + 1 < text.length) out.push(text[++at]);
      continue;
    }
    visit(ch, inString, at, out);
    if (ch === '"') inString = !inString;
  }
  return out.join('');
}

/** Drops commas that stand right before a closing brace or bracket. */
export function withoutTrailingCommas(text: string): string {
  return mapChars(text, (ch, inString, at, out) => {
    if (!inString && ch === ',') {
      const next = text.slice(at + 1).match(/^\s*(\S)/);
      if (next && (next[1] === '}' || next[1] === ']')) return;
    }
    out.push(ch);
  });
}

/** Escapes raw control characters inside strings. */
export function withEscapedControls(text: string): string {
  return mapChars(text, (ch, inString, _at, out) => {
    const code = ch.charCodeAt(0);
    if (!inString || code >= 32) out.push(ch);
    else if (ch === '\n') out.push('\\n');
    else if (ch === '\r') out.push('\\r');
    else if (ch === '\t') out.push('\\t');
    else out.push(`\\u${code.toString(16).padStart(4, '0')}`);
  });
}

const nextSignificant = (text: string, from: number): string | undefined => text.slice(from).match(/^\s*(\S)/)?.[1];
const STARTS_VALUE = /^["{[\-0-9tfnTFN]$/;

/**
 * Escapes quotes inside strings that do not end them (an ending quote is followed by nothing,
 * a comma, a closing bracket, a colon or a quote) and adds missing commas between values.
 */
export function withRepairedQuotes(text: string): string {
  const out: string[] = [];
  let inString = false;
  let wantsComma = false;
  for (let at = 0; at < text.length; at += 1) {
    const ch = text[at];
    if (inString) {
      if (ch === '\\') {
        out.push(ch);
        if (at + 1 < text.length) out.push(text[++at]);
      } else if (ch === '"') {
        const next = nextSignificant(text, at + 1);
        if (next === undefined || ',}]:"'.includes(next)) {
          out.push(ch);
          inString = false;
          wantsComma = next === '"';
        } else out.push('\\"');
      } else out.push(ch);
      continue;
    }
    if (/\s/.test(ch)) {
      out.push(ch);
      continue;
    }
    if (wantsComma && STARTS_VALUE.test(ch)) out.push(',');
    wantsComma = ch === '}' || ch === ']';
    if (ch === '"') inString = true;
    out.push(ch);
  }
  return out.join('');
}

/** Closes an open string and every open brace and bracket, innermost first. */
function closeOpen(text: string): string {
  const stack: string[] = [];
  const inString = outsideStrings(text, 0, (ch) => {
    if (ch === '{') stack.push('}');
    else if (ch === '[') stack.push(']');
    else if ((ch === '}' || ch === ']') && stack[stack.length - 1] === ch) stack.pop();
  });
  return (inString ? `${text}"` : text) + stack.reverse().join('');
}

/** The last comma, opening brace or opening bracket outside strings, after the first character. */
function lastCutPoint(text: string): number {
  let found = -1;
  outsideStrings(text, 0, (ch, at) => {
    if (at > 0 && (ch === ',' || ch === '{' || ch === '[')) found = at;
  });
  return found;
}

const parses = (text: string) => {
  try {
    JSON.parse(text);
    return true;
  } catch {
    return false;
  }
};

/** Closes a reply that was cut off; when that does not parse, cuts back to the last separator first. */
export function withClosedEnd(text: string): string {
  const trimmed = text.replace(/\s+$/, '');
  const closed = closeOpen(trimmed);
  if (parses(closed)) return closed;
  const cut = lastCutPoint(trimmed);
  if (cut < 0) return closed;
  return closeOpen(trimmed[cut] === ',' ? trimmed.slice(0, cut) : trimmed.slice(0, cut + 1));
}

/** The texts tried in order when reading a reply as JSON. */
export function jsonCandidates(reply: string): string[] {
  const fenced = reply.match(FENCE);
  const text = bracketedValue((fenced ? fenced[1] : reply).trim());
  const c2 = withoutTrailingCommas(text);
  const c3 = withEscapedControls(text);
  const c4 = withRepairedQuotes(text);
  const c5 = withEscapedControls(withoutTrailingCommas(c4));
  const c6 = withClosedEnd(c5);
  return [...new Set([text, c2, c3, c4, c5, c6, withRepairedQuotes(c6), withoutTrailingCommas(c6), withEscapedControls(c6)])];
}

/** Reads a model's reply as a JSON value; throws with the last parser message when nothing parses. */
export function parseModelJson(reply: string): unknown {
  let last: string | null = null;
  for (const candidate of jsonCandidates(reply)) {
    try {
      return JSON.parse(candidate);
    } catch (error) {
      last = messageOf(error);
    }
  }
  throw new Error(last ?? 'Could not parse model JSON.');
}

// ---- Reading a board proposal ----

export interface ProposedCard {
  title: string;
  column: string;
  fieldValues: Record<string, string>;
  bodyMarkdown?: string;
  gaps: string[];
}

export interface ProposalRequestFields {
  targetBoardId: string;
  templateId: string;
  sourceBoardIds: string[];
  harvestExplicitTodos?: boolean;
}

export interface GeneratedBoardProposal extends ProposalRequestFields {
  cards: ProposedCard[];
  gapSummary: string[];
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const asText = (value: unknown): string => (value === undefined ? '' : String(value));
const either = (record: Record<string, unknown>, camel: string, snake: string) =>
  record[camel] === undefined || record[camel] === null ? record[snake] : record[camel];

/** One proposed card of a reply, or none when it is not an object or has no title. */
function readProposedCard(value: unknown): ProposedCard[] {
  if (!isObject(value)) return [];
  const title = asText(value.title ?? '').trim();
  if (!title) return [];
  const values = either(value, 'fieldValues', 'field_values');
  const fieldValues: Record<string, string> = {};
  if (isObject(values)) for (const [key, entry] of Object.entries(values)) fieldValues[key] = asText(entry);
  const body = asText(either(value, 'bodyMarkdown', 'body_markdown') ?? '').trim();
  return [
    {
      title,
      column: asText(value.column ?? '').trim(),
      fieldValues,
      ...(body ? { bodyMarkdown: body } : {}),
      gaps: Array.isArray(value.gaps) ? value.gaps.map(asText) : [],
    },
  ];
}

/** Reads a reply as a board proposal for the request's board, template and sources. */
export function parseProposalReply(reply: string, request: ProposalRequestFields): GeneratedBoardProposal {
  const value = parseModelJson(reply);
  if (value === null) throw new Error('The reply held no proposal.');
  const record = isObject(value) ? value : {};
  const cards = record.cards ?? [];
  if (!Array.isArray(cards)) throw new Error('The proposal\'s "cards" must be a list.');
  const gaps = either(record, 'gapSummary', 'gap_summary');
  return {
    targetBoardId: request.targetBoardId,
    templateId: request.templateId,
    sourceBoardIds: [...request.sourceBoardIds],
    ...(request.harvestExplicitTodos !== undefined ? { harvestExplicitTodos: request.harvestExplicitTodos } : {}),
    cards: cards.flatMap(readProposedCard),
    gapSummary: Array.isArray(gaps) ? gaps.map(asText).filter((line) => line !== '') : [],
  };
}
