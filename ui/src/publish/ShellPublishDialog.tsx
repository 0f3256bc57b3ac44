// The publish dialog as the main window hosts it: opened for the board shown, for the present
// or for a history entry; the cover and the board's publish defaults are changed through the
// window's command wrapper, whose failures go to the window's error banner.
import { useCallback, useRef, useState } from 'react';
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
}

export function useShellPublishDialog({ backend, project, projectRoot, board, runWorkspaceCommand, onError }: ShellPublishDialogInput) {
  // Open with the history entry to publish from (null: the present).
  const [request, setRequest] = useState<{ entry: string | null } | null>(null);
  // The file the last publish wrote, told until the author dismisses it.
  const [published, setPublished] = useState<string | null>(null);
  const busy = useRef(false);
  // A new publish takes the place of the last one's notice.
  const open = useCallback((entry: string | null) => {
    setPublished(null);
    setRequest({ entry });
  }, []);
  const close = useCallback(() => setRequest(null), []);
  // The window's Escape: nothing while a publish is being written.
  const dismiss = useCallback(() => {
    if (!busy.current) setRequest(null);
  }, []);
  const onBusyChange = useCallback((now: boolean) => {
    busy.current = now;
  }, []);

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
        onBusyChange={onBusyChange}
      />
    );
  }
  const notice = published && <PublishedNoticeBar backend={backend} path={published} onDismiss={() => setPublished(null)} onError={onError} />;
  return { isOpen: request !== null, open, dismiss, element, notice };
}
