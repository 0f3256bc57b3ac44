// The body of the project-history window: the whole project's history for the project of the
// window, with the board last shown in the main window as its context, in the application's
// look and the project's colour theme.
import { useEffect, useState } from 'react';
import type { Backend } from '../native/backend';
import { CenteredNotice } from './CenteredNotice';
import { ErrorBanner } from './ErrorBanner';
import { shellOp } from '../native/bridge';
import type { UiSession } from '../native/uiSession';
import { projectOf, rootOf } from '../native/types';
import { ProjectHistoryView } from '../history/ProjectHistoryView';
import { PublishDialog } from '../publish/PublishDialog';
import { PublishedNoticeBar } from '../publish/PublishedNotice';
import { NoticeStack } from '../kit/NoticeBar';
import { asBoardRecord } from '../native/records';
import { useAppPreferences } from './settings/useAppPreferences';
import { useWorkspace } from '../workspace/workspaceStore';

export function ProjectHistoryWindow({ backend }: { backend: Backend }) {
  const workspace = useWorkspace();
  const [contextBoard, setContextBoard] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [publishEntry, setPublishEntry] = useState<string | null>(null);
  const [published, setPublished] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    backend.getUiSession().then(
      (stored: UiSession) => live && setContextBoard(stored.lastSelection?.kind === 'board' ? stored.lastSelection.id : null),
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backend]);

  const project = projectOf(workspace);
  useAppPreferences(backend, project?.colorThemeId);
  if (!project) return <CenteredNotice>Open a project to browse its history.</CenteredNotice>;
  const boardContext = contextBoard && project.boards.some((b) => b.id === contextBoard) ? contextBoard : null;
  const publishBoard = publishEntry !== null ? project.boards.find((b) => b.id === boardContext) : undefined;
  const nothing = () => {};
  return (
    <main className="flex h-full flex-col">
      <div className="min-h-0 flex-1">
        <ProjectHistoryView
          backend={backend}
          project={project}
          boardContext={boardContext}
          onPublish={(entry) => {
            setPublished(null);
            setPublishEntry(entry.id);
          }}
          onClose={() => void shellOp('plugin:window|close').catch(() => {})}
          onError={setError}
        />
      </div>
      {publishBoard && (
        <PublishDialog
          backend={backend}
          board={asBoardRecord(publishBoard)}
          catalog={project.fields ?? []}
          projectRoot={rootOf(workspace)}
          coverImage={project.coverImage ?? null}
          historyEntry={publishEntry}
          onSetCover={nothing}
          onClearCover={nothing}
          onSaveDefaults={nothing}
          onClose={() => setPublishEntry(null)}
          onError={setError}
          onPublished={setPublished}
        />
      )}
      <NoticeStack>
        {published && <PublishedNoticeBar backend={backend} path={published} onDismiss={() => setPublished(null)} onError={setError} />}
        {error && <ErrorBanner message={error} onDismiss={() => setError(null)} />}
      </NoticeStack>
    </main>
  );
}
