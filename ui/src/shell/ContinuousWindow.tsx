// The body of a board's continuous-document window: the board's continuous document under a
// one-line header, with the application's preferences and the project's theme applied.
import { useEffect, useMemo, useState } from 'react';
import type { Backend } from '../native/backend';
import { CenteredNotice } from './CenteredNotice';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { useAppPreferences } from './settings/useAppPreferences';
import { boardById } from '../native/types';
import { ContinuousDocument } from '../boards/ContinuousDocument';
import { asBoardRecord, asProjectRecord } from '../native/records';
import type { CardEditorHost } from '../editor/CardEditor';
import type { WorkspaceState } from '../native/types';
import { projectOf } from '../native/types';

export function ContinuousWindow({
  backend,
  boardId,
  workspace,
  onWorkspaceChange,
}: {
  backend: Backend;
  boardId: string;
  workspace: WorkspaceState | null;
  onWorkspaceChange: (state: WorkspaceState) => void;
}) {
  const [local, setLocal] = useState<WorkspaceState | null>(workspace);
  useEffect(() => setLocal(workspace), [workspace]);

  const openKind = local?.kind === 'project-open';
  useEffect(() => {
    if (openKind) return;
    let live = true;
    backend.workspaceState().then(
      (state: WorkspaceState) => {
        if (!live) return;
        setLocal(state);
        onWorkspaceChange(state);
      },
      () => {},
    );
    return () => {
      live = false;
    };
  }, [backend, openKind, onWorkspaceChange]);

  const project = projectOf(local);
  const themeId = project?.colorThemeId;
  useAppPreferences(backend, themeId);

  // The editor of the current card: errors are not shown in this window; links open card windows.
  const editorHost = useMemo<CardEditorHost>(() => {
    const take = (state: WorkspaceState) => {
      setLocal(state);
      onWorkspaceChange(state);
    };
    return {
      onNavigateCard: (cardId) => void backend.openOrFocusCardWindow(cardId, { originBoard: boardId }).catch(() => {}),
      onSplitCard: async (source, prefix, suffix) => {
        const result = await backend.splitCard(source, prefix, suffix, boardId);
        take(result.state);
        return result.newCardId as string;
      },
      onProjectUndo: async (redo) => take(await (redo ? backend.redoProject() : backend.undoProject())),
      onWorkspaceChange: take,
      onError: () => {},
    };
  }, [backend, boardId, onWorkspaceChange]);

  const board = project ? boardById(project, boardId) : undefined;
  if (!project || !board || local?.kind !== 'project-open') return <CenteredNotice>Opening Continuous document…</CenteredNotice>;
  return (
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <div className="flex h-full flex-col bg-canvas text-ink">
          <div className="shrink-0 truncate border-b border-line px-4 py-1.5 text-[12px] text-ink-muted">Continuous document — {board.name}</div>
          <div className="min-h-0 flex-1">
            <ContinuousDocument
              backend={backend}
              project={asProjectRecord(project)}
              projectRoot={local.root}
              board={asBoardRecord(board)}
              anchorCardId={null}
              editorHost={editorHost}
              onWorkspaceChange={(state) => {
                setLocal(state);
                onWorkspaceChange(state);
              }}
              onError={() => {}}
            />
          </div>
        </div>
      </TooltipProvider>
    </ShortcutBindingsProvider>
  );
}
