// The arriving workspace state, made to hold the previous state's objects wherever their
// content is unchanged, so that components memoised on their props (card tiles, columns) skip the parts
// that did not change. Lists of records with ids are matched by id, so a card added, removed
// or moved keeps every other card's object; other lists are matched by position.
import type { WorkspaceState } from './types';

type Plain = null | boolean | number | string | Plain[] | { [key: string]: Plain };

const idOf = (value: unknown): string | null => {
  if (typeof value !== 'object' || value === null) return null;
  const id = (value as { id?: unknown }).id;
  return typeof id === 'string' ? id : null;
};

/**
 * `next`, or `previous` where the two are equal. Inside `next`, the parts equal to parts of
 * `previous` are replaced by those (in place: `next` keeps its content, only the objects
 * holding it change), so no part is copied.
 */
export function keepEqual<T>(previous: unknown, next: T): T {
  if (previous === next || typeof next !== 'object' || next === null || typeof previous !== 'object' || previous === null) {
    return next;
  }
  if (Array.isArray(next)) return (Array.isArray(previous) ? keepList(previous as Plain[], next) : next) as T;
  return (Array.isArray(previous) ? next : keepRecord(previous as { [key: string]: Plain }, next as { [key: string]: Plain })) as T;
}

function keepRecord(previous: { [key: string]: Plain }, next: { [key: string]: Plain }): { [key: string]: Plain } {
  let same = true;
  let keys = 0;
  for (const key in next) {
    keys += 1;
    const value = next[key];
    const before = previous[key];
    if (value === before) {
      if (before === undefined && !(key in previous)) same = false;
      continue;
    }
    if (typeof value !== 'object' || value === null || typeof before !== 'object' || before === null) {
      same = false;
      continue;
    }
    const kept = keepEqual(before, value);
    if (kept === before) next[key] = before;
    else same = false;
  }
  if (!same) return next;
  return keyCount(previous) === keys ? previous : next;
}

function keyCount(record: { [key: string]: Plain }): number {
  let count = 0;
  for (const key in record) if (Object.prototype.hasOwnProperty.call(record, key)) count += 1;
  return count;
}

/** Whether both lists hold records with ids, the same ids in the same places. */
function sameIdsInPlace(previous: Plain[], next: Plain[]): boolean {
  if (previous.length !== next.length) return false;
  for (let at = 0; at < next.length; at += 1) {
    // The very same element (a card the page held) pairs with itself whichever way is taken.
    if (next[at] === previous[at]) continue;
    const id = idOf(next[at]);
    if (id === null || id !== idOf(previous[at])) return false;
  }
  return true;
}

function keepList(previous: Plain[], next: Plain[]): Plain[] {
  // By id when every element of both lists has one (and each id is found once), else by place.
  // Where both hold the same ids in the same places the two ways pair the same elements, so
  // no map of the ids is made (a change of a few records leaves the lists so).
  let byId: Map<string, Plain> | null = sameIdsInPlace(previous, next) ? null : new Map();
  if (byId !== null) {
    for (const item of previous) {
      const id = idOf(item);
      if (id === null || byId.has(id)) {
        byId = null;
        break;
      }
      byId.set(id, item);
    }
  }
  let same = previous.length === next.length;
  for (let at = 0; at < next.length; at += 1) {
    const item = next[at];
    let before: Plain | undefined;
    if (byId === null) {
      before = at < previous.length ? previous[at] : undefined;
    } else {
      const id = idOf(item);
      before = id === null ? undefined : byId.get(id);
    }
    const kept = before === undefined ? item : keepEqual(before, item);
    if (kept !== item) next[at] = kept;
    if (kept !== previous[at]) same = false;
  }
  return same ? previous : next;
}

/** The state as it arrives (taken over: its parts become the kept ones), keeping the previous state's unchanged objects. */
export function keepUnchanged(previous: WorkspaceState | null, next: WorkspaceState): WorkspaceState {
  return previous === null ? next : keepEqual(previous, next);
}
