// The body of a board's continuous-document window: the board's continuous document under a
// one-line header, with the application's preferences and the project's theme applied.
import { useEffect, useMemo } from 'react';
import type { Backend } from '../native/backend';
import { CenteredNotice } from './CenteredNotice';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { useAppPreferences } from './settings/useAppPreferences';
import { boardById } from '../native/types';
import { ContinuousDocument } from '../boards/ContinuousDocument';
import { asBoardRecord } from '../native/records';
import type { CardEditorHost } from '../editor/CardEditor';
import type { WorkspaceState } from '../native/types';
import { projectOf } from '../native/types';
import { setWorkspace, stepProjectHistory, useWorkspace } from '../workspace/workspaceStore';

export function ContinuousWindow({ backend, boardId }: { backend: Backend; boardId: string }) {
  const workspace = useWorkspace();

  const openKind = workspace?.kind === 'project-open';
  useEffect(() => {
    if (openKind) return;
    let live = true;
    backend.workspaceState().then(
      (state: WorkspaceState) => {
        if (live) setWorkspace(state);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backend, openKind]);

  const project = projectOf(workspace);
  const themeId = project?.colorThemeId;
  useAppPreferences(backend, themeId);

  // The editor of the current card: errors are not shown in this window; links open card windows.
  const editorHost = useMemo<CardEditorHost>(() => {
    return {
      onNavigateCard: (cardId) => void backend.openOrFocusCardWindow(cardId, { originBoard: boardId }).catch(() => {}),
      onSplitCard: async (source, prefix, suffix) => {
        const result = await backend.splitCard(source, prefix, suffix, boardId);
        setWorkspace(result.state);
        return result.newCardId as string;
      },
      onProjectUndo: async (redo) => void (await stepProjectHistory(backend, redo)),
      onError: () => {},
    };
  }, [backend, boardId]);

  const board = project ? boardById(project, boardId) : undefined;
  if (!project || !board || workspace?.kind !== 'project-open') return <CenteredNotice>Opening Continuous document…</CenteredNotice>;
  return (
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <div className="flex h-full flex-col bg-canvas text-ink">
          <div className="shrink-0 truncate border-b border-line px-4 py-1.5 text-[12px] text-ink-muted">Continuous document — {board.name}</div>
          <div className="min-h-0 flex-1">
            <ContinuousDocument
              backend={backend}
              project={project}
              projectRoot={workspace.root}
              board={asBoardRecord(board)}
              anchorCardId={null}
              editorHost={editorHost}
              onError={() => {}}
            />
          </div>
        </div>
      </TooltipProvider>
    </ShortcutBindingsProvider>
  );
}
