// The groups whose role promises the arrow keys: a tab list, a radio group, a list box. Each is
// one Tab stop, its selected item (its first while none is): the arrow keys of its orientation
// move the focus to the item before or after, Home and End to the first and the last. In a tab
// list and a radio group the item moved to is chosen as well (the section shown, the value set),
// through its own click; in a list box, and in a tab list whose tabs do more than show a section,
// it is only focused, and Enter, Space or a click chooses it. Every element of these roles takes
// its role and its items' from `roving`.
import type { KeyboardEvent } from 'react';

export type RovingRole = 'tablist' | 'radiogroup' | 'listbox';

const ITEM_ROLE = { tablist: 'tab', radiogroup: 'radio', listbox: 'option' } as const;

/** The keys that step to the item before and after, by the group's orientation. */
const STEP_KEYS = {
  horizontal: { back: ['ArrowLeft'], on: ['ArrowRight'] },
  vertical: { back: ['ArrowUp'], on: ['ArrowDown'] },
  both: { back: ['ArrowLeft', 'ArrowUp'], on: ['ArrowRight', 'ArrowDown'] },
} as const;

export type RovingOrientation = keyof typeof STEP_KEYS;

/** The props `roving(…).item(index)` answers, for a component that draws one item. */
export interface RovingItemProps {
  role: (typeof ITEM_ROLE)[RovingRole];
  'aria-selected'?: boolean;
  'aria-checked'?: boolean;
  tabIndex: number;
}

export interface RovingOptions {
  /** A tab list's default is horizontal; a list box is vertical; a radio group takes all four arrows. */
  orientation?: RovingOrientation;
  /** Whether the item moved to is chosen as well; by default a tab list's and a radio group's are, a list box's is not. */
  follows?: boolean;
}

/**
 * The item a key moves to from item `at` of `count`: the arrows of the orientation to the one
 * before or after (round the ends, except in a list box, which stops at them), Home and End to
 * the first and the last; null for another key.
 */
export function rovingStep(role: RovingRole, orientation: RovingOrientation, key: string, at: number, count: number): number | null {
  if (count === 0) return null;
  const keys = STEP_KEYS[orientation];
  const round = role !== 'listbox';
  if ((keys.on as readonly string[]).includes(key)) return at + 1 < count ? at + 1 : round ? 0 : at;
  if ((keys.back as readonly string[]).includes(key)) return at > 0 ? at - 1 : round ? count - 1 : at;
  if (key === 'Home') return 0;
  if (key === 'End') return count - 1;
  return null;
}

/** The group's own items (not those of a group inside it) that can take the focus. */
function itemsOf(group: HTMLElement, role: RovingRole): HTMLElement[] {
  return [...group.querySelectorAll<HTMLElement>(`[role="${ITEM_ROLE[role]}"]`)].filter(
    (item) => item.closest(`[role="${role}"]`) === group && !(item as HTMLButtonElement).disabled,
  );
}

/** Focuses the group's Tab stop (its selected item, else its first): for a list that opens to be chosen from. */
export function focusRovingStop(group: HTMLElement | null) {
  const stop = group?.querySelector<HTMLElement>('[tabindex="0"]');
  stop?.focus();
  stop?.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

/**
 * The props of a group of `role` whose item `selected` is chosen (-1 for none): `group` for the
 * group's element, `item(index)` for each item's, spread before the item's own.
 */
export function roving(role: RovingRole, selected: number, options: RovingOptions = {}) {
  const orientation = options.orientation ?? (role === 'listbox' ? 'vertical' : role === 'radiogroup' ? 'both' : 'horizontal');
  const follows = options.follows ?? role !== 'listbox';
  const stop = selected >= 0 ? selected : 0;
  const onKeyDown = (event: KeyboardEvent<HTMLElement>) => {
    if (event.defaultPrevented || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const items = itemsOf(event.currentTarget, role);
    const at = items.indexOf(event.target as HTMLElement);
    if (at < 0) return;
    const next = rovingStep(role, orientation, event.key, at, items.length);
    if (next === null) return;
    event.preventDefault();
    const item = items[next];
    item.focus();
    item.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    if (follows && next !== at && item.getAttribute(role === 'radiogroup' ? 'aria-checked' : 'aria-selected') !== 'true') item.click();
  };
  return {
    group: { role, 'aria-orientation': orientation === 'both' ? undefined : orientation, onKeyDown },
    item: (index: number): RovingItemProps => ({
      role: ITEM_ROLE[role],
      ...(role === 'radiogroup' ? { 'aria-checked': index === selected } : { 'aria-selected': index === selected }),
      tabIndex: index === stop ? 0 : -1,
    }),
  };
}
