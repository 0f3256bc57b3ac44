// One line of Markdown as it reads once drawn: no heading, list or quote marks, no emphasis, link
// targets or tags; a table's row as its cells, its rule row as nothing. And where the caret goes
// for a line of a body once the body is drawn.
import { locateBodyLine } from './cardLinks';

export function plainMarkdownLine(line: string): string {
  if (/^\s*\|?[\s|:-]+\|[\s|:-]*$/.test(line)) return '';
  return line
    .replace(/^\s*\|(.*?)\|?\s*$/, (_row, cells: string) => cells.split('|').map((cell) => cell.trim()).filter(Boolean).join(' · '))
    .replace(/^\s*(#+|[-*+]|\d+[.)]|>)\s+/, '')
    .replace(/!?\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/<[^>]*>/g, '')
    .replace(/[*_`]+/g, '')
    .trim();
}

/**
 * Where the caret goes for a line of a Markdown body once the body is drawn: the words of that
 * line (the nearest line there is), counted among the same words on the lines before it. An
 * empty line is drawn as no line at all, so its place is the end of the last words above it
 * (`end`); null when no line up to it has words (the body's start).
 */
export function bodyLineWords(body: string, line: number): { query: string; occurrence: number; end: boolean } | null {
  const lines = body.split('\n').map(plainMarkdownLine);
  const { nearest } = locateBodyLine(body, line);
  let at = nearest - 1;
  while (at >= 0 && !lines[at]) at--;
  if (at < 0) return null;
  const query = lines[at].toLocaleLowerCase();
  const before = lines.slice(0, at).join('\n').toLocaleLowerCase();
  let occurrence = 0;
  for (let from = before.indexOf(query); from >= 0; from = before.indexOf(query, from + query.length)) occurrence++;
  return { query: lines[at], occurrence, end: at < nearest - 1 };
}
