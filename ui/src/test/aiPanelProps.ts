import type { ComponentProps } from 'react';
import type { AiPanel } from '../ai/AiPanel';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';

export const panelProject = { name: 'Lighthouse', boards: [{ id: 'b1', name: 'Story', columns: [] }], cards: [] } as unknown as Project;

/** The AI panel's props in a test: the Lighthouse project on its Story board, callbacks that do nothing. */
export function aiPanelProps(backend: object, extra: Partial<ComponentProps<typeof AiPanel>> = {}): ComponentProps<typeof AiPanel> {
  return {
    backend: backend as unknown as Backend,
    project: panelProject,
    projectRoot: '/p',
    context: { board: { id: 'b1', name: 'Story' }, card: null },
    width: 380,
    onWidthChange: () => {},
    onClose: () => {},
    onOpenCardBodyLocation: () => {},
    onOpenBoard: () => {},
    onOpenSettings: () => {},
    ...extra,
  };
}
