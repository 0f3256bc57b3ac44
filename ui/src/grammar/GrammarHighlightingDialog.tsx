// The dialog "Grammar highlighting settings": what the marks over the text mean, one switch per
// category with its colour, and "Select All". Each change of the switches is handed on to be
// stored over the stored state.
import { Button } from '../kit/Button';
import { ModalDialog } from '../kit/Dialog';
import { effectiveCategories, GRAMMAR_CATEGORIES, type GrammarHighlightingState } from './categories';
import { GrammarSwatch } from './GrammarLegend';
import { MarksLegend } from './MarksLegend';

export function GrammarHighlightingDialog({
  state,
  onChange,
  onClose,
}: {
  state: GrammarHighlightingState;
  /** The switches changed, by category. */
  onChange: (categories: Record<string, boolean>) => void;
  onClose: () => void;
}) {
  const effective = effectiveCategories(state);
  const all = GRAMMAR_CATEGORIES.every(({ id }) => effective[id]);
  const set = onChange;
  return (
    <ModalDialog label="Grammar highlighting settings" className="flex max-h-[90vh] w-[min(460px,94vw)] flex-col">
      <header className="flex items-center gap-2 border-b border-line px-4 py-3">
        <h2 className="text-base font-semibold text-ink">Grammar highlighting settings</h2>
      </header>
      <div className="min-h-0 flex-1 overflow-y-auto px-4 py-3">
        <p className="mb-3 text-[12px] text-ink-muted">Highlights appear on Story cards when Highlight Grammar is on. Dialogue defaults off.</p>
        <MarksLegend categories={effective} />
        <label className="mb-2 flex items-center gap-2 border-b border-line/60 pb-2 text-sm font-medium text-ink">
          <input
            type="checkbox"
            className="accent-[rgb(var(--color-accent-rgb))]"
            checked={all}
            onChange={(event) => set(Object.fromEntries(GRAMMAR_CATEGORIES.map(({ id }) => [id, event.target.checked])))}
          />
          Select All
        </label>
        <ul className="flex flex-col">
          {GRAMMAR_CATEGORIES.map(({ id, label }) => (
            <li key={id}>
              <label className="flex items-center gap-2.5 rounded-md px-1 py-1 text-sm text-ink hover:bg-hover">
                <input
                  type="checkbox"
                  className="accent-[rgb(var(--color-accent-rgb))]"
                  checked={effective[id]}
                  onChange={(event) => set({ [id]: event.target.checked })}
                />
                <GrammarSwatch category={id} className="h-3.5 w-6 border border-line/60" />
                {label}
              </label>
            </li>
          ))}
        </ul>
      </div>
      <footer className="flex justify-end border-t border-line px-4 py-3">
        <Button type="button" variant="outline" size="md" onClick={onClose}>
          Close
        </Button>
      </footer>
    </ModalDialog>
  );
}
