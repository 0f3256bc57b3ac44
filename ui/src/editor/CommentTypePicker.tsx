// The comment type picker: typing "[" in a body offers the comment tags and a card link; a tag
// becomes "[tag:" with the caret after the colon, ready for the comment's words and the "]".
import type { RefObject } from 'react';
import type { Editor } from '@tiptap/core';
import { WIKI_PREFIX } from './bodyFormat';
import { CaretListPanel } from './CaretListPanel';
import { type OpenQuery, richBlockQuery, useCaretListPicker } from './caretListPicker';
import { commentTypeOptions, type CommentTypeOption, openCommentBracket } from './comments';

export interface CommentTypePickerOptions {
  editor: Editor | null;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  rawText: () => string;
  setRawText: (text: string) => void;
  /** Whether typed comments are on. */
  enabled: () => boolean;
  /** The link option: the card-link insertion of the editor. */
  onLink: () => void;
}

/** The open bracket before the rich editor's caret, unless the caret is in a card link. */
function richBracket(editor: Editor): OpenQuery | null {
  const { $from } = editor.state.selection;
  const inLink = $from.marks().some((mark) => mark.type.name === 'link' && String(mark.attrs.href ?? '').startsWith(WIKI_PREFIX));
  return inLink ? null : richBlockQuery(editor, openCommentBracket);
}

/** The open bracket before the Markdown view's caret, on its line. */
function rawBracket(area: HTMLTextAreaElement, text: string): OpenQuery | null {
  if (area.selectionStart !== area.selectionEnd) return null;
  const caret = area.selectionStart;
  const lineStart = text.lastIndexOf('\n', caret - 1) + 1;
  const open = openCommentBracket(text.slice(lineStart, caret));
  return open && { query: open.query, from: lineStart + open.start, caret };
}

export function useCommentTypePicker({ enabled, onLink, ...surface }: CommentTypePickerOptions) {
  const picker = useCaretListPicker<CommentTypeOption>({
    ...surface,
    richQuery: (editor) => (enabled() ? richBracket(editor) : null),
    rawQuery: (area, text) => (enabled() ? rawBracket(area, text) : null),
    options: commentTypeOptions,
    // A typed "[" opens the picker; typing on narrows it; moving the caret alone does neither.
    opens: (open, typed, shown) => typed && (shown || open.query === ''),
    arrowsWhenEmpty: true,
    onPick: (option) =>
      option.kind === 'tag' ? picker.replaceQuery(`[${option.tag}:`) : picker.replaceQuery('', onLink),
  });
  return picker;
}

export type CommentTypePicker = ReturnType<typeof useCommentTypePicker>;

export function CommentTypePickerPanel({ picker }: { picker: CommentTypePicker }) {
  const query = picker.state?.query ?? '';
  return (
    <CaretListPanel
      picker={picker}
      label="Comment type"
      listLabel="Comment types"
      header={picker.options.length > 0 ? `[${query} — choose a comment type` : 'No matching types.'}
      optionKey={(option) => (option.kind === 'tag' ? option.tag : 'link')}
    >
      {(option) => option.label}
    </CaretListPanel>
  );
}
