// The root of every window: the window's kind from the page address, the application's
// identity, and the window's workspace store loaded and kept current on "workspace-refresh".
import { useEffect, useState } from 'react';
import { type Backend, backend as sharedBackend } from '../native/backend';
import { inHost, listen } from '../native/bridge';
import { WritingAidsProviders } from '../spelling/WritingAidsProviders';
import { openDocumentationLink } from '../docs/documentation';
import { HrefLinkContext } from '../editor/hrefLinks';
import { CardWindow, ContinuousWindow, DocumentationWindow, MainShell, ProjectHistoryWindow, readers, windowBody } from './windowBodies';

export { readers, windowBody, type WindowBody } from './windowBodies';
import { type CopyProgress, CopyProgressView } from '../kit/CopyProgressView';
import type { AppInfo } from '../native/types';
import { followWorkspaceRefreshes, setWorkspace, useWorkspace } from '../workspace/workspaceStore';

export function AppRoot({ backend = sharedBackend }: { backend?: Backend }) {
  return (
    <HrefLinkContext.Provider value={openDocumentationLink}>
      <WindowRoot backend={backend} />
    </HrefLinkContext.Provider>
  );
}

function WindowRoot({ backend }: { backend: Backend }) {
  const [appInfo, setAppInfo] = useState<AppInfo | null>(null);
  const workspace = useWorkspace();
  const [progress, setProgress] = useState<CopyProgress>({ done: 0, total: 0, label: '' });

  useEffect(() => {
    let live = true;
    Promise.all([backend.appInfo(), backend.workspaceState()]).then(
      ([info, state]) => {
        if (!live) return;
        // The native side writes the application's name and version as its own JSON text.
        setAppInfo(info as AppInfo);
        setWorkspace(state);
      },
      () => {},
    );
    const stopRefreshes = followWorkspaceRefreshes(backend);
    const stops: Promise<() => void>[] = [];
    if (inHost() && readers.copyProgress()) stops.push(listen<CopyProgress>('copy-progress', (e) => live && setProgress(e.payload)));
    return () => {
      live = false;
      stopRefreshes();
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
      return <DocumentationWindow backend={backend} />;
    case 'project-history':
      return <ProjectHistoryWindow backend={backend} />;
    case 'card':
      return (
        <WritingAidsProviders backend={backend} workspace={workspace}>
          <CardWindow
            appInfo={appInfo}
            backend={backend}
            cardId={readers.cardWindow()!}
            originBoard={readers.originBoard()}
            originFilter={readers.originFilter()}
          />
        </WritingAidsProviders>
      );
    case 'continuous':
      return (
        <WritingAidsProviders backend={backend} workspace={workspace}>
          <ContinuousWindow backend={backend} boardId={readers.continuousWindow()!} />
        </WritingAidsProviders>
      );
    default: {
      const boardId = readers.boardWindow();
      const filterId = readers.filterWindow();
      return (
        <MainShell
          appInfo={appInfo}
          backend={backend}
          initialBoardId={boardId}
          boardWindow={boardId !== null}
          initialFilterId={filterId}
          filterWindow={filterId !== null}
        />
      );
    }
  }
}
