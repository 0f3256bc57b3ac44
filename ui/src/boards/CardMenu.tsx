// The context menu of a card on a board, in a list row or in a filter's results.
import type { ReactNode } from 'react';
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

/**
 * A card's context menu; its actions may be given as a function, then built only when it opens.
 * Not modal: a modal menu locks the page's scrolling and pointer on the document body, and
 * closing it restyles the whole board before the picked action's answer can be drawn. A press
 * outside still only closes it.
 */
export function CardMenu({ actions, children }: { actions: CardMenuActions | (() => CardMenuActions); children: ReactNode }) {
  return (
    <ContextMenuRoot modal={false}>
      <ContextMenuTrigger asChild>{children}</ContextMenuTrigger>
      <ContextMenuPanel className="text-sm" onCloseAutoFocus={(e) => e.preventDefault()} onPointerDownOutside={closeOnlyOnPressOutside}>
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
