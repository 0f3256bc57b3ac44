// Find and replace within one card: occurrences compared without case, left to right and not
// overlapping, over the raw text or the rich document's text with its blocks joined by line feeds.
import type { Node as ProseNode } from '@tiptap/pm/model';

export interface FindState {
  query: string;
  current: number;
}

export const noMatch = (query = ''): FindState => ({ query, current: -1 });

/** The start offsets of the occurrences of the query in the text. */
export function occurrences(text: string, query: string): number[] {
  if (!query) return [];
  const haystack = text.toLowerCase();
  const needle = query.toLowerCase();
  const found: number[] = [];
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) found.push(at);
  return found;
}

/** The next (or previous) match: the first (or last) for a new query, else one step on, wrapping around. */
export function stepMatch(state: FindState, query: string, count: number, direction: 1 | -1): FindState {
  if (count === 0) return noMatch(query);
  if (query !== state.query || state.current < 0 || state.current >= count) {
    return { query, current: direction === 1 ? 0 : count - 1 };
  }
  return { query, current: (state.current + direction + count) % count };
}

/** Replaces every occurrence in a text at once; answers the new text and the count. */
export function replaceAllInText(text: string, query: string, replacement: string): { text: string; count: number } {
  const found = occurrences(text, query);
  let out = '';
  let last = 0;
  for (const at of found) {
    out += text.slice(last, at) + replacement;
    last = at + query.length;
  }
  return { text: out + text.slice(last), count: found.length };
}

/** The document's text (blocks joined by line feeds) with the document position of every character. */
export function documentText(doc: ProseNode): { text: string; positions: number[] } {
  let text = '';
  const positions: number[] = [];
  let firstBlock = true;
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      if (!firstBlock) {
        text += '\n';
        positions.push(pos);
      }
      firstBlock = false;
      return true;
    }
    if (node.isText) {
      const value = node.text ?? '';
      for (let i = 0; i < value.length; i++) positions.push(pos + i);
      text += value;
      return false;
    }
    if (node.isLeaf && node.isInline) {
      text += '\n';
      positions.push(pos);
    }
    return true;
  });
  return { text, positions };
}

/** The document range of a match of the given length starting at a text offset. */
export function matchRange(index: { positions: number[] }, start: number, length: number): { from: number; to: number } {
  const from = index.positions[start];
  const last = index.positions[start + length - 1];
  return { from, to: last + 1 };
}

/** Bound on repeated replacements in the rich document (a replacement may hold the searched text). */
export const REPLACE_ALL_LIMIT = 10000;

/** What the find bar works on: the raw text or the rich document. */
export interface FindTarget {
  text: () => string;
  select: (start: number, length: number) => void;
  replace: (start: number, length: number, replacement: string) => void;
  replaceAll: (query: string, replacement: string) => number;
}

/** The rich document as a find target; the current match is shown through `show`. */
export function documentFindTarget(
  view: () => { state: import('@tiptap/pm/state').EditorState; dispatch: (tr: import('@tiptap/pm/state').Transaction) => void } | null,
  show: (range: { from: number; to: number } | null) => void,
): FindTarget {
  return {
    text: () => {
      const v = view();
      return v ? documentText(v.state.doc).text : '';
    },
    select: (start, length) => {
      const v = view();
      if (!v) return;
      const range = matchRange(documentText(v.state.doc), start, length);
      show(range);
    },
    replace: (start, length, replacement) => {
      const v = view();
      if (!v) return;
      const range = matchRange(documentText(v.state.doc), start, length);
      v.dispatch(v.state.tr.insertText(replacement, range.from, range.to));
      show(null);
    },
    replaceAll: (query, replacement) => {
      const v = view();
      if (!v || !query) return 0;
      const tr = v.state.tr;
      let count = 0;
      for (; count < REPLACE_ALL_LIMIT; count++) {
        const index = documentText(tr.doc);
        const [first] = occurrences(index.text, query);
        if (first === undefined) break;
        const range = matchRange(index, first, query.length);
        tr.insertText(replacement, range.from, range.to);
      }
      if (count > 0) v.dispatch(tr);
      show(null);
      return count;
    },
  };
}
