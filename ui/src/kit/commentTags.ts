// The tags of an inline comment and their labels, in the order the References panel offers them;
// the typed comment construct ("[todo: …]") starts with one of them.
import type { InlineComment } from '../native/generated/nativeCommands';

export type CommentTag = InlineComment['tag'];

export const COMMENT_TAGS: { tag: CommentTag; label: string }[] = [
  { tag: 'todo', label: 'TODO' },
  { tag: 'idea', label: 'Idea' },
  { tag: 'note', label: 'Note' },
];

/** The tags as alternatives of a regular expression ("todo|idea|note"). */
export const COMMENT_TAG_PATTERN = COMMENT_TAGS.map(({ tag }) => tag).join('|');
