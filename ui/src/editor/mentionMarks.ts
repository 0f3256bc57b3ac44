// The mentions of tracked cards in the open card: found by the project's index for a saved body
// and on the client for an edited one, underlined in the editor in their board's colour, and
// handed to the References panel through the comments hub.
import { useCallback, useEffect, useRef } from 'react';
import type { Editor } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { PluginKey } from '@tiptap/pm/state';
import type { DecorationSet } from '@tiptap/pm/view';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import { plainTextIndex, rangeDecorations } from './commentMarks';
import { showDecorations } from './metaDecorations';
import { computeMentions, mentionColor, type MentionPosting, placePostings } from './mentions';
import { dismissMention, selectMention, setCardMentions, useCommentsHubValue } from './commentsHub';
import { messageOf } from '../native/errors';

export interface ShownMention extends MentionPosting {
  color: string;
}

interface MentionRange {
  from: number;
  to: number;
  mention: ShownMention;
}

/** The key a mention's underline carries: the tracked card, start and end of its posting. */
export const mentionMarkKey = (mention: MentionPosting) => `${mention.trackableCard}:${mention.start}:${mention.end}`;

export const mentionMarksKey = new PluginKey<DecorationSet>('mentionMarks');

export const MentionMarks = rangeDecorations<MentionRange>('mentionMarks', mentionMarksKey, ({ mention }) => ({
  class: 'reference-mention-mark',
  role: 'mark',
  'aria-label': mention.term,
  'data-mention-key': mentionMarkKey(mention),
  style: `--mention-color: ${mention.color}`,
}));

/** The document ranges of mentions found in the Markdown body, placed in the editor's plain text. */
export function mentionRanges(doc: PmNode, mentions: ShownMention[]): MentionRange[] {
  const index = plainTextIndex(doc);
  const placed = placePostings(index.text, mentions);
  return placed.map((at, i) => ({ from: index.posAt(at.start), to: index.posAt(at.end), mention: mentions[i] }));
}

const idle = (run: () => void): (() => void) => {
  if (typeof window.requestIdleCallback === 'function') {
    const handle = window.requestIdleCallback(run, { timeout: 2500 });
    return () => window.cancelIdleCallback(handle);
  }
  const handle = setTimeout(run, 0);
  return () => clearTimeout(handle);
};

export interface CardMentionsOptions {
  backend: Backend;
  editor: Editor | null;
  project: Project;
  cardId: string;
  /** The body as the editor holds it, and whether that differs from the one saved. */
  body: () => { text: string; edited: boolean };
  /** Changes whenever the editor's content is loaded again from the body. */
  bodyVersion: unknown;
  /** Underlines are hidden (distraction-free writing without them). */
  hidden: boolean;
  onError: (message: string) => void;
}


const NO_MENTIONS: ShownMention[] = [];

export function useCardMentions(options: CardMentionsOptions) {
  const { backend, editor, cardId, project, bodyVersion, hidden } = options;
  const live = useRef(options);
  live.current = options;
  const mentions = useCommentsHubValue((hub) => hub.mentions[cardId] ?? NO_MENTIONS);
  const cancel = useRef<(() => void) | null>(null);
  const run = useRef(0);

  /** Finds the mentions again when the browser is idle. */
  const schedule = useCallback(() => {
    cancel.current?.();
    cancel.current = idle(async () => {
      cancel.current = null;
      const ticket = ++run.current;
      const { text, edited } = live.current.body();
      const { project: shown, cardId: id } = live.current;
      const client = () => computeMentions(shown, id, text);
      let found: MentionPosting[];
      if (edited) found = client();
      else {
        try {
          found = ((await backend.mentionsForSource(id)) as MentionPosting[] | null) ?? [];
        } catch {
          found = [];
        }
        if (found.length === 0) found = client();
      }
      if (ticket !== run.current) return;
      setCardMentions(id, found.map((mention) => ({ ...mention, color: mentionColor(live.current.project, mention.trackableCard) })));
    });
  }, [backend]);

  useEffect(() => {
    schedule();
    return () => cancel.current?.();
  }, [schedule, project, cardId, bodyVersion]);

  useEffect(() => {
    if (!editor || editor.isDestroyed) return;
    const ranges = hidden ? [] : mentionRanges(editor.state.doc, mentions);
    showDecorations(editor, mentionMarksKey, ranges);
  }, [editor, mentions, hidden]);

  const mentionByKey = useCallback((key: string | null | undefined) => mentions.find((mention) => mentionMarkKey(mention) === key) ?? null, [mentions]);

  const dismiss = useCallback(
    (mention: MentionPosting) => dismissMention(backend, mention).catch((failure) => live.current.onError(messageOf(failure))),
    [backend],
  );

  const onMentionClick = useCallback(
    (key: string) => {
      const mention = mentionByKey(key);
      if (mention) selectMention(mention);
    },
    [mentionByKey],
  );

  return { mentions, schedule, mentionByKey, dismiss, onMentionClick };
}

export type CardMentions = ReturnType<typeof useCardMentions>;
