// The spelling service and the grammar highlighting state of a window that keeps no preferences
// of its own (card and continuous-document windows): both read what they need themselves.
import type { ReactNode } from 'react';
import type { Backend } from '../native/backend';
import { projectOf, rootOf, type WorkspaceState } from '../native/types';
import { GrammarStateProvider } from '../grammar/grammarStore';
import { SpellingProvider } from './SpellingProvider';

export function WritingAidsProviders({
  backend,
  workspace,
  children,
}: {
  backend: Backend;
  workspace: WorkspaceState | null;
  children: ReactNode;
}) {
  const project = projectOf(workspace);
  const projectRoot = rootOf(workspace);
  return (
    <SpellingProvider backend={backend} project={project} projectRoot={projectRoot}>
      <GrammarStateProvider backend={backend} project={project} projectRoot={projectRoot}>
        {children}
      </GrammarStateProvider>
    </SpellingProvider>
  );
}
