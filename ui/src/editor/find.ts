// Find and replace within one card: occurrences compared without case, left to right and not
// overlapping, over the raw text or the rich document's text with its blocks joined by line feeds.
import type { Node as ProseNode } from '@tiptap/pm/model';
import { occurrences } from '../aids/projectFind';

export { occurrences };

export interface FindState {
  query: string;
  current: number;
}

export const noMatch = (query = ''): FindState => ({ query, current: -1 });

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

/** A run of the document's text: where it starts in the text and in the document. */
interface TextRun {
  offset: number;
  pos: number;
  length: number;
}

export interface DocumentText {
  text: string;
  runs: TextRun[];
}

/** The document's text (blocks joined by line feeds) with the document position of each run of it. */
export function documentText(doc: ProseNode): DocumentText {
  let text = '';
  const runs: TextRun[] = [];
  let firstBlock = true;
  const add = (value: string, pos: number) => {
    runs.push({ offset: text.length, pos, length: value.length });
    text += value;
  };
  doc.descendants((node, pos) => {
    if (node.isTextblock) {
      if (!firstBlock) add('\n', pos);
      firstBlock = false;
      return true;
    }
    if (node.isText) {
      add(node.text ?? '', pos);
      return false;
    }
    if (node.isLeaf && node.isInline) add('\n', pos);
    return true;
  });
  return { text, runs };
}

function positionAt(index: DocumentText, offset: number): number {
  let low = 0;
  let high = index.runs.length - 1;
  while (low < high) {
    const middle = (low + high + 1) >> 1;
    if (index.runs[middle].offset <= offset) low = middle;
    else high = middle - 1;
  }
  const run = index.runs[low];
  return run.pos + (offset - run.offset);
}

/** The document range of a match of the given length starting at a text offset. */
export function matchRange(index: DocumentText, start: number, length: number): { from: number; to: number } {
  return { from: positionAt(index, start), to: positionAt(index, start + length - 1) + 1 };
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
      const needle = query.toLowerCase();
      // Text before the last replacement, less the query's length, cannot hold a new occurrence.
      let from = 0;
      for (; count < REPLACE_ALL_LIMIT; count++) {
        const index = documentText(tr.doc);
        const first = index.text.toLowerCase().indexOf(needle, from);
        if (first < 0) break;
        const range = matchRange(index, first, query.length);
        tr.insertText(replacement, range.from, range.to);
        from = Math.max(0, first - query.length + 1);
      }
      if (count > 0) v.dispatch(tr);
      show(null);
      return count;
    },
  };
}
