// A card editor's comments: its marks, Add comment from the selection, and comments typed as
// "[todo: …]" that are made when the author closes the bracket (or presses Enter).
import { type RefObject, useCallback, useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import type { Backend } from '../native/backend';
import { type CommentTag, type InlineComment, defaultTag, openTypedComment, placeAnchor } from './comments';
import { commentMarkRanges, commentMarksKey, plainTextIndex } from './commentMarks';
import { showDecorations } from './metaDecorations';
import {
  attachCommentsHub,
  commentChanged,
  commentShortcutsOn,
  openReferences,
  selectComment,
  setCurrentCard,
  useCommentsHubValue,
} from './commentsHub';
import { messageOf } from '../native/errors';

export interface CardCommentsOptions {
  backend: Backend;
  editor: Editor | null;
  cardId: string;
  projectShortcuts: boolean | null | undefined;
  raw: boolean;
  rawArea: RefObject<HTMLTextAreaElement | null>;
  /** Changes whenever the editor's content is loaded again from the body. */
  bodyVersion: unknown;
  /** The card's Markdown body as last synchronised. */
  body: () => string;
  /** The same after any pending edit is saved as a draft. */
  flushedBody: () => Promise<string>;
  setRawText: (text: string) => void;
  onError: (message: string) => void;
}


const NO_COMMENTS: InlineComment[] = [];

interface Pending {
  excerpt: string;
  /** The construct's start in the text it was typed in (the plain text, or the Markdown). */
  start: number;
  tag: CommentTag;
  body: string;
  inPlainText: boolean;
}

export function useCardComments(options: CardCommentsOptions) {
  const { backend, editor, cardId } = options;
  const live = useRef(options);
  live.current = options;
  const comments = useCommentsHubValue((state) => state.byCard[cardId] ?? NO_COMMENTS);
  const showResolved = useCommentsHubValue((state) => state.showResolved);
  const preference = useCommentsHubValue((state) => state.shortcutsPreference);
  const lastSelection = useRef<{ from: number; to: number } | null>(null);

  useEffect(() => attachCommentsHub(backend), [backend]);
  useEffect(() => {
    setCurrentCard(cardId);
    if (!editor) return;
    const focus = () => setCurrentCard(cardId);
    const remember = () => {
      const { from, to, empty } = editor.state.selection;
      if (!empty) lastSelection.current = { from, to };
    };
    editor.on('focus', focus);
    editor.on('selectionUpdate', remember);
    return () => {
      editor.off('focus', focus);
      editor.off('selectionUpdate', remember);
    };
  }, [editor, cardId]);

  // The marks are placed again when the comments or the loaded content change; edits carry them along.
  const { bodyVersion } = options;
  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const ranges = commentMarkRanges(editor.state.doc, live.current.body(), comments, showResolved);
    showDecorations(editor, commentMarksKey, ranges);
  }, [editor, comments, showResolved, bodyVersion]);

  const create = useCallback(
    async (anchor: { excerpt: string; start: number }, tag: CommentTag | null, text: string, open: boolean) => {
      const chosen = tag ?? defaultTag(await backend.getInlineCommentsMeta());
      const created = (await backend.createInlineComment({
        cardId,
        tag: chosen,
        body: text,
        anchor: { excerpt: anchor.excerpt, start: anchor.start, end: anchor.start + anchor.excerpt.length },
      })) as InlineComment;
      await commentChanged(created, open);
    },
    [backend, cardId],
  );

  const selectionExcerpt = useCallback((): { excerpt: string; start: number; plain: string | null } | null => {
    const { raw, rawArea } = live.current;
    if (raw) {
      const area = rawArea.current;
      if (!area || area.selectionStart === area.selectionEnd) return null;
      return { excerpt: area.value.slice(area.selectionStart, area.selectionEnd), start: area.selectionStart, plain: null };
    }
    if (!editor) return null;
    const { from, to, empty } = editor.state.selection;
    const range = empty ? lastSelection.current : { from, to };
    if (!range || range.to > editor.state.doc.content.size) return null;
    const index = plainTextIndex(editor.state.doc);
    const start = index.offsetAt(range.from);
    const excerpt = index.text.slice(start, index.offsetAt(range.to));
    return excerpt === '' ? null : { excerpt, start, plain: index.text };
  }, [editor]);

  const canAddComment = useCallback(() => !!selectionExcerpt(), [selectionExcerpt]);

  const addComment = useCallback(async () => {
    const chosen = selectionExcerpt();
    if (!chosen || chosen.excerpt.trim() === '') return;
    try {
      const body = await live.current.flushedBody();
      const start = chosen.plain === null ? chosen.start : placeAnchor(chosen.plain, body, chosen.excerpt, chosen.start);
      if (start === null) return;
      await create({ excerpt: chosen.excerpt, start }, null, '', true);
    } catch (failure) {
      live.current.onError(messageOf(failure));
    }
  }, [selectionExcerpt, create]);

  const finishTyped = useCallback(
    async (pending: Pending) => {
      let grouped = false;
      try {
        await backend.beginProjectHistoryGroup('Comment shortcut');
        grouped = true;
        const body = await live.current.flushedBody();
        const plain = pending.inPlainText && editor ? plainTextIndex(editor.state.doc).text : body;
        const start = pending.inPlainText ? placeAnchor(plain, body, pending.excerpt, pending.start) : pending.start;
        if (start === null) return;
        await create({ excerpt: pending.excerpt, start }, pending.tag, pending.body, true);
      } catch (failure) {
        live.current.onError(messageOf(failure));
      } finally {
        if (grouped) await backend.endProjectHistoryGroup().catch(() => {});
      }
    },
    [backend, editor, create],
  );

  /** Finishes a typed comment on "]" or Enter; answers whether the key was taken. */
  const handleKey = useCallback(
    (event: KeyboardEvent): boolean => {
      if (event.key !== ']' && event.key !== 'Enter') return false;
      if (event.ctrlKey || event.metaKey || event.altKey || (event.key === 'Enter' && event.shiftKey)) return false;
      if (!commentShortcutsOn(live.current.projectShortcuts, preference)) return false;
      const enter = event.key === 'Enter';
      const { raw, rawArea } = live.current;
      if (raw) {
        const area = rawArea.current;
        if (!area || area.selectionStart !== area.selectionEnd) return false;
        const caret = area.selectionStart;
        const lineStart = area.value.lastIndexOf('\n', caret - 1) + 1;
        const typed = openTypedComment(area.value.slice(lineStart, caret));
        if (!typed) return false;
        event.preventDefault();
        const inserted = enter ? ']\n' : ']';
        const text = area.value.slice(0, caret) + inserted + area.value.slice(caret);
        live.current.setRawText(text);
        requestAnimationFrame(() => area.setSelectionRange(caret + inserted.length, caret + inserted.length));
        const start = lineStart + typed.start;
        void finishTyped({ excerpt: text.slice(start, caret + 1), start, tag: typed.tag, body: typed.body, inPlainText: false });
        return true;
      }
      if (!editor) return false;
      const { $from, empty } = editor.state.selection;
      if (!empty || !$from.parent.isTextblock) return false;
      const before = $from.parent.textBetween(0, $from.parentOffset, '\n', '\n');
      const typed = openTypedComment(before);
      if (!typed) return false;
      event.preventDefault();
      const caret = plainTextIndex(editor.state.doc).offsetAt($from.pos);
      const chain = editor.chain().insertContent(']');
      if (enter) chain.splitBlock();
      chain.run();
      const excerpt = `${before.slice(typed.start)}]`;
      void finishTyped({ excerpt, start: caret - (before.length - typed.start), tag: typed.tag, body: typed.body, inPlainText: true });
      return true;
    },
    [editor, preference, finishTyped],
  );

  const onMarkClick = useCallback((commentId: string) => {
    openReferences();
    selectComment(commentId);
  }, []);

  return { canAddComment, addComment, handleKey, onMarkClick };
}
