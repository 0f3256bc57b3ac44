// Text expansions while typing a card body: the "/" query before the caret and the expansions it
// lists. The project's list itself is the window's copy of what the native side stores.
import { useEffect } from 'react';
import { createStore, sameJson, useStore } from '../kit/store';
import type { Backend } from '../native/backend';
import type { TextExpansion } from '../native/records';

/**
 * The open "/" query at the end of the text before the caret: the characters after the first
 * slash of the last run without white space ("and/or" gives "or", "a/b/c" gives "b/c", a lone
 * slash the empty query); none when that run holds no slash.
 */
export function expansionQuery(before: string): { start: number; query: string } | null {
  const match = /[^\s]*$/.exec(before);
  const run = match ? match[0] : '';
  const slash = run.indexOf('/');
  if (slash < 0) return null;
  const start = before.length - run.length + slash;
  return { start, query: before.slice(start + 1) };
}

/** The expansions a query lists, in the stored order: those whose trigger starts with it, in any case. */
export function filterExpansions(expansions: readonly TextExpansion[], query: string): TextExpansion[] {
  if (query === '') return [...expansions];
  const wanted = query.toLowerCase();
  return expansions.filter((expansion) => expansion.trigger.toLowerCase().startsWith(wanted));
}

// The window's copy of the project's expansions: replaced by every answer of the native side
// that differs from it. An equal list keeps the copy, so that the readers (the whole window body
// among them) are not drawn again for each state of the project the window takes.
const windowExpansions = createStore<readonly TextExpansion[]>([], { equal: sameJson });

export const setWindowExpansions = windowExpansions.set;

export const useWindowExpansions = (): readonly TextExpansion[] => useStore(windowExpansions);

/**
 * Reads the project's expansions into the window's copy whenever the open project changes (the
 * empty list without one); a failed read keeps the copy there was.
 */
export function useProjectExpansions(backend: Backend, project: unknown) {
  useEffect(() => {
    if (!project) {
      setWindowExpansions([]);
      return;
    }
    let current = true;
    backend.getProjectExpansionsState().then(
      (state: { expansions?: TextExpansion[] }) => current && setWindowExpansions(state?.expansions ?? []),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [backend, project]);
}
