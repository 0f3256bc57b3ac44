// Runs the project commands of a job's Confirm as one undo step: inside a history group, each
// command answered with an open project, the group ended in every case. When a step fails after
// commands have changed the project, the group is undone again, so that a Confirm pressed anew
// starts from the same project and makes nothing twice.
import type { Backend } from '../../native/backend';
import type { Project, WorkspaceState } from '../../native/types';

export type GroupBackend = Pick<Backend, 'beginProjectHistoryGroup' | 'endProjectHistoryGroup' | 'undoProject'>;

/**
 * Runs one project command; answers the project of its answer, or fails with "Project closed".
 * `lenient` answers null for an answer without an open project instead of failing.
 */
export interface GroupStep {
  (call: Promise<WorkspaceState>): Promise<Project>;
  lenient: (call: Promise<WorkspaceState>) => Promise<Project | null>;
}

export async function inHistoryGroup<T>(
  backend: GroupBackend,
  label: string,
  onWorkspaceChange: (state: WorkspaceState) => void,
  body: (step: GroupStep) => Promise<T>,
): Promise<T> {
  let changed = false;
  const lenient = async (call: Promise<WorkspaceState>) => {
    const state = await call;
    changed = true;
    return state?.kind === 'project-open' ? state.project : null;
  };
  const step: GroupStep = Object.assign(
    async (call: Promise<WorkspaceState>) => {
      const project = await lenient(call);
      if (!project) throw new Error('Project closed');
      return project;
    },
    { lenient },
  );
  await backend.beginProjectHistoryGroup(label);
  let result: T;
  try {
    result = await body(step);
  } catch (failure) {
    try {
      const ended: WorkspaceState = await backend.endProjectHistoryGroup();
      onWorkspaceChange(changed ? await backend.undoProject() : ended);
    } catch {
      // The failure of the step is what the author is told about.
    }
    throw failure;
  }
  onWorkspaceChange(await backend.endProjectHistoryGroup());
  return result;
}
