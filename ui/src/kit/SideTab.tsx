import type { ReactNode } from 'react';
import { mergeClassNames } from './classNames';
import type { RovingItemProps } from './roving';

/** One entry of a dialog's vertical list of sections: `item` is its tab list's `roving(…).item(index)`. */
export function SideTab({
  item,
  onSelect,
  className,
  children,
}: {
  item: RovingItemProps;
  onSelect: () => void;
  className?: string;
  children: ReactNode;
}) {
  return (
    <button
      type="button"
      {...item}
      onClick={onSelect}
      className={mergeClassNames(
        'rounded-md px-2.5 py-1.5 text-left text-sm',
        item['aria-selected'] ? 'bg-accent/20 text-ink ring-1 ring-accent/50' : 'text-ink-muted hover:bg-hover',
        className,
      )}
    >
      {children}
    </button>
  );
}
