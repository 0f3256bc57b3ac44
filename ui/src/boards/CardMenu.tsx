// The context menu of a card on a board, in a list row or in a filter's results.
import { type ReactNode, useRef } from 'react';
import {
  ContextMenuDivider,
  ContextMenuPanel,
  ContextMenuRoot,
  ContextMenuRow,
  ContextMenuSubmenu,
  ContextMenuSubmenuPanel,
  ContextMenuSubmenuRow,
  ContextMenuTrigger,
  closeOnlyOnPressOutside,
} from '../kit/ContextMenu';
import { pickerGroups, pickerIsEmpty, type PickerGroup } from './sections';
import { faceColors, faceGradients } from './tileText';
import type { BoardRecord } from '../native/records';

export interface CardMenuActions {
  openInPopup: () => void;
  openInTab: () => void;
  deleteCard: () => void;
  face?: (colorId: string | null, gradientId: string | null) => void;
  associateImage?: () => void;
  clearImage?: () => void;
  hasImage?: boolean;
  reorder?: { index: number; count: number; move: (index: number) => void };
  /** The card's board and column, and the move to the end of another column of the board. */
  columns?: { board: BoardRecord; current: string; move: (column: string) => void };
  boards?: { all: BoardRecord[]; current: string; add: (board: string, column: string) => void; move: (board: string, column: string) => void };
  removeFromBoard?: () => void;
}

/** The card menu's actions: every row of the menu belongs to one (a row names it as `data-card-action`). */
export const CARD_MENU_ACTIONS = [
  'open-in-popup',
  'open-in-tab',
  'face-color',
  'face-gradient',
  'associate-image',
  'clear-image',
  'reorder',
  'move-to-column',
  'add-to-board',
  'move-to-board',
  'remove-from-board',
  'delete-card',
] as const;

export type CardMenuAction = (typeof CARD_MENU_ACTIONS)[number];

/** One entry of the card menu: a row that acts, a submenu of entries, or a divider. */
export type CardMenuEntry =
  | { kind: 'row'; action: CardMenuAction; label: string; select: () => void; disabled?: boolean; swatch?: string; danger?: boolean }
  | { kind: 'submenu'; action: CardMenuAction; label: string; entries: CardMenuEntry[] }
  | { kind: 'divider' };

const DIVIDER: CardMenuEntry = { kind: 'divider' };

function columnEntries(action: CardMenuAction, group: PickerGroup, onPick: (column: string) => void): CardMenuEntry[] {
  return [
    ...group.groups.map((sub): CardMenuEntry => ({ kind: 'submenu', action, label: sub.name, entries: columnEntries(action, sub, onPick) })),
    ...group.columns.map((column): CardMenuEntry => ({ kind: 'row', action, label: column.name, select: () => onPick(column.id) })),
  ];
}

/** The group without one column, and without the groups that leaves empty. */
function withoutColumn(group: PickerGroup, column: string): PickerGroup {
  return {
    ...group,
    groups: group.groups.map((sub) => withoutColumn(sub, column)).filter((sub) => !pickerIsEmpty(sub)),
    columns: group.columns.filter((c) => c.id !== column),
  };
}

function boardEntry(action: CardMenuAction, label: string, boards: BoardRecord[], onPick: (board: string, column: string) => void): CardMenuEntry {
  const targets = boards
    .filter((board) => board.kind !== 'timeline')
    .map((board) => ({ board, group: pickerGroups(board) }))
    .filter(({ group }) => !pickerIsEmpty(group));
  if (targets.length === 0) return { kind: 'row', action, label, select: () => {}, disabled: true };
  return {
    kind: 'submenu',
    action,
    label,
    entries: targets.map(({ board, group }) => ({
      kind: 'submenu',
      action,
      label: board.name,
      entries: columnEntries(action, group, (column) => onPick(board.id, column)),
    })),
  };
}

/** The card menu as the actions given make it, in its order: the one declaration the menu is drawn from. */
export function cardMenuEntries(actions: CardMenuActions): CardMenuEntry[] {
  const { reorder, boards, face } = actions;
  const row = (action: CardMenuAction, label: string, select: () => void, more: { disabled?: boolean; swatch?: string; danger?: boolean } = {}): CardMenuEntry => ({
    kind: 'row',
    action,
    label,
    select,
    ...more,
  });
  const entries: CardMenuEntry[] = [row('open-in-popup', 'Open in Pop-up', actions.openInPopup), row('open-in-tab', 'Open in Tab', actions.openInTab)];
  if (face)
    entries.push(
      DIVIDER,
      {
        kind: 'submenu',
        action: 'face-color',
        label: 'Face color',
        entries: [
          row('face-color', 'Default', () => face(null, null)),
          ...faceColors.map((color) => row('face-color', color.name, () => face(color.id, null), { swatch: color.background })),
        ],
      },
      {
        kind: 'submenu',
        action: 'face-gradient',
        label: 'Face gradient',
        entries: [
          row('face-gradient', 'Default', () => face(null, null)),
          ...faceGradients.map((gradient) => row('face-gradient', gradient.name, () => face(null, gradient.id), { swatch: gradient.css })),
        ],
      },
    );
  if (actions.associateImage) {
    entries.push(DIVIDER, row('associate-image', actions.hasImage ? 'Replace associated image…' : 'Associate image…', actions.associateImage));
    if (actions.hasImage && actions.clearImage) entries.push(row('clear-image', 'Clear associated image', actions.clearImage));
  }
  if (reorder) {
    const first = reorder.index === 0;
    const last = reorder.index >= reorder.count - 1;
    entries.push({
      kind: 'submenu',
      action: 'reorder',
      label: 'Re-Order',
      entries: [
        row('reorder', 'Move up', () => reorder.move(reorder.index - 1), { disabled: first }),
        row('reorder', 'Move down', () => reorder.move(reorder.index + 1), { disabled: last }),
        row('reorder', 'Move bottom', () => reorder.move(reorder.count - 1), { disabled: last }),
        row('reorder', 'Move top', () => reorder.move(0), { disabled: first }),
      ],
    });
  }
  if (actions.columns) {
    const { board, current, move } = actions.columns;
    const others = withoutColumn(pickerGroups(board), current);
    entries.push(
      pickerIsEmpty(others)
        ? row('move-to-column', 'Move to Column', () => {}, { disabled: true })
        : { kind: 'submenu', action: 'move-to-column', label: 'Move to Column', entries: columnEntries('move-to-column', others, move) },
    );
  }
  if (boards)
    entries.push(
      DIVIDER,
      boardEntry('add-to-board', 'Add to Board', boards.all, boards.add),
      boardEntry('move-to-board', 'Move to Board', boards.all.filter((b) => b.id !== boards.current), boards.move),
    );
  if (actions.removeFromBoard) entries.push(row('remove-from-board', 'Remove from Board', actions.removeFromBoard));
  entries.push(DIVIDER, row('delete-card', 'Delete Card', actions.deleteCard, { danger: true }));
  return entries;
}

function Entries({ entries }: { entries: CardMenuEntry[] }) {
  return entries.map((entry, i) => {
    if (entry.kind === 'divider') return <ContextMenuDivider key={i} />;
    if (entry.kind === 'submenu')
      return (
        <ContextMenuSubmenu key={i}>
          <ContextMenuSubmenuRow>{entry.label}</ContextMenuSubmenuRow>
          <ContextMenuSubmenuPanel>
            <Entries entries={entry.entries} />
          </ContextMenuSubmenuPanel>
        </ContextMenuSubmenu>
      );
    return (
      <ContextMenuRow
        key={i}
        data-card-action={entry.action}
        disabled={entry.disabled}
        className={entry.danger ? 'text-red-400' : undefined}
        onSelect={entry.select}
      >
        {entry.swatch && <span aria-hidden className="mr-2 size-3 rounded-full" style={{ background: entry.swatch }} />}
        {entry.label}
      </ContextMenuRow>
    );
  });
}

/** The tile of a card in the view, by its cell or by its card. */
function tileOf(cell: string): HTMLElement | null {
  return document.querySelector<HTMLElement>(`[data-cell-id="${CSS.escape(cell)}"], [data-card-id="${CSS.escape(cell)}"][tabindex]`);
}

/**
 * A card's context menu; its actions may be given as a function, then built only when it opens.
 * Not modal: a modal menu locks the page's scrolling and pointer on the document body, and
 * closing it restyles the whole board before the picked action's answer can be drawn. A press
 * outside still only closes it.
 */
export function CardMenu({ actions, children }: { actions: CardMenuActions | (() => CardMenuActions); children: ReactNode }) {
  const opener = useRef<HTMLElement | null>(null);
  return (
    <ContextMenuRoot modal={false}>
      <ContextMenuTrigger asChild onContextMenu={(e) => (opener.current = e.currentTarget as HTMLElement)}>
        {children}
      </ContextMenuTrigger>
      <ContextMenuPanel
        className="text-sm"
        // The focus that was lost goes back to the card's tile as drawn then (a move draws it anew
        // elsewhere), or, for a card that left the view, to the cell that stands in its place.
        focusBack={() => {
          const from = opener.current;
          const cell = from?.getAttribute('data-cell-id') ?? from?.getAttribute('data-card-id') ?? null;
          return (cell ? tileOf(cell) : null) ?? (from?.isConnected ? from : null);
        }}
        onPointerDownOutside={closeOnlyOnPressOutside}
      >
        <CardMenuEntries actions={typeof actions === 'function' ? actions : () => actions} />
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}

function CardMenuEntries({ actions: build }: { actions: () => CardMenuActions }) {
  return <Entries entries={cardMenuEntries(build())} />;
}
