// The welcome screen of a window without a project.
import { FolderOpen, LoaderCircle, Plus } from 'lucide-react';
import { Button } from '../kit/Button';
import { recentProjectDisplayName } from './homeRules';
import type { RecentProject } from '../native/types';

export function WelcomeScreen({
  recents,
  restoringLastProject,
  onNewProject,
  onOpenProject,
  onOpenRecent,
}: {
  recents: RecentProject[];
  restoringLastProject: boolean;
  onNewProject: () => void;
  onOpenProject: () => void;
  onOpenRecent: (path: string) => void;
}) {
  if (restoringLastProject) {
    return (
      <div aria-busy aria-live="polite" className="flex h-full flex-col items-center justify-center gap-2 text-ink-muted">
        <LoaderCircle aria-hidden className="size-6 animate-spin text-accent" />
        <p className="text-sm font-medium text-ink">Opening project…</p>
        <p className="text-sm">Restoring your last project.</p>
      </div>
    );
  }
  return (
    <div className="flex h-full items-center justify-center overflow-y-auto p-8">
      <section aria-label="Welcome" className="w-[min(520px,100%)]">
        <h1 className="text-3xl font-semibold tracking-tight text-ink">Welcome</h1>
        <p className="mt-2 text-sm text-ink-muted">A project is a folder on your disk. Each open project gets its own window.</p>
        <div className="mt-6 flex gap-2">
          <Button type="button" variant="primary" size="md" onClick={onNewProject}>
            <Plus /> New Project
          </Button>
          <Button type="button" variant="outline" size="md" onClick={onOpenProject}>
            <FolderOpen /> Open a project folder
          </Button>
        </div>
        {recents.length > 0 && (
          <div className="mt-8">
            <h2 className="text-[12px] font-semibold uppercase tracking-wider text-ink-faint">Recent projects</h2>
            <ul className="mt-2 flex flex-col gap-1">
              {recents.slice(0, 5).map((recent) => {
                const name = recentProjectDisplayName(recent);
                return (
                  <li key={recent.path}>
                    {recent.missing ? (
                      <div className="rounded-md px-2 py-1.5 text-ink-faint">
                        <div className="text-sm">{name} (missing)</div>
                        <div className="truncate text-[12px]">{recent.path}</div>
                      </div>
                    ) : (
                      <a
                        href="#open-recent"
                        onClick={(e) => {
                          e.preventDefault();
                          onOpenRecent(recent.path);
                        }}
                        className="block rounded-md px-2 py-1.5 hover:bg-hover"
                      >
                        <div className="text-sm font-medium text-ink">{name}</div>
                        <div className="truncate text-[12px] text-ink-muted">{recent.path}</div>
                      </a>
                    )}
                  </li>
                );
              })}
            </ul>
          </div>
        )}
      </section>
    </div>
  );
}
