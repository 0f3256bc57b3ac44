// How the transcript draws job items: each job kind names the messages it draws itself (or
// hides); every other message is drawn as an ordinary message.
import type { ReactNode } from 'react';
import type { TranscriptLinks } from '../transcriptLinks';
import type { AiConversationItem } from '../../native/conversation';
import { generationItemViews } from '../JobItemMessages';
import { outlineItemViews } from '../outline/outlineItemViews';

/** A kind's views: for each item id it draws, the drawing, or null to hide the item. */
export type JobItemViews = (items: readonly AiConversationItem[], links: TranscriptLinks) => Map<string, ReactNode | null>;

export const TRANSCRIPT_JOB_ITEMS: readonly JobItemViews[] = [outlineItemViews, generationItemViews];

export function jobItemViewsOf(items: readonly AiConversationItem[], links: TranscriptLinks): Map<string, ReactNode | null> {
  const views = new Map<string, ReactNode | null>();
  for (const kind of TRANSCRIPT_JOB_ITEMS) for (const [id, view] of kind(items, links)) if (!views.has(id)) views.set(id, view);
  return views;
}
