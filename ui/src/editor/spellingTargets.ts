// Where the spelling aids meet the editor's text: the word a context menu acts on, the issues
// shown over it, and the place in the editor's text of an issue found in the Markdown body.
import type { Issue } from '../spelling/checks';

const WORD_CHARACTER = /[A-Za-z0-9_']/;
const WHOLE_WORD = /^[A-Za-z0-9_']+$/;

export interface WordTarget {
  word: string;
  start: number;
  end: number;
}

/**
 * The word of a body's context menu: the selected text without its surrounding white space when
 * it is one word, else the word around the selection's start (within its line); none otherwise.
 */
export function bodyWordTarget(text: string, from: number, to: number): WordTarget | null {
  const selected = text.slice(from, to);
  const trimmed = selected.trim();
  if (to > from && WHOLE_WORD.test(trimmed)) {
    const start = from + selected.indexOf(trimmed);
    return { word: trimmed, start, end: start + trimmed.length };
  }
  let start = from;
  let end = from;
  while (start > 0 && WORD_CHARACTER.test(text[start - 1])) start--;
  while (end < text.length && WORD_CHARACTER.test(text[end])) end++;
  return end > start ? { word: text.slice(start, end), start, end } : null;
}

/** The word of the title's context menu: the run ending at a caret, else a selection that is one word. */
export function titleWordTarget(title: string, from: number, to: number): WordTarget | null {
  if (from === to) {
    let start = from;
    while (start > 0 && WORD_CHARACTER.test(title[start - 1])) start--;
    return start < from ? { word: title.slice(start, from), start, end: from } : null;
  }
  const selected = title.slice(from, to);
  const trimmed = selected.trim();
  if (!WHOLE_WORD.test(trimmed)) return null;
  const start = from + selected.indexOf(trimmed);
  return { word: trimmed, start, end: start + trimmed.length };
}

/** The shown issues that overlap a target range. */
export const issuesOver = (issues: readonly Issue[], start: number, end: number) =>
  issues.filter((issue) => issue.start < Math.max(end, start + 1) && issue.start + issue.length > start);

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/**
 * The place in the editor's text of an issue found in the Markdown body: the same occurrence
 * (counted from the start) of the issue's text; the first one when there are fewer.
 */
export function plainTextPlace(markdown: string, plain: string, issue: Pick<Issue, 'start' | 'length' | 'word'>): { start: number; length: number } | null {
  if (!issue.word) return null;
  const pattern = new RegExp(/^\w/.test(issue.word) ? `(?<![\\w'])${escape(issue.word)}(?![\\w'])` : escape(issue.word), 'g');
  const before = [...markdown.matchAll(pattern)].filter((match) => (match.index ?? 0) < issue.start).length;
  const places = [...plain.matchAll(pattern)];
  const place = places[before] ?? places[0];
  return place ? { start: place.index ?? 0, length: issue.word.length } : null;
}
