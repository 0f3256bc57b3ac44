// The panels a project window shows beside its workspace: the AI panel, the References panel and
// a card's or a board's history.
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
  onOpenSettings: (section: SettingsSectionId) => void;
  onError: (message: string | null) => void;
}

export function ShellSidePanels(p: ShellSidePanelsProps) {
  const { backend, project, ai, stored } = p;
  return (
    <>
      {project && ai.panelShown && (
        <AiPanel
          backend={backend}
          project={project}
          projectRoot={p.projectRoot}
          context={ai.aiContext}
          width={stored.aiPanelSession.width}
          onWidthChange={(width) => stored.storeAiPanelSession({ ...stored.aiPanelSession, width })}
          providerId={stored.aiPanelSession.providerId ?? null}
          onProviderChange={(providerId) => stored.storeAiPanelSession({ ...stored.aiPanelSession, providerId })}
          onClose={ai.closePanel}
          onOpenCardBodyLocation={p.onOpenCardBodyLocation}
          onOpenBoard={p.onShowBoard}
          onOpenSettings={() => p.onOpenSettings('ai')}
        />
      )}
      {project && p.referencesShown && <ReferencesPanel backend={backend} project={project} onOpenCard={p.onSelectCard} onError={p.onError} />}
      {p.historyPanel && (
        <HistoryPanel
          key={`${p.historyPanel.kind}-${p.historyPanel.id}`}
          backend={backend}
          scope={p.historyPanel}
          onError={p.onError}
          onClose={p.onCloseHistory}
          onPublish={p.historyPanel.kind === 'board' ? (entry) => p.onPublishEntry(entry.id) : undefined}
        />
      )}
    </>
  );
}
