// The outline job's items in its conversation: progress items while and after a run, and the
// preview item of a returned outline (pending, then applied or cancelled).
import {
  JOB_ITEM_TAGS,
  type JobPayloadCheck,
  PREVIEW_STATUSES,
  type PreviewStatus,
  type ProgressPayload,
  isJsonObject,
  nonEmptyString,
  oneOf,
  progressCheck,
  writeJobItem,
} from '../jobs/jobItems';
import { OUTLINE_STYLE_IDS, type OutlineStyleId } from './outlineStyles';

export interface OutlineAssignment {
  sourceCardId: string;
  beatId: string;
  beatLabel: string;
  sourceOrder: number;
}

export interface OutlineGap {
  message: string;
  beatId?: string;
  sourceCardId?: string;
}

export interface OutlineRequest {
  sourceBoardId: string;
  style: OutlineStyleId;
  targetBoardId?: string;
}

export type OutlineProgress = ProgressPayload<OutlineRequest>;

export interface OutlinePreview {
  status: PreviewStatus;
  style: OutlineStyleId;
  sourceBoardId: string;
  targetBoardId?: string;
  assignments: OutlineAssignment[];
  gaps: OutlineGap[];
}

function readRequest(value: unknown): OutlineRequest | null {
  if (!isJsonObject(value)) return null;
  const sourceBoardId = nonEmptyString(value.sourceBoardId);
  const style = oneOf(value.style, OUTLINE_STYLE_IDS);
  if (!sourceBoardId || !style) return null;
  const targetBoardId = nonEmptyString(value.targetBoardId);
  return { sourceBoardId, style, ...(targetBoardId ? { targetBoardId } : {}) };
}

export const readOutlineProgress: JobPayloadCheck<OutlineProgress> = progressCheck(readRequest);

function readAssignment(value: unknown): OutlineAssignment | null {
  if (!isJsonObject(value)) return null;
  const { sourceCardId, beatId, beatLabel, sourceOrder } = value;
  if (typeof sourceCardId !== 'string' || typeof beatId !== 'string' || typeof beatLabel !== 'string') return null;
  if (typeof sourceOrder !== 'number' || !Number.isFinite(sourceOrder)) return null;
  return { sourceCardId, beatId, beatLabel, sourceOrder };
}

function readGap(value: unknown): OutlineGap | null {
  if (!isJsonObject(value) || !nonEmptyString(value.message)) return null;
  const gap: OutlineGap = { message: value.message as string };
  if (typeof value.beatId === 'string') gap.beatId = value.beatId;
  if (typeof value.sourceCardId === 'string') gap.sourceCardId = value.sourceCardId;
  return gap;
}

/** Every entry read, or null when any entry fails. */
function allOf<T>(value: unknown, read: (entry: unknown) => T | null): T[] | null {
  if (!Array.isArray(value)) return null;
  const out: T[] = [];
  for (const entry of value) {
    const read1 = read(entry);
    if (read1 === null) return null;
    out.push(read1);
  }
  return out;
}

export const readOutlinePreview: JobPayloadCheck<OutlinePreview> = (payload) => {
  const status = oneOf(payload.status, PREVIEW_STATUSES);
  const style = oneOf(payload.style, OUTLINE_STYLE_IDS);
  const sourceBoardId = nonEmptyString(payload.sourceBoardId);
  const assignments = allOf(payload.assignments, readAssignment);
  const gaps = allOf(payload.gaps, readGap);
  if (!status || !style || !sourceBoardId || !assignments || !gaps) return null;
  const targetBoardId = nonEmptyString(payload.targetBoardId);
  return { status, style, sourceBoardId, ...(targetBoardId ? { targetBoardId } : {}), assignments, gaps };
};

export const outlineProgressItem = (markdown: string, payload: OutlineProgress) =>
  writeJobItem(markdown, JOB_ITEM_TAGS.outlineProgress, payload as unknown as Record<string, unknown>);

export const outlinePreviewItem = (markdown: string, payload: OutlinePreview) =>
  writeJobItem(markdown, JOB_ITEM_TAGS.outlinePreview, payload as unknown as Record<string, unknown>);
