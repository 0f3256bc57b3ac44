import type { ReactNode } from 'react';
import { mergeClassNames } from './classNames';

/** One entry of a dialog's vertical list of sections. */
export function SideTab({
  selected,
  onSelect,
  className,
  children,
}: {
  selected: boolean;
  onSelect: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      role="tab"
      aria-selected={selected}
      onClick={onSelect}
      className={mergeClassNames(
        'rounded-md px-2.5 py-1.5 text-left text-sm',
        selected ? 'bg-accent/20 text-ink ring-1 ring-accent/50' : 'text-ink-muted hover:bg-hover',
        className,
      )}
    >
      {children}
    </button>
  );
}
