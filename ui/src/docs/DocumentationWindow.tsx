// The documentation window: its own title bar with the window controls over the viewer.
import { Minus, Square, X } from 'lucide-react';
import type { Backend } from '../shell/backend/backend';
import { shellOp } from '../shell/bridge';
import { useAppPreferences } from '../shell/settings/useAppPreferences';
import { DocumentationViewer } from './DocumentationViewer';

const windowOp = (name: string) => () => void shellOp(`plugin:window|${name}`).catch(() => {});

const CONTROLS = [
  { label: 'Minimize', op: 'minimize', icon: <Minus className="size-4" />, hover: 'hover:bg-hover' },
  { label: 'Maximize', op: 'toggle_maximize', icon: <Square className="size-3.5" />, hover: 'hover:bg-hover' },
  { label: 'Close', op: 'close', icon: <X className="size-4" />, hover: 'hover:bg-red-700 hover:text-white' },
];

/** The window follows the application's appearance like every other window. */
export function DocumentationWindow({ backend }: { backend: Backend }) {
  useAppPreferences(backend, null);
  return (
    <div className="flex h-full flex-col bg-canvas">
      <header
        data-norvi-drag-region
        className="flex h-9 shrink-0 items-center border-b border-line pl-3"
        style={{ backgroundImage: 'var(--chrome-gradient)' }}
        onMouseDown={(event) => {
          if (event.button !== 0 || (event.target as Element).closest('button')) return;
          if (event.detail === 2) windowOp('internal_toggle_maximize')();
          else windowOp('start_dragging')();
        }}
      >
        <span data-window-title className="flex-1 truncate text-[13px] font-semibold text-ink">
          Norvi Documentation
        </span>
        <div className="flex h-full items-stretch">
          {CONTROLS.map((control) => (
            <button
              key={control.op}
              type="button"
              aria-label={control.label}
              className={`flex w-11 items-center justify-center text-ink-muted ${control.hover}`}
              onClick={windowOp(control.op)}
            >
              {control.icon}
            </button>
          ))}
        </div>
      </header>
      <main className="min-h-0 flex-1">
        <DocumentationViewer />
      </main>
    </div>
  );
}
