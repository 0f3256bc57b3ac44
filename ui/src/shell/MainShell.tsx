// The body of every window that shows a project's workspace (main, project, board and filter
// windows), within the window's shortcut bindings.
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { workspaceState } from '../workspace/workspaceStore';
import { loadProjectChrome } from './deferred';
import { MainShellLayout } from './MainShellLayout';
import { type MainShellProps, useMainShell } from './useMainShell';

export type { MainShellProps } from './useMainShell';

/**
 * Fetches, before the window first draws, the code of what its first page draws beside the
 * body's own: with a project open, its navigation and tab strip.
 */
export const loadFirstPage = (): Promise<void> => (workspaceState()?.kind === 'project-open' ? loadProjectChrome() : Promise.resolve());

export function MainShell(props: MainShellProps) {
  return (
    <ShortcutBindingsProvider backend={props.backend}>
      <MainShellBody {...props} />
    </ShortcutBindingsProvider>
  );
}

function MainShellBody(props: MainShellProps) {
  return <MainShellLayout {...useMainShell(props)} />;
}
