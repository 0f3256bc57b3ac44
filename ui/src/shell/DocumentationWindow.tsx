// The documentation window: the program's own title bar with the window controls (the window is
// frameless, like every window of the program) over the viewer, in the application's appearance.
import type { Backend } from '../native/backend';
import { useAppPreferences } from './settings/useAppPreferences';
import { PlainTitleBar } from './TitleBar';
import { DocumentationViewer } from '../docs/DocumentationViewer';

export function DocumentationWindow({ backend }: { backend: Backend }) {
  useAppPreferences(backend, null);
  return (
    <div className="flex h-full w-full flex-col bg-canvas text-ink">
      <PlainTitleBar title="Documentation — Norvi" />
      <main className="min-h-0 flex-1">
        <DocumentationViewer />
      </main>
    </div>
  );
}
