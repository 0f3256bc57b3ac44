// Which screen a selected conversation opens on: the story analysis screen for an analysis
// conversation; for a generation job's conversation its job screen while the job registry has
// a live entry for it, else as its latest items say; the transcript for everything else.
import type { StoredConversation } from '../../native/conversation';
import { readOutlinePreview, readOutlineProgress } from '../outline/outlineItems';
import { readBoardRequest } from '../boardJobs';
import type { RegistryPhase } from './jobRegistries';
import { readTimelineRequest } from '../timelineJobs';
import {
  JOB_ITEM_TAGS,
  type JobPayloadCheck,
  PREVIEW_STATUSES,
  type PreviewStatus,
  type ProgressPayload,
  isJsonObject,
  latestJobItem,
  oneOf,
  progressCheck,
} from './jobItems';

export type ConversationScreen = 'transcript' | 'analysis' | 'outline' | 'timeline' | 'board';

/** A job registry's entry phase for a conversation; null when the registry holds no entry. */
export type { RegistryPhase };
export const REGISTRY_PHASES: readonly RegistryPhase[] = ['running', 'preview', 'failed', 'stopped'];

/** What a job conversation's latest items say about it. */
export interface JobItemsState {
  preview: PreviewStatus | null;
  progress: { status: ProgressPayload<unknown>['status']; hasRequest: boolean } | null;
}

export interface JobScreenRule {
  screen: ConversationScreen;
  readItems: (conversation: StoredConversation) => JobItemsState;
  /** Whether a conversation without any progress item still opens on the job screen. */
  showsWithoutProgress: boolean;
}

/** Reads the latest preview (or proposal) and progress items of a kind's two tags. */
export function itemsReader(
  previewTag: string,
  readPreview: JobPayloadCheck<{ status: PreviewStatus }>,
  progressTag: string,
  readProgress: JobPayloadCheck<ProgressPayload<unknown>>,
): JobScreenRule['readItems'] {
  return (conversation) => {
    const preview = latestJobItem(conversation, previewTag, readPreview);
    const progress = latestJobItem(conversation, progressTag, readProgress);
    return {
      preview: preview?.payload.status ?? null,
      progress: progress ? { status: progress.payload.status, hasRequest: progress.payload.request !== undefined } : null,
    };
  };
}

const statusOnly: JobPayloadCheck<{ status: PreviewStatus }> = (payload) => {
  const status = oneOf(payload.status, PREVIEW_STATUSES);
  return status ? { status } : null;
};

const boardProposal: JobPayloadCheck<{ status: PreviewStatus }> = (payload) =>
  isJsonObject(payload.proposal) ? statusOnly(payload) : null;

/** The job conversation types and how each decides on its screen. */
export const JOB_SCREEN_RULES: Readonly<Record<string, JobScreenRule>> = {
  generate_outline: {
    screen: 'outline',
    readItems: itemsReader(JOB_ITEM_TAGS.outlinePreview, readOutlinePreview, JOB_ITEM_TAGS.outlineProgress, readOutlineProgress),
    showsWithoutProgress: true,
  },
  generate_timeline: {
    screen: 'timeline',
    readItems: itemsReader(JOB_ITEM_TAGS.timelinePreview, statusOnly, JOB_ITEM_TAGS.timelineProgress, progressCheck(readTimelineRequest)),
    showsWithoutProgress: true,
  },
  generate_board: {
    screen: 'board',
    readItems: itemsReader(JOB_ITEM_TAGS.boardProposal, boardProposal, JOB_ITEM_TAGS.boardProgress, progressCheck(readBoardRequest)),
    showsWithoutProgress: false,
  },
};

/** Whether a job conversation's items (with no registry entry deciding) open its job screen. */
export function itemsShowJobScreen(items: JobItemsState, showsWithoutProgress: boolean): boolean {
  if (items.preview === 'pending') return true;
  if (items.preview === 'applied' || items.preview === 'cancelled') return false;
  if (!items.progress) return showsWithoutProgress;
  if (items.progress.status === 'running') return true;
  return items.progress.hasRequest;
}

export function chooseConversationScreen(
  type: string | undefined,
  registry: RegistryPhase | null,
  conversation: StoredConversation | null,
  rules: Readonly<Record<string, JobScreenRule>> = JOB_SCREEN_RULES,
): ConversationScreen {
  if (type === 'analyze_story') return 'analysis';
  const rule = type ? rules[type] : undefined;
  if (!rule) return 'transcript';
  if (registry !== null && REGISTRY_PHASES.includes(registry)) return rule.screen;
  if (!conversation) return 'transcript';
  return itemsShowJobScreen(rule.readItems(conversation), rule.showsWithoutProgress) ? rule.screen : 'transcript';
}
