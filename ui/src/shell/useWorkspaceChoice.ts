// Which workspace a project window shows: the selection kept valid as the project changes, and
// boards and filters opened in their own windows, which a main window then stops showing.
import { type Dispatch, type MutableRefObject, type SetStateAction, useCallback, useEffect } from 'react';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import type { Project, ShellSelection } from '../native/types';
import { sameSelection, validSelection } from './selection';
import { opensElsewhere, selectionAfterPopOut, withPoppedOut } from './workspaceWindows';
import { type WindowStore, setWindow, useWindowValue } from './windowStore';

export interface WorkspaceChoiceInput {
  backend: Backend;
  /** The window's store, which holds the boards and filters popped out of it. */
  windowStore: WindowStore;
  project: Project | null;
  mainStrip: boolean;
  /** The board or filter of a board or filter window. */
  initialBoardId: string | null;
  initialFilterId: string | null;
  boardWindow: boolean;
  filterWindow: boolean;
  selection: ShellSelection | null;
  setSelection: Dispatch<SetStateAction<ShellSelection | null>>;
  live: MutableRefObject<{ selection: ShellSelection | null }>;
  sessionLoaded: boolean;
  setError: (message: string | null) => void;
}

export function useWorkspaceChoice(input: WorkspaceChoiceInput) {
  const { backend, project, mainStrip, initialBoardId, initialFilterId, selection, setSelection, live, sessionLoaded, setError } = input;
  const { windowStore } = input;
  const poppedOut = useWindowValue(windowStore, (w) => w.poppedOut);
  const popOut = (target: ShellSelection, out: boolean) => {
    const popped = withPoppedOut(windowStore.get().poppedOut, target, out);
    setWindow(windowStore, 'poppedOut', popped);
    return popped;
  };

  // Keeping the selection valid.
  useEffect(() => {
    const next = validSelection(selection, {
      project,
      initialBoardId,
      initialFilterId,
      waitingForSession: mainStrip && !sessionLoaded,
      poppedOutBoards: poppedOut.boards,
      poppedOutFilters: poppedOut.filters,
    });
    if (!sameSelection(next, selection)) setSelection(next);
  }, [project, selection, initialBoardId, initialFilterId, mainStrip, sessionLoaded, poppedOut]);

  // A workspace opened (not merely focused) in its own window from a main window leaves it.
  const popOutWorkspace = useCallback(
    async (target: ShellSelection) => {
      if (target.kind !== 'board' && target.kind !== 'filter') return;
      try {
        const answer: string =
          target.kind === 'board' ? await backend.openOrFocusBoardWindow(target.id) : await backend.openOrFocusFilterWindow(target.id);
        if (answer !== 'opened' || !mainStrip || !project) return;
        const popped = popOut(target, true);
        if (sameSelection(live.current.selection, target)) setSelection(selectionAfterPopOut(project, target, popped));
      } catch (failure) {
        setError(messageOf(failure));
      }
    },
    [backend, mainStrip, project],
  );

  const chooseWorkspace = useCallback(
    async (target: ShellSelection) => {
      const thisWindow = { boardWindow: input.boardWindow ? initialBoardId : null, filterWindow: input.filterWindow ? initialFilterId : null };
      if (opensElsewhere(target, thisWindow)) {
        const open = target.kind === 'board' ? backend.openOrFocusBoardWindow(target.id) : backend.openOrFocusFilterWindow((target as { id: string }).id);
        open.catch((failure: unknown) => setError(messageOf(failure)));
        return;
      }
      try {
        const own =
          target.kind === 'board'
            ? await backend.boardWindowIsOpen(target.id)
            : target.kind === 'filter'
              ? await backend.filterWindowIsOpen(target.id)
              : false;
        if (own) {
          await popOutWorkspace(target);
          return;
        }
      } catch {
        // Without an answer the main window shows the workspace itself.
      }
      popOut(target, false);
      setSelection(target);
    },
    [backend, popOutWorkspace, input.boardWindow, input.filterWindow, initialBoardId, initialFilterId],
  );

  return { chooseWorkspace, popOutWorkspace };
}
