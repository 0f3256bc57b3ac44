// A bar under the card editor's header that writes one thing into the card (a caption, a
// note): its inputs, the button that applies them and Cancel. Escape closes it. The bar stays
// while the focus is elsewhere; what it holds when the window goes is applied then, as its button
// would (before the card's drafts are sent).
import { useRef, type ReactNode } from 'react';
import { type LeftField, useFlushCommit } from '../kit/draftFlushes';

export const EDITOR_BAR_FIELD = 'h-7 rounded-md border border-line bg-panel px-2 text-xs text-ink outline-none focus:border-accent';

export function EditorBar({
  field,
  label,
  submitLabel,
  typed,
  canSubmit = true,
  onSubmit,
  onClose,
  children,
}: {
  field: LeftField;
  label: string;
  submitLabel: string;
  /** Whether the bar holds something the author typed (nothing is applied for a bar only opened). */
  typed: boolean;
  canSubmit?: boolean;
  onSubmit: () => void;
  onClose: () => void;
  children: ReactNode;
}) {
  const flushed = useRef(false);
  useFlushCommit(field, () => {
    if (!typed || !canSubmit || flushed.current) return;
    flushed.current = true;
    onSubmit();
  });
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
