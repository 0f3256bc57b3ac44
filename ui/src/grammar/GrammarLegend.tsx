// What the colours of grammar highlighting mean: a swatch drawn in a category's colour, and the
// legend an author opens from the grammar highlighting status of the window, a small popover that
// lists every category's colour with its name (those switched off marked so).
import { type ReactNode, type RefObject, useCallback, useEffect, useRef, useState } from 'react';
import { mergeClassNames } from '../kit/classNames';
import { usePressOutside } from '../kit/pressOutside';
import { useOptionalShortcutBindings } from '../kit/ShortcutBindings';
import { effectiveCategories, GRAMMAR_CATEGORIES, type GrammarCategory, grammarColour } from './categories';
import { useGrammarState } from './grammarStore';

export function GrammarSwatch({ category, className }: { category: GrammarCategory; className?: string }) {
  return (
    <span
      aria-hidden
      className={mergeClassNames('grammar-swatch inline-block shrink-0', className)}
      data-grammar-swatch={category}
      style={{ background: grammarColour(category) }}
    />
  );
}

/** The legend's list: each category in the table's order with its colour and name. */
export function GrammarColourList({ categories }: { categories: Record<GrammarCategory, boolean> }) {
  return (
    <ul className="grid grid-cols-2 gap-x-4 gap-y-1">
      {GRAMMAR_CATEGORIES.map(({ id, label }) => (
        <li key={id} data-grammar-legend={id} className={mergeClassNames('flex items-center gap-2', !categories[id] && 'text-ink-faint')}>
          <GrammarSwatch category={id} className="h-3 w-5 border border-line/60" />
          <span>{label}</span>
          {!categories[id] && <span className="text-[11px]">(off)</span>}
        </li>
      ))}
    </ul>
  );
}

/** The legend over its button while it is open: a press outside it or Escape closes it. */
function LegendPopover({ within, onClose }: { within: RefObject<HTMLElement | null>; onClose: () => void }) {
  const state = useGrammarState();
  const shortcuts = useOptionalShortcutBindings();
  const register = shortcuts?.register;
  useEffect(
    () =>
      register?.('global.escape.dismiss', () => {
        onClose();
      }),
    [register, onClose],
  );
  usePressOutside(within, onClose);
  return (
    <div
      role="dialog"
      aria-label="Grammar colours"
      className="absolute bottom-full left-0 z-50 mb-1 w-[min(440px,90vw)] rounded-md border border-line bg-panel px-3 py-2 text-[12px] text-ink shadow-lg"
    >
      <h3 className="mb-1.5 text-[11px] font-medium uppercase tracking-wide text-ink-muted">Grammar colours</h3>
      <GrammarColourList categories={effectiveCategories(state)} />
    </div>
  );
}

/** The grammar highlighting status (`children`) as a button that opens the legend above it. */
export function GrammarLegendButton({ children }: { children: ReactNode }) {
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLSpanElement>(null);
  const close = useCallback(() => setOpen(false), []);
  return (
    <span ref={root} className="relative flex items-center">
      <button
        type="button"
        aria-haspopup="dialog"
        aria-expanded={open}
        title="What the grammar colours mean"
        onClick={() => setOpen((shown) => !shown)}
        className="rounded px-1 hover:text-ink"
      >
        {children}
      </button>
      {open && <LegendPopover within={root} onClose={close} />}
    </span>
  );
}
