// The body of every window that shows a project's workspace (main, project, board and filter
// windows), within the window's shortcut bindings.
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { MainShellLayout } from './MainShellLayout';
import { type MainShellProps, useMainShell } from './useMainShell';

export type { MainShellProps } from './useMainShell';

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
