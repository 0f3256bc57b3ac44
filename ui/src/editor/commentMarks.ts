// Comment marks in the rich editor. Anchors count offsets in the card's Markdown body; the marks
// are found in the editor's plain text (its text blocks joined by one line feed), mapped to
// document positions, and carried along by later edits until the comments change again.
import { Extension } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { PluginKey } from '@tiptap/pm/state';
import { Decoration, type DecorationSet } from '@tiptap/pm/view';
import { metaDecorationsPlugin } from './metaDecorations';
import { type InlineComment, placeAnchor, reanchor } from './comments';

interface Segment {
  offset: number;
  pos: number;
  length: number;
}

export interface PlainTextIndex {
  text: string;
  /** The document position of a plain-text offset (a block separator counts as the next block's start). */
  posAt: (offset: number) => number;
  /** The plain-text offset of a document position. */
  offsetAt: (pos: number) => number;
}

/** The plain text of a document as `textBetween(0, size, "\n", "\n")` gives it, with its position map. */
export function plainTextIndex(doc: PmNode): PlainTextIndex {
  const segments: Segment[] = [];
  let text = '';
  let first = true;
  doc.descendants((node, pos) => {
    const leaf = node.isLeaf && !node.isText ? (node.type.name === 'hardBreak' ? '\n' : '') : '';
    if ((node.isBlock && node.isLeaf && leaf) || node.isTextblock) {
      if (first) first = false;
      else text += '\n';
    }
    const piece = node.isText ? (node.text ?? '') : leaf;
    if (piece) {
      segments.push({ offset: text.length, pos, length: piece.length });
      text += piece;
    }
    return true;
  });
  const posAt = (offset: number) => {
    for (const segment of segments) {
      if (offset <= segment.offset + segment.length && offset >= segment.offset) return segment.pos + (offset - segment.offset);
      if (offset < segment.offset) return segment.pos;
    }
    const last = segments[segments.length - 1];
    return last ? last.pos + last.length : 0;
  };
  const offsetAt = (pos: number) => {
    let best = 0;
    for (const segment of segments) {
      if (pos < segment.pos) break;
      best = segment.offset + Math.min(pos - segment.pos, segment.length);
    }
    return best;
  };
  return { text, posAt, offsetAt };
}

export interface MarkRange {
  id: string;
  from: number;
  to: number;
}

/**
 * The document ranges of the comments to mark: each anchor is placed from the Markdown body into the
 * plain text, then found there; resolved comments only with `showResolved`.
 */
export function commentMarkRanges(doc: PmNode, body: string, comments: InlineComment[], showResolved: boolean): MarkRange[] {
  const index = plainTextIndex(doc);
  const ranges: MarkRange[] = [];
  for (const comment of comments) {
    if (comment.resolved && !showResolved) continue;
    const { excerpt, start } = comment.anchor;
    const placed = placeAnchor(body, index.text, excerpt, start);
    const found = reanchor(index.text, { excerpt, start: placed ?? start, end: (placed ?? start) + excerpt.length });
    if (!found || found.end === found.start) continue;
    ranges.push({ id: comment.id, from: index.posAt(found.start), to: index.posAt(found.end) });
  }
  return ranges;
}

/**
 * An editor extension that draws inline decorations over ranges: a transaction with its key set
 * to a list of ranges replaces them; edits carry them along until then.
 */
export function rangeDecorations<R extends { from: number; to: number }>(
  name: string,
  key: PluginKey<DecorationSet>,
  attributes: (range: R) => Record<string, string>,
) {
  return Extension.create({
    name,
    addProseMirrorPlugins() {
      return [metaDecorationsPlugin<R>(key, (range) => Decoration.inline(range.from, range.to, attributes(range)))];
    },
  });
}

export const commentMarksKey = new PluginKey<DecorationSet>('commentMarks');

/** The marks drawn over the commented text. */
export const CommentMarks = rangeDecorations<MarkRange>('commentMarks', commentMarksKey, (range) => ({
  class: 'inline-comment-mark',
  'data-comment-id': range.id,
}));
