// The story job events as a job screen follows them. Every event names the job it belongs to,
// and a window follows only the job it started itself: events of an older run, or of a run
// another window started, pass it by.
import { isJsonObject } from './jobItems';

export type JobEventType = 'commentary' | 'progress' | 'review' | 'error' | 'cancelled';

export interface JobEvent {
  type: JobEventType;
  jobId: string;
  text?: string;
  phase?: string;
  message?: string;
  payload: Record<string, unknown>;
}

const TYPES: readonly string[] = ['commentary', 'progress', 'review', 'error', 'cancelled'];

let sequence = 0;
/** A fresh job id for a start command. */
export function newJobId(kind: string): string {
  sequence += 1;
  const random = typeof crypto !== 'undefined' && 'randomUUID' in crypto ? crypto.randomUUID() : `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
  return `${kind}-${random}-${sequence}`;
}

/** The event when it belongs to the job of this id; null for any other event. */
export function eventOfJob(payload: unknown, jobId: string | null): JobEvent | null {
  if (!jobId || !isJsonObject(payload) || payload.jobId !== jobId || typeof payload.type !== 'string' || !TYPES.includes(payload.type)) return null;
  const event: JobEvent = { type: payload.type as JobEventType, jobId, payload };
  if (typeof payload.text === 'string') event.text = payload.text;
  if (typeof payload.phase === 'string') event.phase = payload.phase;
  if (typeof payload.message === 'string') event.message = payload.message;
  return event;
}
