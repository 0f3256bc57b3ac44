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
  boards?: { all: BoardRecord[]; current: string; add: (board: string, column: string) => void; move: (board: string, column: string) => void };
  removeFromBoard?: () => void;
}

function ColumnPicker({ group, onPick }: { group: PickerGroup; onPick: (column: string) => void }) {
  return (
    <>
      {group.groups.map((sub, i) => (
        <ContextMenuSubmenu key={`g${i}`}>
          <ContextMenuSubmenuRow>{sub.name}</ContextMenuSubmenuRow>
          <ContextMenuSubmenuPanel>
            <ColumnPicker group={sub} onPick={onPick} />
          </ContextMenuSubmenuPanel>
        </ContextMenuSubmenu>
      ))}
      {group.columns.map((column) => (
        <ContextMenuRow key={column.id} onSelect={() => onPick(column.id)}>
          {column.name}
        </ContextMenuRow>
      ))}
    </>
  );
}

function BoardPicker({ label, boards, onPick }: { label: string; boards: BoardRecord[]; onPick: (board: string, column: string) => void }) {
  const targets = boards
    .filter((board) => board.kind !== 'timeline')
    .map((board) => ({ board, group: pickerGroups(board) }))
    .filter(({ group }) => !pickerIsEmpty(group));
  if (targets.length === 0) return <ContextMenuRow disabled>{label}</ContextMenuRow>;
  return (
    <ContextMenuSubmenu>
      <ContextMenuSubmenuRow>{label}</ContextMenuSubmenuRow>
      <ContextMenuSubmenuPanel>
        {targets.map(({ board, group }) => (
          <ContextMenuSubmenu key={board.id}>
            <ContextMenuSubmenuRow>{board.name}</ContextMenuSubmenuRow>
            <ContextMenuSubmenuPanel>
              <ColumnPicker group={group} onPick={(column) => onPick(board.id, column)} />
            </ContextMenuSubmenuPanel>
          </ContextMenuSubmenu>
        ))}
      </ContextMenuSubmenuPanel>
    </ContextMenuSubmenu>
  );
}

/** Frames waited for the action of a menu to be drawn before the focus goes back to the card. */
const RETURN_FOCUS_FRAMES = 2;

/**
 * Gives the focus back to the card a menu was opened on, once the action picked has been drawn:
 * to its tile as drawn then (a move draws it anew elsewhere), unless the action put the focus
 * somewhere (an editor, a dialog) or the card has left the view.
 */
function returnFocusLater(opener: HTMLElement | null) {
  const cell = opener?.getAttribute('data-cell-id') ?? opener?.getAttribute('data-card-id') ?? null;
  let frames = 0;
  const attempt = () => {
    if (++frames < RETURN_FOCUS_FRAMES) return void requestAnimationFrame(attempt);
    const active = document.activeElement;
    if (active && active !== document.body && active.isConnected) return;
    if (document.querySelector('[role="dialog"]')) return;
    const tile =
      (cell && document.querySelector<HTMLElement>(`[data-cell-id="${CSS.escape(cell)}"], [data-card-id="${CSS.escape(cell)}"][tabindex]`)) ||
      (opener?.isConnected ? opener : null);
    tile?.focus({ preventScroll: true });
  };
  requestAnimationFrame(attempt);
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
        onCloseAutoFocus={(e) => {
          // Radix would focus the tile at once, scrolling the board; the tile takes the focus back
          // without a scroll once the action has been drawn, unless the action gave it elsewhere.
          e.preventDefault();
          returnFocusLater(opener.current);
        }}
        onPointerDownOutside={closeOnlyOnPressOutside}
      >
        <CardMenuEntries actions={typeof actions === 'function' ? actions : () => actions} />
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}

function CardMenuEntries({ actions: build }: { actions: () => CardMenuActions }) {
  const actions = build();
  const { reorder, boards } = actions;
  return (
    <>
      <ContextMenuRow onSelect={actions.openInPopup}>Open in Pop-up</ContextMenuRow>
      <ContextMenuRow onSelect={actions.openInTab}>Open in Tab</ContextMenuRow>
      {actions.face && (
        <>
          <ContextMenuDivider />
          <ContextMenuSubmenu>
            <ContextMenuSubmenuRow>Face color</ContextMenuSubmenuRow>
            <ContextMenuSubmenuPanel>
              <ContextMenuRow onSelect={() => actions.face!(null, null)}>Default</ContextMenuRow>
              {faceColors.map((color) => (
                <ContextMenuRow key={color.id} onSelect={() => actions.face!(color.id, null)}>
                  <span aria-hidden className="mr-2 size-3 rounded-full" style={{ background: color.background }} />
                  {color.name}
                </ContextMenuRow>
              ))}
            </ContextMenuSubmenuPanel>
          </ContextMenuSubmenu>
          <ContextMenuSubmenu>
            <ContextMenuSubmenuRow>Face gradient</ContextMenuSubmenuRow>
            <ContextMenuSubmenuPanel>
              <ContextMenuRow onSelect={() => actions.face!(null, null)}>Default</ContextMenuRow>
              {faceGradients.map((gradient) => (
                <ContextMenuRow key={gradient.id} onSelect={() => actions.face!(null, gradient.id)}>
                  <span aria-hidden className="mr-2 size-3 rounded-full" style={{ background: gradient.css }} />
                  {gradient.name}
                </ContextMenuRow>
              ))}
            </ContextMenuSubmenuPanel>
          </ContextMenuSubmenu>
        </>
      )}
      {actions.associateImage && (
        <>
          <ContextMenuDivider />
          <ContextMenuRow onSelect={actions.associateImage}>
            {actions.hasImage ? 'Replace associated image…' : 'Associate image…'}
          </ContextMenuRow>
          {actions.hasImage && actions.clearImage && <ContextMenuRow onSelect={actions.clearImage}>Clear associated image</ContextMenuRow>}
        </>
      )}
      {reorder && (
        <ContextMenuSubmenu>
          <ContextMenuSubmenuRow>Re-Order</ContextMenuSubmenuRow>
          <ContextMenuSubmenuPanel>
            <ContextMenuRow disabled={reorder.index === 0} onSelect={() => reorder.move(reorder.index - 1)}>
              Move up
            </ContextMenuRow>
            <ContextMenuRow disabled={reorder.index >= reorder.count - 1} onSelect={() => reorder.move(reorder.index + 1)}>
              Move down
            </ContextMenuRow>
            <ContextMenuRow disabled={reorder.index >= reorder.count - 1} onSelect={() => reorder.move(reorder.count - 1)}>
              Move bottom
            </ContextMenuRow>
            <ContextMenuRow disabled={reorder.index === 0} onSelect={() => reorder.move(0)}>
              Move top
            </ContextMenuRow>
          </ContextMenuSubmenuPanel>
        </ContextMenuSubmenu>
      )}
      {boards && (
        <>
          <ContextMenuDivider />
          <BoardPicker label="Add to Board" boards={boards.all} onPick={boards.add} />
          <BoardPicker label="Move to Board" boards={boards.all.filter((b) => b.id !== boards.current)} onPick={boards.move} />
        </>
      )}
      {actions.removeFromBoard && <ContextMenuRow onSelect={actions.removeFromBoard}>Remove from Board</ContextMenuRow>}
      <ContextMenuDivider />
      <ContextMenuRow className="text-red-400" onSelect={actions.deleteCard}>
        Delete Card
      </ContextMenuRow>
    </>
  );
}
