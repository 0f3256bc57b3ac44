// A new workspace state that keeps the previous state's objects wherever their content is
// unchanged, so that components memoised on their props (card tiles, columns) skip the parts
// that did not change. Lists of records with ids are matched by id, so a card added, removed
// or moved keeps every other card's object; other lists are matched by position.
import type { WorkspaceState } from './types';

type Plain = null | boolean | number | string | Plain[] | { [key: string]: Plain };

const isRecord = (value: unknown): value is { [key: string]: Plain } =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const idOf = (value: unknown): string | null => (isRecord(value) && typeof value.id === 'string' ? value.id : null);

/** `next`, or `previous` where the two are equal, with equal parts of `previous` kept inside it. */
export function keepEqual<T>(previous: unknown, next: T): T {
  if (previous === next) return next;
  if (Array.isArray(next)) return (Array.isArray(previous) ? keepList(previous, next) : next) as T;
  if (isRecord(next)) return (isRecord(previous) ? keepRecord(previous, next) : next) as T;
  return next;
}

function keepRecord(previous: { [key: string]: Plain }, next: { [key: string]: Plain }): { [key: string]: Plain } {
  const keys = Object.keys(next);
  let same = keys.length === Object.keys(previous).length;
  let keptAny = false;
  const out: { [key: string]: Plain } = {};
  for (const key of keys) {
    const had = key in previous;
    const kept = had ? keepEqual(previous[key], next[key]) : next[key];
    if (!had || kept !== previous[key]) same = false;
    if (kept !== next[key]) keptAny = true;
    out[key] = kept;
  }
  return same ? previous : keptAny ? out : next;
}

function keepList(previous: Plain[], next: Plain[]): Plain[] {
  // By id when every element of both lists has one (and each id is found once), else by place.
  let byId: Map<string, Plain> | null = new Map();
  for (const item of previous) {
    const id = idOf(item);
    if (id === null || byId.has(id)) {
      byId = null;
      break;
    }
    byId.set(id, item);
  }
  let same = previous.length === next.length;
  let keptAny = false;
  const out = next.map((item, at) => {
    const id = byId ? idOf(item) : null;
    const before = id !== null ? byId!.get(id) : byId ? undefined : previous[at];
    const kept = before === undefined ? item : keepEqual(before, item);
    if (kept !== previous[at]) same = false;
    if (kept !== item) keptAny = true;
    return kept;
  });
  return same ? previous : keptAny ? out : next;
}

/** The state as it arrives, keeping the previous state's unchanged objects. */
export function keepUnchanged(previous: WorkspaceState | null, next: WorkspaceState): WorkspaceState {
  return previous === null ? next : keepEqual(previous, next);
}
