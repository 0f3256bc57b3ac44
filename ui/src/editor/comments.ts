// Inline comments on the client: their records, how an anchor is found again in a text, the
// typed comment construct ("[todo: …]"), and the order in which the References panel lists them.
// Offsets are UTF-16 code units, as JavaScript strings count them.

import { COMMENT_TAG_PATTERN, COMMENT_TAGS, type CommentTag } from '../kit/commentTags';
import type { CommentAnchor, CommentsMeta, InlineComment } from '../native/generated/nativeCommands';

export type { CommentAnchor, CommentsMeta, InlineComment, CommentTag };
export { COMMENT_TAGS };

export const tagLabel = (tag: CommentTag) => COMMENT_TAGS.find((entry) => entry.tag === tag)?.label ?? tag;

/** The tag a new comment gets: the last one used, else note. */
export const defaultTag = (meta: CommentsMeta | null | undefined): CommentTag => meta?.lastTag ?? 'note';

/** Where `excerpt` begins in `text`, overlapping occurrences included. */
export function occurrences(text: string, excerpt: string): number[] {
  const found: number[] = [];
  if (excerpt === '') return found;
  for (let at = text.indexOf(excerpt); at >= 0; at = text.indexOf(excerpt, at + 1)) found.push(at);
  return found;
}

/** The offset nearest `to`; of two equally near the earlier. */
function nearest(offsets: number[], to: number): number {
  let best = offsets[0];
  for (const offset of offsets) if (Math.abs(offset - to) < Math.abs(best - to)) best = offset;
  return best;
}

/**
 * Where an excerpt that began at `oldStart` of `oldText` stands in `newText`: the only occurrence,
 * the same offset when it still holds the excerpt, else the occurrence with the same ordinal as the
 * old one, else the nearest. Null when the new text lacks it.
 */
export function placeAnchor(oldText: string, newText: string, excerpt: string, oldStart: number): number | null {
  const found = occurrences(newText, excerpt);
  if (found.length === 0) return null;
  if (found.length === 1) return found[0];
  if (newText.startsWith(excerpt, oldStart)) return oldStart;
  const before = occurrences(oldText, excerpt);
  if (before.length === 0) return nearest(found, oldStart);
  const ordinal = before.indexOf(nearest(before, oldStart));
  return ordinal < found.length ? found[ordinal] : nearest(found, oldStart);
}

/** The anchor's range in `text`: where it stands, else the occurrence nearest its old start; null when gone. */
export function reanchor(text: string, anchor: CommentAnchor): { start: number; end: number } | null {
  if (anchor.excerpt === '') return null;
  if (anchor.end >= anchor.start && text.slice(anchor.start, anchor.end) === anchor.excerpt) {
    return { start: anchor.start, end: anchor.end };
  }
  const found = occurrences(text, anchor.excerpt);
  if (found.length === 0) return null;
  const start = nearest(found, anchor.start);
  return { start, end: start + anchor.excerpt.length };
}

/** The comments the panel lists, by their anchor's start and then their creation. */
export function sortComments(comments: InlineComment[]): InlineComment[] {
  return [...comments].sort(
    (a, b) => a.anchor.start - b.anchor.start || (a.createdAt < b.createdAt ? -1 : a.createdAt > b.createdAt ? 1 : 0),
  );
}

/** A comment whose excerpt is no longer in its card's body. */
export const isOrphaned = (comment: InlineComment, body: string | undefined) => body !== undefined && reanchor(body, comment.anchor) === null;

/** The comments to list: all with `showResolved`, else those neither resolved nor orphaned. */
export function listedComments(comments: InlineComment[], bodyOf: (cardId: string) => string | undefined, showResolved: boolean) {
  const sorted = sortComments(comments);
  return showResolved ? sorted : sorted.filter((comment) => !comment.resolved && !isOrphaned(comment, bodyOf(comment.cardId)));
}

/** The next (or previous) comment of a list, wrapping; with none selected the first (or last). */
export function stepComment(list: InlineComment[], selected: string | null, step: 1 | -1): InlineComment | null {
  if (list.length === 0) return null;
  const at = list.findIndex((comment) => comment.id === selected);
  if (at < 0) return step === 1 ? list[0] : list[list.length - 1];
  return list[(at + step + list.length) % list.length];
}

export interface TypedComment {
  /** Offset of the opening "[" in the text given. */
  start: number;
  tag: CommentTag;
  body: string;
}

const OPEN_CONSTRUCT = new RegExp(`\\[(${COMMENT_TAG_PATTERN})\\s*:\\s*([^\\]\\n]*)$`, 'i');

/** The comment being typed at the end of `before` (the paragraph's text before the caret), if any. */
export function openTypedComment(before: string): TypedComment | null {
  const match = OPEN_CONSTRUCT.exec(before);
  if (!match) return null;
  return { start: match.index, tag: match[1].toLowerCase() as CommentTag, body: match[2].trim() };
}

/** Whether the caret stands in a card link being typed or written: a "[[" not closed before it. */
export const insideCardLink = (before: string) => before.lastIndexOf('[[') >= 0 && before.lastIndexOf('[[') > before.lastIndexOf(']]');

/** The open "[" of a comment type being chosen before the caret: where it is and what follows it. */
export function openCommentBracket(before: string): { start: number; query: string } | null {
  if (insideCardLink(before)) return null;
  const start = before.lastIndexOf('[');
  if (start < 0) return null;
  const query = before.slice(start + 1);
  return /[\]:\n]/.test(query) ? null : { start, query };
}

export type CommentTypeOption = { kind: 'tag'; tag: CommentTag; label: string } | { kind: 'link'; label: string };

const LINK_OPTION: CommentTypeOption = { kind: 'link', label: '[ - link' };

/** The comment types a query leaves: tags whose name begins with it, and the link option. */
export function commentTypeOptions(query: string): CommentTypeOption[] {
  const wanted = query.trim().toLowerCase();
  const tags: CommentTypeOption[] = COMMENT_TAGS.filter(({ tag }) => tag.startsWith(wanted)).map(({ tag, label }) => ({ kind: 'tag', tag, label }));
  const link = wanted === '[' || 'link'.startsWith(wanted) || LINK_OPTION.label.includes(wanted);
  return link ? [...tags, LINK_OPTION] : tags;
}
