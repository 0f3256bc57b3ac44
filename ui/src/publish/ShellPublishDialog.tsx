// The publish dialog as the main window hosts it: opened for the board shown, for the present
// or for a history entry (the window holds whether it is open, and for what); the cover and the board's publish defaults are changed through the
// window's command wrapper, whose failures go to the window's error banner.
import { useCallback, useState } from 'react';
import type { Backend } from '../native/backend';
import type { Board, Project, WorkspaceState } from '../native/types';
import { asBoardRecord } from '../native/records';
import { deferred } from '../kit/deferred';
import { PublishedNoticeBar } from './PublishedNotice';

const PublishDialog = deferred(() => import('./PublishDialog').then((m) => m.PublishDialog), 'PublishDialog');

export interface ShellPublishDialogInput {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  board: Board | null;
  runWorkspaceCommand: (call: () => Promise<WorkspaceState>) => Promise<WorkspaceState | null>;
  onError: (message: string) => void;
  /** The dialog as the window holds it: open with the history entry to publish from (null: the present), or closed. */
  request: PublishRequest | null;
  /** Opens the dialog with what it publishes from, or closes it with null. */
  onRequestChange: (request: PublishRequest | null) => void;
  /** Told when a publish starts and stops being written: the window's Escape leaves the dialog open meanwhile. */
  onWritingChange: (writing: boolean) => void;
}

export type PublishRequest = { entry: string | null };

export function useShellPublishDialog({ backend, project, projectRoot, board, runWorkspaceCommand, onError, request, onRequestChange, onWritingChange }: ShellPublishDialogInput) {
  // The file the last publish wrote, told until the author dismisses it.
  const [published, setPublished] = useState<string | null>(null);
  // A new publish takes the place of the last one's notice: the notice goes as the dialog opens.
  const [opened, setOpened] = useState(request);
  if (opened !== request) {
    setOpened(request);
    if (request) setPublished(null);
  }
  const open = useCallback((entry: string | null) => onRequestChange({ entry }), [onRequestChange]);
  const close = useCallback(() => onRequestChange(null), [onRequestChange]);

  let element = null;
  if (request && project && board) {
    const record = project;
    const shown = asBoardRecord(board);
    element = (
      <PublishDialog
        key={shown.id}
        backend={backend}
        board={shown}
        catalog={record.fields ?? []}
        projectRoot={projectRoot}
        coverImage={record.coverImage ?? null}
        historyEntry={request.entry}
        onSetCover={(fileName, bytes) => void runWorkspaceCommand(() => backend.setProjectCover(fileName, bytes))}
        onClearCover={() => void runWorkspaceCommand(() => backend.clearProjectCover())}
        onSaveDefaults={(options) => runWorkspaceCommand(() => backend.updateBoardSettings(shown.id, { ...shown.settings, publish: options }))}
        onClose={close}
        onError={onError}
        onPublished={setPublished}
        onBusyChange={onWritingChange}
      />
    );
  }
  const notice = published && <PublishedNoticeBar backend={backend} path={published} onDismiss={() => setPublished(null)} onError={onError} />;
  return { open, element, notice };
}
