// A main window's project navigation, with the board and filter dialogs of the window behind
// its New, Rename, Edit and Delete entries. The navigation is drawn again only when what it
// shows changed (the project's name, boards and filters, whether some card is on no board, the
// selection): a change of a card's content leaves it as it was.
import { memo, useCallback, useMemo, useRef } from 'react';
import { sameIdsInPlace, useKeptWhileEqual, useLatestCallback } from '../kit/latest';
import { ProjectNavigation, type ProjectNavigationProps } from './ProjectNavigation';
import { hasCardsWithoutBoards } from './selection';
import type { Project } from '../native/types';

type Wired = 'onNewBoard' | 'onNewTimeline' | 'onNewFilter' | 'savedFilterActions' | 'boardActions' | 'project' | 'cardsWithoutBoards';

const MemoNavigation = memo(ProjectNavigation);

/** The window's board and filter dialogs that the navigation's entries open. */
export interface NavigationDialogs {
  newBoard: () => void;
  newTimeline: () => void;
  newFilter: () => void;
  renameBoard: (id: string) => void;
  deleteBoard: (id: string) => void;
  renameFilter: (id: string) => void;
  editFilter: (id: string) => void;
  deleteFilter: (id: string) => void;
}

/** Whether both projects (or neither) hold the same boards and the same card ids in the same places. */
const samePlacing = (a: Project | null, b: Project | null) =>
  a === b || (a !== null && b !== null && a.boards === b.boards && sameIdsInPlace(a.cards, b.cards));

export function ShellNavigation({
  shellDialogs,
  project,
  ...props
}: Omit<ProjectNavigationProps, Wired> & { project: Project | null; shellDialogs: NavigationDialogs }) {
  // The menus' entries run the dialogs of the latest draw, however long ago the navigation was drawn.
  const dialogs = useRef(shellDialogs);
  dialogs.current = shellDialogs;
  // Asked again only when the boards or the cards' ids changed, not a card's content.
  const placing = useKeptWhileEqual(project, samePlacing);
  const cardsWithoutBoards = useMemo(() => (placing ? hasCardsWithoutBoards(placing) : false), [placing]);
  const { name, boards, filters } = project ?? {};
  const shown = useMemo(() => (name === undefined ? null : { name, boards: boards!, filters }), [name, boards, filters]);
  return (
    <MemoNavigation
      {...props}
      project={shown}
      cardsWithoutBoards={cardsWithoutBoards}
      onSelect={useLatestCallback(props.onSelect)}
      onOpenInNewWindow={useLatestCallback(props.onOpenInNewWindow)}
      onOpenSettings={useLatestCallback(props.onOpenSettings)}
      onReorderBoards={useLatestCallback(props.onReorderBoards)}
      onDropCard={useLatestCallback(props.onDropCard)}
      onNewBoard={useLatestCallback(shellDialogs.newBoard)}
      onNewTimeline={useLatestCallback(shellDialogs.newTimeline)}
      onNewFilter={useLatestCallback(shellDialogs.newFilter)}
      savedFilterActions={useCallback(
        (id: string) => [
          { label: 'Rename', run: () => dialogs.current.renameFilter(id) },
          { label: 'Edit', run: () => dialogs.current.editFilter(id) },
          { label: 'Delete', run: () => dialogs.current.deleteFilter(id) },
        ],
        [],
      )}
      boardActions={useCallback(
        (id: string) => [
          { label: 'Rename', run: () => dialogs.current.renameBoard(id) },
          { label: 'Delete', run: () => dialogs.current.deleteBoard(id) },
        ],
        [],
      )}
    />
  );
}
