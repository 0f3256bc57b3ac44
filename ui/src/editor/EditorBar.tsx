// A bar under the card editor's header that writes one thing into the card (a caption, a
// note): its inputs, the button that applies them and Cancel. Escape closes it.
import type { ReactNode } from 'react';

export const EDITOR_BAR_FIELD = 'h-7 rounded-md border border-line bg-panel px-2 text-xs text-ink outline-none focus:border-accent';

export function EditorBar({
  label,
  submitLabel,
  canSubmit = true,
  onSubmit,
  onClose,
  children,
}: {
  label: string;
  submitLabel: string;
  canSubmit?: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  return (
    <form
      aria-label={label}
      className="flex flex-wrap items-center gap-1.5 border-b border-line/60 px-3 py-1.5 text-xs text-ink-muted"
      onSubmit={(event) => {
        event.preventDefault();
        if (canSubmit) onSubmit();
      }}
      onKeyDown={(event) => {
        if (event.key === 'Escape') {
          event.preventDefault();
          onClose();
        }
      }}
    >
      {children}
      <button
        type="submit"
        disabled={!canSubmit}
        className="h-7 rounded-md bg-accent/20 px-3 text-xs text-ink hover:bg-accent/30 disabled:opacity-50 disabled:hover:bg-accent/20"
      >
        {submitLabel}
      </button>
      <button type="button" className="h-7 rounded-md px-2 text-xs hover:bg-hover hover:text-ink" onClick={onClose}>
        Cancel
      </button>
    </form>
  );
}
