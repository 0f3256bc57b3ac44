// The root of every window: the window's kind from the page address, the application's
// identity and the window's workspace state, kept current on "workspace-refresh".
import { useEffect, useState } from 'react';
import { type Backend, backend as sharedBackend } from './backend/backend';
import { inHost, listen } from './bridge';
import { MainShell } from './MainShell';
import { CenteredNotice } from './CenteredNotice';
import { CardWindow, ContinuousWindow, ProjectHistoryWindow } from './deferred';
import type { AppInfo, WorkspaceState } from './types';

const param = (name: string) => new URLSearchParams(window.location.search).get(name);
const valueOf = (name: string) => param(name) || null;

export const readers = {
  copyProgress: () => param('copyProgress') === '1',
  docsWindow: () => param('docsWindow') !== null,
  projectHistory: () => param('projectHistory') === '1',
  cardWindow: () => valueOf('cardWindow'),
  originBoard: () => valueOf('originBoard'),
  originFilter: () => valueOf('originFilter'),
  continuousWindow: () => valueOf('continuousWindow'),
  boardWindow: () => valueOf('boardWindow'),
  filterWindow: () => valueOf('filterWindow'),
};

export type WindowBody = 'copy-progress' | 'docs' | 'project-history' | 'card' | 'continuous' | 'main';

/** The body a window mounts, by the first parameter of its address that applies. */
export function windowBody(): WindowBody {
  if (readers.copyProgress()) return 'copy-progress';
  if (readers.docsWindow()) return 'docs';
  if (readers.projectHistory()) return 'project-history';
  if (readers.cardWindow()) return 'card';
  if (readers.continuousWindow()) return 'continuous';
  return 'main';
}

export interface CopyProgress {
  done: number;
  total: number;
  label: string;
}

export function CopyProgressView({ progress }: { progress: CopyProgress }) {
  return (
    <div className="absolute inset-0 flex items-center justify-center bg-black/40">
      <div role="dialog" aria-modal aria-label="Copying files" className="w-[360px] rounded-xl border border-line bg-raised p-4 shadow-2xl">
        <h2 className="text-sm font-semibold text-ink">Copying files</h2>
        <p aria-live="polite" className="mt-1 text-sm text-ink-muted">
          Copied {progress.done} of {progress.total} files
        </p>
        <p className="mt-1 truncate text-[12px] text-ink-faint">{progress.label}</p>
      </div>
    </div>
  );
}

export function AppRoot({ backend = sharedBackend }: { backend?: Backend }) {
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const [workspace, setWorkspace] = useState<WorkspaceState | null>(null);
  const [progress, setProgress] = useState<CopyProgress>({ done: 0, total: 0, label: '' });

  useEffect(() => {
    let live = true;
    Promise.all([backend.appInfo(), backend.workspaceState()]).then(
      ([info, state]) => {
        if (!live) return;
        setAppInfo(info);
        setWorkspace(state);
      },
      () => {},
    );
    const stops: Promise<() => void>[] = [];
    if (inHost()) {
      stops.push(
        listen('workspace-refresh', () => {
          backend.workspaceState().then((state: WorkspaceState) => live && setWorkspace(state), () => {});
        }),
      );
      if (readers.copyProgress()) {
        stops.push(listen<CopyProgress>('copy-progress', (e) => live && setProgress(e.payload)));
      }
    }
    return () => {
      live = false;
      stops.forEach((stop) => stop.then((unlisten) => unlisten(), () => {}));
    };
  }, [backend]);

  switch (windowBody()) {
    case 'copy-progress':
      return (
        <div className="relative h-full w-full bg-canvas">
          <CopyProgressView progress={progress} />
        </div>
      );
    case 'docs':
      return <CenteredNotice>The documentation is not available in this build.</CenteredNotice>;
    case 'project-history':
      return <ProjectHistoryWindow backend={backend} workspace={workspace} onWorkspaceChange={setWorkspace} />;
    case 'card':
      return (
        <CardWindow
          backend={backend}
          cardId={readers.cardWindow()!}
          workspace={workspace}
          onWorkspaceChange={setWorkspace}
          originBoard={readers.originBoard()}
          originFilter={readers.originFilter()}
        />
      );
    case 'continuous':
      return <ContinuousWindow backend={backend} boardId={readers.continuousWindow()!} workspace={workspace} onWorkspaceChange={setWorkspace} />;
    default: {
      const boardId = readers.boardWindow();
      const filterId = readers.filterWindow();
      return (
        <MainShell
          appInfo={appInfo}
          backend={backend}
          workspace={workspace}
          onWorkspaceChange={setWorkspace}
          initialBoardId={boardId}
          boardWindow={boardId !== null}
          initialFilterId={filterId}
          filterWindow={filterId !== null}
        />
      );
    }
  }
}
