// The in-window menu bar: one trigger per menu, panels rendered into the document body and
// placed by their trigger, submenus that open to the side, and keyboard moves in a panel.
import { type ReactNode, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import {
  AArrowUp,
  Bold,
  Code,
  Heading,
  Image,
  ImagePlus,
  Italic,
  Link,
  List,
  ListChecks,
  ListOrdered,
  type LucideIcon,
  Minus,
  RemoveFormatting,
  Strikethrough,
  Subscript,
  Superscript,
  Table,
  TextQuote,
  Underline,
  Unlink,
} from 'lucide-react';
import type { AppMenu, AppMenuEntry } from './menuModel';
import { useShortcut } from '../kit/ShortcutBindings';
import { mergeClassNames, withClassNames } from '../kit/classNames';
import { returnFocusWhenSettled } from '../kit/focusReturn';

const ICONS: Record<string, LucideIcon> = {
  bold: Bold,
  italic: Italic,
  underline: Underline,
  strikethrough: Strikethrough,
  superscript: Superscript,
  subscript: Subscript,
  'a-large-small': AArrowUp,
  heading: Heading,
  'text-quote': TextQuote,
  code: Code,
  list: List,
  'list-ordered': ListOrdered,
  'list-checks': ListChecks,
  link: Link,
  unlink: Unlink,
  image: Image,
  'image-plus': ImagePlus,
  minus: Minus,
  table: Table,
  'remove-formatting': RemoveFormatting,
};

/** A menu's name in the bar; its open menu's name is drawn lit. */
export const menuTriggerClass =
  'rounded-sm px-2 py-1 text-[13px] text-ink-muted enabled:hover:bg-hover enabled:hover:text-ink disabled:text-ink-faint';

const PANEL_MIN_WIDTH = 220;
const GAP = 4;

/** Where a panel goes: below its trigger, or to its right (then to its left when there is no room). */
export function panelPosition(
  trigger: { top: number; bottom: number; left: number; right: number },
  panel: { width: number; height: number } | null,
  placement: 'below' | 'right',
  viewport: { width: number; height: number },
): { top: number; left: number } {
  const width = panel?.width || PANEL_MIN_WIDTH;
  const height = panel?.height ?? 0;
  let top: number;
  let left: number;
  if (placement === 'below') {
    top = trigger.bottom + GAP;
    left = trigger.left;
  } else {
    top = trigger.top;
    left = trigger.right + GAP;
    if (left + width > viewport.width - GAP) left = trigger.left - width - GAP;
  }
  if (top + height > viewport.height - GAP) top = Math.max(GAP, viewport.height - height - GAP);
  return { top, left };
}

function MenuPanel({
  anchor,
  placement,
  label,
  children,
  onPointerEnter,
  onPointerLeave,
  panelRef,
  onKeyDown,
}: {
  anchor: HTMLElement;
  placement: 'below' | 'right';
  label: string;
  children: ReactNode;
  onPointerEnter?: () => void;
  onPointerLeave?: () => void;
  panelRef?: (element: HTMLDivElement | null) => void;
  onKeyDown?: (event: React.KeyboardEvent) => void;
}) {
  const own = useRef<HTMLDivElement | null>(null);
  const [position, setPosition] = useState(() =>
    panelPosition(anchor.getBoundingClientRect(), null, placement, { width: window.innerWidth, height: window.innerHeight }),
  );
  const place = useCallback(() => {
    const size = own.current ? { width: own.current.offsetWidth, height: own.current.offsetHeight } : null;
    setPosition(panelPosition(anchor.getBoundingClientRect(), size, placement, { width: window.innerWidth, height: window.innerHeight }));
  }, [anchor, placement]);
  useLayoutEffect(() => {
    place();
    const frame = requestAnimationFrame(place);
    window.addEventListener('resize', place);
    return () => {
      cancelAnimationFrame(frame);
      window.removeEventListener('resize', place);
    };
  }, [place]);
  return createPortal(
    <div
      data-app-menu
      role="menu"
      aria-label={label}
      ref={(element) => {
        own.current = element;
        panelRef?.(element);
      }}
      onPointerEnter={onPointerEnter}
      onPointerLeave={onPointerLeave}
      onKeyDown={onKeyDown}
      style={{ top: position.top, left: position.left }}
      className="fixed z-[60] min-w-[220px] rounded-md border border-line bg-raised p-1 text-ink shadow-xl"
    >
      {children}
    </div>,
    document.body,
  );
}

const rowClass =
  'flex w-full items-center gap-2 rounded-sm px-2 py-1 text-left text-[13px] text-ink enabled:hover:bg-hover focus:bg-hover focus:outline-none disabled:text-ink-faint';

function TableGridPicker({ disabled, onInsert }: { disabled?: boolean; onInsert: (rows: number, columns: number) => void }) {
  const [hover, setHover] = useState<{ rows: number; columns: number } | null>(null);
  return (
    <div className="px-2 py-1">
      <div className="mb-1 text-[11px] text-ink-muted">{hover ? `${hover.rows}×${hover.columns}` : 'Insert'}</div>
      <div className="grid grid-cols-8 gap-0.5" onPointerLeave={() => setHover(null)}>
        {Array.from({ length: 64 }, (_, i) => {
          const rows = Math.floor(i / 8) + 1;
          const columns = (i % 8) + 1;
          const lit = hover && rows <= hover.rows && columns <= hover.columns;
          return (
            <button
              key={i}
              type="button"
              disabled={disabled}
              aria-label={`Insert ${rows}×${columns} table`}
              onPointerEnter={() => setHover({ rows, columns })}
              onClick={() => onInsert(rows, columns)}
              className={mergeClassNames('size-3.5 rounded-[2px] border border-line', lit ? 'bg-accent/40' : 'bg-surface')}
            />
          );
        })}
      </div>
    </div>
  );
}

/** An entry's icon; in a list where some entries have one, an empty slot of its size keeps the labels in line. */
function EntryIcon({ name, column }: { name: string | undefined; column: boolean }) {
  const Icon = name ? ICONS[name] : undefined;
  if (Icon) return <Icon className="size-3.5 shrink-0 text-ink-muted" />;
  return column ? <span className="size-3.5 shrink-0" aria-hidden="true" /> : null;
}

function MenuSubmenu({
  entry,
  checkColumn,
  iconColumn,
  onDone,
}: {
  entry: Extract<AppMenuEntry, { type: 'submenu' }>;
  checkColumn: boolean;
  iconColumn: boolean;
  onDone: () => void;
}) {
  const [open, setOpen] = useState(false);
  const row = useRef<HTMLButtonElement | null>(null);
  const closing = useRef<ReturnType<typeof setTimeout> | null>(null);
  // Opened from the keyboard, the submenu takes the focus to its first item as it is drawn.
  const [entered, setEntered] = useState(false);
  const enter = () => {
    if (entry.disabled) return;
    setOpen(true);
    setEntered(true);
  };
  const stay = () => {
    if (closing.current) clearTimeout(closing.current);
    closing.current = null;
  };
  const leave = () => {
    stay();
    closing.current = setTimeout(() => setOpen(false), 150);
  };
  useEffect(() => stay, []);
  return (
    <>
      <button
        ref={row}
        type="button"
        role="menuitem"
        aria-haspopup="menu"
        aria-expanded={open}
        aria-label={entry.label}
        disabled={entry.disabled}
        className={rowClass}
        onClick={(event) => (event.detail === 0 ? enter() : setOpen(true))}
        onKeyDown={(event) => {
          if (event.key !== 'ArrowRight') return;
          event.preventDefault();
          event.stopPropagation();
          enter();
        }}
        onPointerEnter={() => {
          stay();
          if (!entry.disabled) setOpen(true);
        }}
        onPointerLeave={leave}
      >
        {checkColumn && <span className="w-3" />}
        <EntryIcon name={entry.icon} column={iconColumn} />
        <span className="flex-1">{entry.label}</span>
        <span className="text-ink-faint">›</span>
      </button>
      {open && row.current && (
        <MenuPanel
          anchor={row.current}
          placement="right"
          label={entry.label}
          onPointerEnter={stay}
          onPointerLeave={leave}
          onKeyDown={(event) => {
            if (event.key !== 'ArrowLeft' && event.key !== 'Escape') return;
            // Back to the row that opened it; the menu stays open.
            event.preventDefault();
            event.stopPropagation();
            setOpen(false);
            setEntered(false);
            row.current?.focus();
          }}
          panelRef={(element) => {
            if (element && entered) {
              setEntered(false);
              requestAnimationFrame(() => enabledItems(element)[0]?.focus());
            }
          }}
        >
          <MenuEntryList entries={entry.items} onDone={onDone} />
        </MenuPanel>
      )}
    </>
  );
}

export function MenuEntryList({ entries, onDone }: { entries: AppMenuEntry[]; onDone: () => void }) {
  const checkColumn = entries.some((e) => e.type === 'item' && e.checked !== undefined);
  const iconColumn = entries.some((e) => (e.type === 'item' || e.type === 'submenu') && !!e.icon && !!ICONS[e.icon]);
  return (
    <>
      {entries.map((entry) => {
        switch (entry.type) {
          case 'separator':
            return <div key={entry.id} role="separator" className="my-1 h-px bg-line" />;
          case 'group':
            return (
              <div key={entry.id} role="group" aria-labelledby={`menu-group-${entry.id}`}>
                <div id={`menu-group-${entry.id}`} className="px-2 pb-0.5 pt-1 text-[10px] font-semibold uppercase tracking-wide text-ink-faint">
                  {entry.label}
                </div>
                <MenuEntryList entries={entry.items} onDone={onDone} />
              </div>
            );
          case 'submenu':
            return <MenuSubmenu key={entry.id} entry={entry} checkColumn={checkColumn} iconColumn={iconColumn} onDone={onDone} />;
          case 'table-grid':
            return (
              <TableGridPicker
                key={entry.id}
                disabled={entry.disabled}
                onInsert={(rows, columns) => {
                  onDone();
                  entry.onInsert(rows, columns);
                }}
              />
            );
          default: {
            return (
              <button
                key={entry.id}
                type="button"
                role="menuitem"
                aria-label={entry.label}
                aria-checked={entry.checked}
                disabled={entry.disabled}
                className={rowClass}
                onClick={() => {
                  onDone();
                  entry.onSelect?.();
                  // The item's menu is gone with the focus it held: unless what the item did
                  // placed the focus (a dialog, an editor), it goes to the view's resting place.
                  returnFocusWhenSettled();
                }}
              >
                {checkColumn && <span className="w-3 text-[12px]">{entry.checked ? '✓' : ''}</span>}
                <EntryIcon name={entry.icon} column={iconColumn} />
                <span className="flex-1 truncate">{entry.label}</span>
                {entry.accelerator && <span className="pl-4 text-[11px] text-ink-faint">{entry.accelerator}</span>}
              </button>
            );
          }
        }
      })}
    </>
  );
}

const enabledItems = (panel: HTMLElement) =>
  Array.from(panel.querySelectorAll<HTMLButtonElement>('button[role^="menuitem"]:not(:disabled)'));

/**
 * The title bar's menus. `onOpen` runs as a menu opens, so that its owner can build the menus
 * again from what holds at that moment (an editor's undo and redo change without a redraw).
 */
export function MenuBar({ menus, onOpen }: { menus: AppMenu[]; onOpen?: () => void }) {
  const [openId, setShownId] = useState<string | null>(null);
  const setOpenId = (id: string | null) => {
    if (id !== null) onOpen?.();
    setShownId(id);
  };
  const triggers = useRef(new Map<string, HTMLButtonElement>());
  // A trigger the pointer entered while a menu was open keeps its menu open on the click that follows.
  const enteredWhileOpen = useRef<string | null>(null);
  const panel = useRef<HTMLDivElement | null>(null);
  const bar = useRef<HTMLDivElement | null>(null);

  useShortcut('global.escape.dismiss', () => {
    if (openId === null) return false;
    closeToTrigger();
  });

  useEffect(() => {
    if (openId === null) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Element | null;
      if (bar.current?.contains(target) || target?.closest?.('[data-app-menu]')) return;
      setOpenId(null);
    };
    document.addEventListener('mousedown', onDown);
    const frame = requestAnimationFrame(() => {
      if (panel.current) enabledItems(panel.current)[0]?.focus();
    });
    return () => {
      document.removeEventListener('mousedown', onDown);
      cancelAnimationFrame(frame);
    };
  }, [openId]);

  // The menu that opened closes, and the focus goes back to its trigger.
  const closeToTrigger = () => {
    const trigger = openId ? triggers.current.get(openId) : undefined;
    setOpenId(null);
    trigger?.focus();
  };
  // ArrowLeft or ArrowRight from the menu at `id` (its trigger, or its open menu): the focus goes
  // to the trigger of the enabled menu beside it, round the bar, whose menu opens in place of an
  // open one.
  const alongBar = (id: string, key: string) => {
    const shown = menus.filter((m) => !m.disabled);
    const at = shown.findIndex((m) => m.id === id);
    if (at < 0) return;
    const next = shown[(at + (key === 'ArrowRight' ? 1 : -1) + shown.length) % shown.length];
    if (openId !== null) setOpenId(next.id);
    triggers.current.get(next.id)?.focus({ preventScroll: true });
  };

  const onPanelKey = (event: React.KeyboardEvent) => {
    const container = (event.target as Element).closest('[data-app-menu]') as HTMLElement | null;
    if (!container) {
      // On a trigger: the arrows go along the bar, and down into the trigger's menu.
      const id = [...triggers.current].find(([, element]) => element === event.target)?.[0];
      if (!id) return;
      if (event.key === 'ArrowRight' || event.key === 'ArrowLeft') {
        event.preventDefault();
        alongBar(id, event.key);
      } else if (event.key === 'ArrowDown' && openId !== id) {
        event.preventDefault();
        setOpenId(id);
      }
      return;
    }
    if (event.key === 'Tab') {
      event.preventDefault();
      closeToTrigger();
      return;
    }
    if ((event.key === 'ArrowRight' || event.key === 'ArrowLeft') && openId !== null) {
      // In a menu (its submenus keep these keys): the menu beside it opens in its place.
      event.preventDefault();
      alongBar(openId, event.key);
      return;
    }
    const items = enabledItems(container);
    const moves: Record<string, (at: number) => number> = {
      ArrowDown: (at) => (at + 1) % items.length,
      ArrowUp: (at) => (at - 1 + items.length) % items.length,
      Home: () => 0,
      End: () => items.length - 1,
    };
    const move = moves[event.key];
    if (!move) return;
    event.preventDefault();
    if (items.length === 0) return;
    items[move(items.indexOf(document.activeElement as HTMLButtonElement))].focus();
  };

  const close = () => setOpenId(null);
  const open = menus.find((m) => m.id === openId);
  const openTrigger = openId ? triggers.current.get(openId) : undefined;
  return (
    <div ref={bar} role="menubar" aria-label="Application menu" className="titlebar-no-drag flex items-center" onKeyDown={onPanelKey}>
      {menus.map((menu) => (
        <button
          key={menu.id}
          ref={(element) => {
            if (element) triggers.current.set(menu.id, element);
            else triggers.current.delete(menu.id);
          }}
          type="button"
          role="menuitem"
          aria-haspopup="menu"
          aria-expanded={openId === menu.id}
          disabled={menu.disabled}
          className={withClassNames(menuTriggerClass, openId === menu.id && 'bg-hover text-ink')}
          onPointerEnter={() => {
            if (openId !== null && openId !== menu.id && !menu.disabled) {
              enteredWhileOpen.current = menu.id;
              setOpenId(menu.id);
            }
          }}
          onClick={() => {
            if (openId === menu.id && enteredWhileOpen.current !== menu.id) setOpenId(null);
            else setOpenId(menu.id);
            enteredWhileOpen.current = null;
          }}
        >
          {menu.label}
        </button>
      ))}
      {open && openTrigger && (
        <MenuPanel anchor={openTrigger} placement="below" label={open.label} panelRef={(element) => (panel.current = element)}>
          <MenuEntryList entries={open.items} onDone={close} />
        </MenuPanel>
      )}
    </div>
  );
}
