// The window's workspace state: one store every view reads through a hook and every command's
// answer is written to. Each state taken keeps the previous state's objects wherever their content
// is unchanged, so that memoised views skip what did not change; a "workspace-refresh" from another
// window reads the state again, and the project's undo and redo write the state they answer.
import { createStore, useStore } from '../kit/store';
import type { Backend } from '../native/backend';
import { inHost, listen } from '../native/bridge';
import { runWorkspaceCommand } from '../native/commandRunner';
import { keepUnchanged } from '../native/keptObjects';
import { type Project, projectOf, type WorkspaceState } from '../native/types';

export interface WorkspaceStore {
  /** The state held, null until the first one arrives. */
  current: () => WorkspaceState | null;
  /** Takes a state; listeners hear of it once, and not at all when nothing in it changed. */
  set: (state: WorkspaceState) => void;
  subscribe: (listener: () => void) => () => void;
  /** Reads the state again from the backend; a failed read keeps the state held. */
  refresh: (backend: Backend) => Promise<void>;
  /** The project's undo (or redo) step; its answer becomes the state. */
  stepHistory: (backend: Backend, redo: boolean) => Promise<WorkspaceState>;
  /** Reads the state again on every "workspace-refresh" until the returned stop is called. */
  followRefreshes: (backend: Backend) => () => void;
  /** Drops the state and the listeners, as a page loaded afresh has none. */
  forget: () => void;
}

export function createWorkspaceStore(): WorkspaceStore {
  const held = createStore<WorkspaceState | null>(null);
  const set = (next: WorkspaceState) => held.update((state) => keepUnchanged(state, next));
  const store: WorkspaceStore = {
    current: held.get,
    set,
    subscribe: held.subscribe,
    refresh: async (backend) => {
      try {
        set(await backend.workspaceState());
      } catch {
        // The next refresh or command brings the state.
      }
    },
    stepHistory: async (backend, redo) => {
      const answer: WorkspaceState = await (redo ? backend.redoProject() : backend.undoProject());
      set(answer);
      return answer;
    },
    followRefreshes: (backend) => {
      let following = true;
      const stop = listen('workspace-refresh', () => {
        if (!following) return;
        backend.workspaceState().then(
          (next: WorkspaceState) => following && set(next),
          () => {},
        );
      });
      return () => {
        following = false;
        stop.then((unlisten) => unlisten(), () => {});
      };
    },
    forget: () => held.reset(null),
  };
  return store;
}

/** The store of this window: every window is its own page. */
export const workspaceStore = createWorkspaceStore();

export const setWorkspace = workspaceStore.set;
export const workspaceState = workspaceStore.current;

/** Follows other windows' changes while the page is in the desktop host. */
export const followWorkspaceRefreshes = (backend: Backend): (() => void) =>
  inHost() ? workspaceStore.followRefreshes(backend) : () => {};

/** The project's undo or redo step, its answer taken as the window's state. */
export const stepProjectHistory = (backend: Backend, redo: boolean) => workspaceStore.stepHistory(backend, redo);

/** A workspace command whose answer becomes the window's state; a failure goes to `onError`. */
export const runInWorkspace = (call: () => Promise<WorkspaceState>, onError: (message: string | null) => void) =>
  runWorkspaceCommand(call, setWorkspace, onError);

export function useWorkspace(): WorkspaceState | null {
  return useStore({ get: workspaceStore.current, subscribe: workspaceStore.subscribe });
}

/** The open project of the window's state, or null. */
export function useProject(): Project | null {
  return projectOf(useWorkspace());
}
