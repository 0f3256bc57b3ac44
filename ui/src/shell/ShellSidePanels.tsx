// The panels a project window shows beside its workspace: the AI panel, the References panel and
// a card's or a board's history, each one row of the table below. A panel is open while the
// window's store holds it under its row's id (the References panel is the page's comments store's,
// which the card editors open too); its action row opens it there. Each is drawn with the focus
// of a side panel: it goes in as the panel opens and back as it closes, and the keys pressed in
// the panel are its own (the board beside it does not take Enter on a panel's button).
import { Fragment, type ReactNode } from 'react';
import { SideFocus } from '../kit/sideFocus';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import { AiPanel, HistoryPanel, ReferencesPanel } from './deferred';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import type { useShellAi } from './useShellAi';
import type { AiPanelSession } from '../native/uiSession';
import { workspaceStore } from '../workspace/workspaceStore';
import { closeReferences } from '../editor/commentsHub';
import { changeAiPanel } from './windowSessions';
import { type WindowStore, setPanel, useWindowValue } from './windowStore';

export type HistoryScope = { kind: 'card' | 'board'; id: string };

export interface ShellSidePanelsProps {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  windowStore: WindowStore;
  ai: ReturnType<typeof useShellAi>;
  referencesShown: boolean;
  onPublishEntry: (entryId: string) => void;
  onSelectCard: (cardId: string) => void;
  onOpenCardBodyLocation: (cardId: string, line: number | null) => void;
  onShowBoard: (boardId: string) => void;
  onOpenTimelineEntity: (boardId: string, cardId: string | null) => void;
  onOpenSettings: (section: SettingsSectionId) => void;
  onError: (message: string | null) => void;
}

interface SidePanelRow {
  id: string;
  /** What the panel shows while open: what the window's store holds under the row's id unless given here. */
  open?: (p: ShellSidePanelsProps) => unknown;
  /** Whether the window can show the open panel now; always when absent. */
  shown?: (p: ShellSidePanelsProps) => boolean;
  /** How the panel closes (its close button, Escape in it): the window's store lets it go unless given here. */
  close?: () => void;
  /** The panel, given what it shows and how it closes. */
  draw: (p: ShellSidePanelsProps, open: unknown, close: () => void) => ReactNode;
}

/** The side panels, in the order they stand beside the workspace; a panel is added by adding its row. */
export const SIDE_PANELS: readonly SidePanelRow[] = [
  {
    id: 'ai',
    shown: (p) => !!p.project && p.ai.aiPanelAvailable,
    draw: (p, _, close) => <StoredAiPanel {...p} close={close} />,
  },
  {
    id: 'references',
    open: (p) => p.referencesShown || undefined,
    shown: (p) => !!p.project,
    close: closeReferences,
    draw: (p) => <ReferencesPanel backend={p.backend} project={p.project!} onOpenCard={p.onSelectCard} onError={p.onError} />,
  },
  {
    id: 'history',
    draw: (p, open, close) => {
      const scope = open as HistoryScope;
      return (
        <HistoryPanel
          key={`${scope.kind}-${scope.id}`}
          backend={p.backend}
          scope={scope}
          onError={p.onError}
          onClose={close}
          onPublish={scope.kind === 'board' ? (entry) => p.onPublishEntry(entry.id) : undefined}
        />
      );
    },
  },
];

// The AI panel at the width and with the provider the window's store holds, which it changes there.
function StoredAiPanel({ backend, project, ai, windowStore, close, ...p }: ShellSidePanelsProps & { close: () => void }) {
  const session = useWindowValue(windowStore, (w) => w.aiPanel);
  const change = (next: Partial<AiPanelSession>) => changeAiPanel({ workspace: workspaceStore, window: windowStore, native: backend }, next);
  return (
    <AiPanel
      backend={backend}
      project={project!}
      projectRoot={p.projectRoot}
      context={ai.aiContext}
      width={session.width}
      onWidthChange={(width) => change({ width })}
      providerId={session.providerId ?? null}
      onProviderChange={(providerId) => change({ providerId })}
      onClose={close}
      onOpenCardBodyLocation={p.onOpenCardBodyLocation}
      onOpenBoard={p.onShowBoard}
      onOpenTimelineEntity={p.onOpenTimelineEntity}
      onOpenSettings={() => p.onOpenSettings('ai')}
    />
  );
}

export function ShellSidePanels(p: ShellSidePanelsProps) {
  const panels = useWindowValue(p.windowStore, (w) => w.panels);
  return (
    <>
      {SIDE_PANELS.map((row) => {
        const open = row.open ? row.open(p) : panels[row.id];
        const shown = open !== undefined && (row.shown?.(p) ?? true);
        const close = row.close ?? (() => setPanel(p.windowStore, row.id, undefined));
        return (
          <Fragment key={row.id}>
            {shown && (
              <SideFocus ownsKeys onClose={close}>
                {row.draw(p, open, close)}
              </SideFocus>
            )}
          </Fragment>
        );
      })}
    </>
  );
}
