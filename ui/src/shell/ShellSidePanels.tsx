// The panels a project window shows beside its workspace: the AI panel, the References panel and
// a card's or a board's history, each one row of the table below.
import { Fragment, type ReactNode } from 'react';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import { AiPanel, HistoryPanel, ReferencesPanel } from './deferred';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import type { useShellAi } from './useShellAi';
import type { useStoredSession } from './useStoredSession';

export type HistoryScope = { kind: 'card' | 'board'; id: string };

export interface ShellSidePanelsProps {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  ai: ReturnType<typeof useShellAi>;
  stored: ReturnType<typeof useStoredSession>;
  referencesShown: boolean;
  historyPanel: HistoryScope | null;
  onCloseHistory: () => void;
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
  /** Whether the window shows the panel now. */
  shown: (p: ShellSidePanelsProps) => boolean;
  draw: (p: ShellSidePanelsProps) => ReactNode;
}

/** The side panels, in the order they stand beside the workspace; a panel is added by adding its row. */
export const SIDE_PANELS: readonly SidePanelRow[] = [
  {
    id: 'ai',
    shown: (p) => !!p.project && p.ai.panelShown,
    draw: ({ backend, project, ai, stored, ...p }) => (
      <AiPanel
        backend={backend}
        project={project!}
        projectRoot={p.projectRoot}
        context={ai.aiContext}
        width={stored.aiPanelSession.width}
        onWidthChange={(width) => stored.storeAiPanelSession({ ...stored.aiPanelSession, width })}
        providerId={stored.aiPanelSession.providerId ?? null}
        onProviderChange={(providerId) => stored.storeAiPanelSession({ ...stored.aiPanelSession, providerId })}
        onClose={ai.closePanel}
        onOpenCardBodyLocation={p.onOpenCardBodyLocation}
        onOpenBoard={p.onShowBoard}
        onOpenTimelineEntity={p.onOpenTimelineEntity}
        onOpenSettings={() => p.onOpenSettings('ai')}
      />
    ),
  },
  {
    id: 'references',
    shown: (p) => !!p.project && p.referencesShown,
    draw: (p) => <ReferencesPanel backend={p.backend} project={p.project!} onOpenCard={p.onSelectCard} onError={p.onError} />,
  },
  {
    id: 'history',
    shown: (p) => !!p.historyPanel,
    draw: (p) => {
      const scope = p.historyPanel!;
      return (
        <HistoryPanel
          key={`${scope.kind}-${scope.id}`}
          backend={p.backend}
          scope={scope}
          onError={p.onError}
          onClose={p.onCloseHistory}
          onPublish={scope.kind === 'board' ? (entry) => p.onPublishEntry(entry.id) : undefined}
        />
      );
    },
  },
];

export function ShellSidePanels(p: ShellSidePanelsProps) {
  return (
    <>
      {SIDE_PANELS.map((row) => (
        <Fragment key={row.id}>{row.shown(p) && row.draw(p)}</Fragment>
      ))}
    </>
  );
}
