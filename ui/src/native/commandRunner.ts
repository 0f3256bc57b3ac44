// The one wrapper every workspace command of a window runs through: it clears the error line,
// awaits the command, makes its answer the window's state and yields it; on a failure it shows
// the error's text and yields nothing.
import type { WorkspaceState } from './types';
import { messageOf } from './errors';

export async function runWorkspaceCommand(
  call: () => Promise<WorkspaceState>,
  onWorkspaceChange: (state: WorkspaceState) => void,
  onError: (message: string | null) => void,
): Promise<WorkspaceState | null> {
  onError(null);
  try {
    const state = await call();
    onWorkspaceChange(state);
    return state;
  } catch (failure) {
    onError(messageOf(failure));
    return null;
  }
}
