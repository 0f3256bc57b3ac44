// A main window's project navigation, with the board and filter dialogs of the window behind
// its New, Rename, Edit and Delete entries.
import { ProjectNavigation, type ProjectNavigationProps } from './ProjectNavigation';
import type { useShellDialogs } from './ShellDialogs';

type Wired = 'onNewBoard' | 'onNewTimeline' | 'onNewFilter' | 'savedFilterActions' | 'boardActions';

export function ShellNavigation({ shellDialogs, ...props }: Omit<ProjectNavigationProps, Wired> & { shellDialogs: ReturnType<typeof useShellDialogs> }) {
  return (
    <ProjectNavigation
      {...props}
      onNewBoard={shellDialogs.newBoard}
      onNewTimeline={shellDialogs.newTimeline}
      onNewFilter={shellDialogs.newFilter}
      savedFilterActions={(id) => [
        { label: 'Rename', run: () => shellDialogs.renameFilter(id) },
        { label: 'Edit', run: () => shellDialogs.editFilter(id) },
        { label: 'Delete', run: () => shellDialogs.deleteFilter(id) },
      ]}
      boardActions={(id) => [
        { label: 'Rename', run: () => shellDialogs.renameBoard(id) },
        { label: 'Delete', run: () => shellDialogs.deleteBoard(id) },
      ]}
    />
  );
}
