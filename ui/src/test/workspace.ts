import { onTestFinished, vi } from 'vitest';
import { workspaceStore } from '../workspace/workspaceStore';

/** A mock called with every state the window's workspace store takes until the test ends. */
export function watchWorkspace() {
  const taken = vi.fn();
  onTestFinished(workspaceStore.subscribe(() => taken(workspaceStore.current())));
  return taken;
}
