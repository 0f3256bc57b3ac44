// The body of the documentation window: its own title bar (the window is frameless, like every
// window of the program) above the documentation area, in the application's appearance.
import type { Backend } from './backend/backend';
import { useAppPreferences } from './settings/useAppPreferences';
import { PlainTitleBar } from './TitleBar';

export function DocumentationWindow({ backend }: { backend: Backend }) {
  // The window takes the application's appearance and colour theme like the others.
  useAppPreferences(backend, null);
  return (
    <div className="flex h-full w-full flex-col bg-canvas text-ink">
      <PlainTitleBar title="Documentation — Norvi" />
      <main aria-label="Documentation" className="flex min-h-0 flex-1 items-center justify-center p-8">
        <div role="status" className="max-w-md rounded-lg border border-line bg-panel px-6 py-5 text-center shadow-sm">
          <h1 className="text-base font-semibold text-ink">Documentation</h1>
          <p className="mt-2 text-sm leading-relaxed text-ink">The documentation is not available in this build.</p>
        </div>
      </main>
    </div>
  );
}
