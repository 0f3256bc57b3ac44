// Links of the "norvi" scheme that name a card (at a line of its body) or a board, and the
// small text rules the card editor shares with them.
import type { Project } from '../native/types';

export interface CardLink {
  cardId: string;
  line: number | null;
}

export type LinkClass = { kind: 'card'; cardId: string; line: number | null } | { kind: 'board'; boardId: string } | 'plain' | null;

/**
 * The id and the query of a "norvi://card/…" or "norvi://board/…" link. Read by hand: the web
 * engine of the desktop window gives addresses of schemes it does not know no host and puts
 * "//card/…" into the path, so its URL reader would find no link at all.
 */
function parseSchemeLink(text: string, host: 'card' | 'board'): { id: string; query: URLSearchParams } | null {
  const trimmed = text.trim();
  const prefix = `norvi://${host}/`;
  if (!trimmed.startsWith(prefix)) return null;
  const rest = trimmed.slice(prefix.length);
  const end = rest.search(/[?#]/);
  const path = end < 0 ? rest : rest.slice(0, end);
  const query = end >= 0 && rest[end] === '?' ? rest.slice(end + 1).split('#')[0] : '';
  if (/[\s\\]/.test(path)) return null;
  let id: string;
  try {
    id = decodeURIComponent(path);
  } catch {
    return null;
  }
  return id ? { id, query: new URLSearchParams(query) } : null;
}

export function parseCardLink(text: string): CardLink | null {
  const parsed = parseSchemeLink(text, 'card');
  if (!parsed) return null;
  const line = parsed.query.get('line');
  if (line === null) return { cardId: parsed.id, line: null };
  const number = Number(line);
  if (line.trim() === '' || !Number.isFinite(number) || number < 1) return null;
  return { cardId: parsed.id, line: Math.floor(number) };
}

export function parseBoardLink(text: string): { boardId: string } | null {
  const parsed = parseSchemeLink(text, 'board');
  return parsed ? { boardId: parsed.id } : null;
}

export function classifyLink(href: string, project: Project | null | undefined): LinkClass {
  const board = parseBoardLink(href);
  if (board) return { kind: 'board', boardId: board.boardId };
  const card = parseCardLink(href);
  if (!card) return null;
  const link = { kind: 'card' as const, cardId: card.cardId, line: card.line };
  if (!project) return link;
  if (project.cards.some((c) => c.id === card.cardId)) return link;
  if (project.boards.some((b) => b.id === card.cardId)) return { kind: 'board', boardId: card.cardId };
  if (project.boards.some((b) => (b.columns ?? []).some((column) => column.id === card.cardId))) return 'plain';
  return link;
}

export interface LineLocation {
  lineCount: number;
  nearest: number;
  stale: boolean;
  offset: number;
}

export function locateBodyLine(body: string, line: number): LineLocation {
  const lines = body.split('\n');
  const lineCount = Math.max(1, lines.length);
  const requested = Math.floor(line);
  const stale = !Number.isFinite(requested) || requested < 1 || requested > lineCount;
  const nearest = Number.isFinite(requested) ? Math.min(lineCount, Math.max(1, requested)) : 1;
  const offset = lines.slice(0, nearest - 1).reduce((sum, text) => sum + text.length + 1, 0);
  return { lineCount, nearest, stale, offset };
}

/** A line of a card's body that a link asked to be shown. */
export interface BodyLineRequest {
  card: string;
  line: number;
}

/** The line found for a request: the nearest line there is; stale when the body has no such line. */
export interface BodyLineFocus extends BodyLineRequest {
  stale: boolean;
}

/** The line a link names, found in the card's body: none without a line number or with one below 1. */
export function bodyLineFocusOf(cardId: string, body: string, line: number | null): BodyLineFocus | null {
  if (line === null || !(line >= 1)) return null;
  const found = locateBodyLine(body, line);
  return { card: cardId, line: found.nearest, stale: found.stale };
}

export const isUntitledTitle = (title: string | null | undefined) => {
  const trimmed = (title ?? '').trim();
  return trimmed === '' || trimmed.toLowerCase() === 'untitled';
};

export function titleFromBody(markdown: string, wordCount = 6, lengthLimit = 48): string {
  const cleaned = markdown
    .replace(/\r\n/g, '\n')
    .replace(/```[\s\S]*?```/g, ' ')
    .replace(/`[^`\n]*`/g, ' ')
    .replace(/!\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/^#{1,6}\s+/gm, '')
    .replace(/[*_~>]+/g, ' ')
    .replace(/\s+/g, ' ')
    .trim();
  if (!cleaned) return '';
  const words = cleaned.split(' ').filter(Boolean).slice(0, wordCount).join(' ');
  if (words.length <= lengthLimit) return words;
  const cut = words.slice(0, lengthLimit).replace(/\s+\S*$/, '').trimEnd();
  return cut || cleaned.slice(0, lengthLimit).trimEnd();
}

export const sameTextIgnoringLineEndings = (a: string, b: string) =>
  a === b || a.replace(/\r\n/g, '\n') === b.replace(/\r\n/g, '\n');
