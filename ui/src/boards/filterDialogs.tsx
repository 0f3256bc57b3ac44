// The filter actions of the navigation and the tab strip: new, edit, rename and delete, with
// their dialogs. A dialog closes once its command has answered, whatever the answer; a failure
// shows in the window's error banner.
import type { Backend } from '../native/backend';
import type { WorkspaceState } from '../native/types';
import type { Runner } from './crossBoardMove';
import { ConfirmDialog, NamePrompt } from './dialogs';
import { deferred } from '../kit/deferred';
import type { ProjectRecord } from '../native/records';

const FilterEditor = deferred(() => import('./FilterEditor').then((m) => m.FilterEditor), 'FilterEditor');

/** The filter dialog open: the filter editor (for a new filter without an id), Rename or Delete Filter. */
export type FilterDialog = { kind: 'editor'; filterId: string | null } | { kind: 'rename'; filterId: string } | { kind: 'delete'; filterId: string };

/** The newest filter bearing a name: the one just made when several share it. */
const newestNamed = (state: WorkspaceState, name: string) =>
  state.kind === 'project-open' ? [...(state.project.filters ?? [])].reverse().find((f) => f.name === name) : undefined;

/** The filter dialogs over the one the window holds open (`open`, changed through `setOpen`). */
export function useFilterDialogs(
  backend: Backend,
  project: ProjectRecord | null,
  run: Runner,
  onShowFilter: (filterId: string) => void,
  open: FilterDialog | null,
  setOpen: (dialog: FilterDialog | null) => void,
) {
  const close = () => setOpen(null);
  let dialog = null;
  if (open && project) {
    const saved = project.filters?.find((f) => f.id === open.filterId);
    if (open.kind === 'editor')
      dialog = (
        <FilterEditor
          project={project}
          filterId={open.filterId}
          onCancel={close}
          onCreate={async (name, criteria) => {
            close();
            const state = await run(() => backend.createFilter(name, criteria));
            const made = state && newestNamed(state, name);
            if (made) onShowFilter(made.id);
          }}
          onUpdate={async (filterId, name, criteria) => {
            await run(() => backend.updateFilter(filterId, name, criteria));
            close();
            onShowFilter(filterId);
          }}
        />
      );
    else if (open.kind === 'rename' && saved)
      dialog = (
        <NamePrompt
          title="Rename Filter"
          label="Name"
          initial={saved.name}
          confirmLabel="Save"
          onCancel={close}
          onSubmit={async (name) => {
            await run(() => backend.renameFilter(saved.id, name));
            close();
          }}
        />
      );
    else if (open.kind === 'delete' && saved)
      dialog = (
        <ConfirmDialog
          title="Delete Filter"
          message="Delete this saved filter? Your cards are not deleted."
          onCancel={close}
          onConfirm={async () => {
            await run(() => backend.deleteFilter(saved.id));
            close();
          }}
        />
      );
  }
  return {
    dialog,
    newFilter: () => setOpen({ kind: 'editor', filterId: null }),
    editFilter: (filterId: string) => setOpen({ kind: 'editor', filterId }),
    renameFilter: (filterId: string) => setOpen({ kind: 'rename', filterId }),
    deleteFilter: (filterId: string) => setOpen({ kind: 'delete', filterId }),
  };
}
