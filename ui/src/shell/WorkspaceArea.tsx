// The content column of a project window: the welcome screen without a project, else the
// project's views (a chunk of their own, which the welcome screen does not read).
import { WelcomeScreen } from './WelcomeScreen';
import { ProjectWorkspace } from './projectDeferred';
import type { WorkspaceAreaProps } from './workspaceAreaProps';

export { type ContinuousToggle, toggleContinuousDocument } from './continuousToggle';
export type { ViewNavigation, WorkspaceAreaProps } from './workspaceAreaProps';

export function WorkspaceArea(props: WorkspaceAreaProps) {
  const { project, projectRoot } = props;
  if (!project || !projectRoot) {
    return (
      <main className="min-w-0 flex-1" style={{ backgroundImage: 'var(--destination-gradient)' }}>
        <WelcomeScreen
          recents={props.recents}
          restoringLastProject={props.restoringLastProject}
          onNewProject={props.onNewProject}
          onOpenProject={props.onOpenProject}
          onOpenRecent={props.onOpenRecent}
        />
      </main>
    );
  }
  return <ProjectWorkspace {...props} project={project} projectRoot={projectRoot} />;
}
