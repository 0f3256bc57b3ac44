// The import dialog as a project window's shell hosts it: File → Import New Project and
// Project → Import File open it (the window holds whether it is open, and for what); its apply step writes a new project (with the "Copying files"
// layer over the window meanwhile) or fills the open project, and the shell adopts the answer.
import { useCallback, useState } from 'react';
import type { Backend } from '../native/backend';
import { type CopyProgress, CopyProgressView } from '../kit/CopyProgressView';
import type { WorkspaceState } from '../native/types';
import { deferred } from '../kit/deferred';
import { type ImportMode, type ImportPlan, type ImportResult, type ImportTargetBoard, importFileTarget, startingCopyProgress } from './importRules';
import { setWorkspace } from '../workspace/workspaceStore';

const ImportDialog = deferred(() => import('./ImportDialog').then((m) => m.ImportDialog), 'ImportDialog');

// How long the "Copying files" layer stands before the import starts, so that it is seen.
const PROGRESS_LEAD_MS = 400;

export interface ShellImportDialogInput {
  backend: Backend;
  /** Whether the window shows a project: a new project then opens in a window of its own. */
  projectOpen: boolean;
  /** The board shown in the main view, which receives an imported file's cards. */
  board: ImportTargetBoard | null;
  /** A new project opened in this window: the shell shows it on its default board. */
  onNewProjectOpened: (state: WorkspaceState & { kind: 'project-open' }) => void;
  rereadRecents: () => void;
  /** What the dialog imports while it is open, as the window holds it; null while it is closed. */
  mode: ImportMode | null;
  /** Opens the dialog for what it imports, or closes it with null. */
  onModeChange: (mode: ImportMode | null) => void;
  /** Told when an import starts and stops being written: the window's Escape leaves the dialog open meanwhile. */
  onWritingChange: (writing: boolean) => void;
}

export function useShellImportDialog({ backend, projectOpen, board, onNewProjectOpened, rereadRecents, mode, onModeChange, onWritingChange }: ShellImportDialogInput) {
  const [progress, setProgress] = useState<CopyProgress | null>(null);
  const close = useCallback(() => onModeChange(null), [onModeChange]);

  const apply = async (importMode: ImportMode, plan: ImportPlan, destination: string, name: string) => {
    const intoThisWindow = !projectOpen;
    onWritingChange(true);
    try {
      if (importMode === 'new-project') {
        setProgress(startingCopyProgress(plan));
        await new Promise((resolve) => setTimeout(resolve, PROGRESS_LEAD_MS));
        const result: ImportResult = await backend.applyImportNewProject(destination, name, plan);
        backend.recordNewProjectParent(destination).catch(() => {});
        if (intoThisWindow && result.workspace.kind === 'project-open') onNewProjectOpened(result.workspace);
      } else {
        const target = importFileTarget(board);
        const result = (await backend.applyImportFile(plan, target.board, target.column)) as ImportResult;
        setWorkspace(result.workspace);
      }
      rereadRecents();
    } finally {
      onWritingChange(false);
      setProgress(null);
    }
  };

  const element = (
    <>
      {mode && (
        <ImportDialog
          key={mode}
          backend={backend}
          mode={mode}
          onApply={(plan, destination, name) => apply(mode, plan, destination, name)}
          onClose={close}
        />
      )}
      {progress && <CopyProgressView progress={progress} />}
    </>
  );

  return { element };
}
