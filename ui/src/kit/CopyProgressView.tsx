// The "Copying files" layer: the body of the copy-progress window, and the layer a main window
// shows over itself while an import writes a new project.
import { useRef } from 'react';
import { useModalDialog } from './modalFocus';

export interface CopyProgress {
  done: number;
  total: number;
  label: string;
}

export function CopyProgressView({ progress }: { progress: CopyProgress }) {
  const box = useRef<HTMLDivElement>(null);
  useModalDialog(box);
  return (
    <div className="absolute inset-0 z-50 flex items-center justify-center bg-black/40">
      <div ref={box} role="dialog" aria-modal aria-label="Copying files" className="w-[360px] rounded-xl border border-line bg-raised p-4 shadow-2xl">
        <h2 className="text-sm font-semibold text-ink">Copying files</h2>
        <p aria-live="polite" className="mt-1 text-sm text-ink-muted">
          Copied {progress.done} of {progress.total} files
        </p>
        <p className="mt-1 truncate text-[12px] text-ink-faint">{progress.label}</p>
      </div>
    </div>
  );
}
