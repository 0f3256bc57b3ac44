// What the kanban and list views of one board share: the command runner, the optimistic move,
// the drop on a column, the card menu actions and the dialogs those open.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { useCardOpening } from './cardOpening';
import { runWorkspaceCommand } from '../native/commandRunner';
import type { WorkspaceState } from '../native/types';
import type { BoardSession } from '../native/uiSession';
import type { CardMenuActions } from './CardMenu';
import { useCrossBoardMove } from './crossBoardMove';
import { ConfirmDialog, NamePrompt } from './dialogs';
import { announceDropAccepted, cardMiddles, insertIndex, readCardPayload } from './dragDrop';
import { ImageDialog } from '../editor/ImageDialog';
import { alignedMiddles } from './tileWindow';
import { newCardCell } from './keyGrid';
import type { BoardRecord, CardRecord, ProjectRecord } from '../native/records';
import { setWorkspace } from '../workspace/workspaceStore';

export interface BoardViewCallbacks {
  onError: (message: string | null) => void;
  onCardLeftBoard: (boardId: string, cardId: string) => void;
  /** The highlighted cell when the window keeps it (its menus add cards next to it); else the view keeps its own. */
  highlight?: string | null;
  onHighlightChange?: (cell: string | null) => void;
}

/** What a board view (the board or its list) is handed. */
export interface KanbanBoardProps extends BoardViewCallbacks {
  backend: Backend;
  project: ProjectRecord;
  projectRoot: string;
  board: BoardRecord;
  session: BoardSession;
  onUpdateSession: (change: (session: BoardSession) => BoardSession) => void;
}

type Dialog =
  | { kind: 'delete-card'; card: string }
  | { kind: 'rename-column'; column: string; name: string }
  | { kind: 'new-column'; section: string | null }
  | { kind: 'delete-column'; column: string; name: string }
  | { kind: 'image'; card: string };

/** The board with the card taken out of every column and put into the target column at the index. */
export function boardWithMove(board: BoardRecord, card: string, column: string, index: number): BoardRecord {
  return {
    ...board,
    columns: board.columns.map((c) => {
      const rest = (c.placements ?? []).filter((p) => p.card !== card);
      if (c.id !== column) return { ...c, placements: rest };
      const at = Math.min(Math.max(index, 0), rest.length);
      return { ...c, placements: [...rest.slice(0, at), { card }, ...rest.slice(at)] };
    }),
  };
}

/** The cell of a board that stands where a card was: the card after it, else before it, else its column's new-card slot. */
export function cellAfterRemoval(board: BoardRecord, card: string): string | null {
  const column = board.columns.find((c) => (c.placements ?? []).some((p) => p.card === card));
  if (!column) return null;
  const ids = (column.placements ?? []).map((p) => p.card);
  const at = ids.indexOf(card);
  return ids[at + 1] ?? ids[at - 1] ?? newCardCell(column.id);
}

export function useBoardController(
  backend: Backend,
  project: ProjectRecord,
  board: BoardRecord,
  callbacks: BoardViewCallbacks,
) {
  const [optimistic, setOptimistic] = useState<BoardRecord | null>(null);
  const [dialog, setDialog] = useState<Dialog | null>(null);
  const [ownHighlight, setOwnHighlight] = useState<string | null>(null);
  const highlight = callbacks.onHighlightChange ? (callbacks.highlight ?? null) : ownHighlight;
  const setHighlight = callbacks.onHighlightChange ?? setOwnHighlight;
  const opening = useCardOpening();
  const live = useRef({ callbacks, board, opening });
  // Drops and moves work on the board as shown, so that one made while an earlier move is still
  // on its way counts the positions the author sees.
  live.current = { callbacks, board: optimistic ?? board, opening };
  useEffect(() => setOptimistic(null), [board]);

  const run = useCallback(
    (call: () => Promise<WorkspaceState>) =>
      runWorkspaceCommand(call, setWorkspace, live.current.callbacks.onError),
    [],
  );

  const shown = optimistic ?? board;

  const moveWithin = useCallback(
    async (card: string, column: string, index: number) => {
      const current = live.current.board;
      setOptimistic(boardWithMove(current, card, column, index));
      const state = await run(() => backend.moveCard(current.id, card, column, index));
      if (!state) setOptimistic(null);
    },
    [backend, run],
  );

  const { offerMove, cardLeft, dialog: moveDialog } = useCrossBoardMove(backend, project, run, (b, c) =>
    live.current.callbacks.onCardLeftBoard(b, c),
  );

  /** A card dropped on a column (kanban column or list group); `list` holds the column's cards. */
  const dropOnColumn = useCallback(
    (event: React.DragEvent, column: string, list: Element) => {
      event.preventDefault();
      event.stopPropagation();
      const payload = readCardPayload(event.dataTransfer);
      if (!payload) return;
      announceDropAccepted();
      const current = live.current.board;
      const cardIds = (current.columns.find((c) => c.id === column)?.placements ?? []).map((p) => p.card);
      const drawn = cardMiddles(list);
      const index = insertIndex(alignedMiddles(cardIds, drawn.ids, drawn.middles), event.clientY, cardIds, payload.card);
      if (payload.fromBoard === current.id) {
        if (cardIds.indexOf(payload.card) === index) return;
        void moveWithin(payload.card, column, index);
      } else offerMove({ card: payload.card, fromBoard: payload.fromBoard, toBoard: current.id, column, index });
    },
    [moveWithin, offerMove],
  );

  // A card moved from its menu is the board's current card: its tile or row, drawn anew at its
  // new place, is where the focus goes back as the menu closes (the list's resting place).
  const moveFromMenu = useCallback(
    (card: string, column: string, index: number) => {
      setHighlight(card);
      void moveWithin(card, column, index);
    },
    [setHighlight, moveWithin],
  );

  const menuActions = useCallback(
    (card: CardRecord, column: string | null, options: { face: boolean }): CardMenuActions => {
      const current = live.current.board;
      const ids = (current.columns.find((c) => c.id === column)?.placements ?? []).map((p) => p.card);
      const { openCardInWindow, openCardAsTab } = live.current.opening;
      return {
        openInPopup: () => openCardInWindow(card.id),
        openInTab: () => openCardAsTab(card.id),
        deleteCard: () => setDialog({ kind: 'delete-card', card: card.id }),
        face: options.face
          ? (colorId, gradientId) => void run(() => backend.updateCardFaceStyle(card.id, colorId, gradientId))
          : undefined,
        associateImage: () => setDialog({ kind: 'image', card: card.id }),
        clearImage: () => void run(() => backend.clearCardImage(card.id)),
        hasImage: !!(card.cardImage ?? '').trim(),
        reorder: column ? { index: ids.indexOf(card.id), count: ids.length, move: (index) => moveFromMenu(card.id, column, index) } : undefined,
        // The end of the other column, where a drop below its last card puts the card.
        columns: column
          ? { board: current, current: column, move: (to) => moveFromMenu(card.id, to, current.columns.find((c) => c.id === to)?.placements?.length ?? 0) }
          : undefined,
        boards: {
          all: project.boards,
          current: current.id,
          add: (b, c) => void run(() => backend.placeCard(b, c, card.id)),
          move: (b, c) => {
            const target = project.boards.find((x) => x.id === b);
            const count = target?.columns.find((x) => x.id === c)?.placements?.length ?? 0;
            offerMove({ card: card.id, fromBoard: current.id, toBoard: b, column: c, index: count });
          },
        },
        removeFromBoard: async () => {
          if (await run(() => backend.unplaceCard(current.id, card.id))) cardLeft(current.id, card.id);
        },
      };
    },
    [backend, project, run, moveFromMenu, offerMove, cardLeft],
  );

  const close = () => setDialog(null);
  const dialogs = moveDialog ?? (() => {
    if (!dialog) return null;
    switch (dialog.kind) {
      case 'delete-card':
        return (
          <ConfirmDialog
            title="Delete Card"
            message="Delete this card?"
            confirmLabel="Delete Card"
            onCancel={close}
            onConfirm={async () => {
              const current = live.current.board;
              if (await run(() => backend.trashCard(dialog.card))) {
                close();
                cardLeft(current.id, dialog.card);
                // The highlight, and with it the focus, goes to the card that took its place.
                if (highlight === dialog.card) setHighlight(cellAfterRemoval(current, dialog.card));
              }
            }}
          />
        );
      case 'rename-column':
        return (
          <NamePrompt
            title="Rename Column"
            label="Column name"
            initial={dialog.name}
            confirmLabel="Save"
            onCancel={close}
            onSubmit={async (name) => (await run(() => backend.renameColumn(board.id, dialog.column, name))) && close()}
          />
        );
      case 'new-column':
        return (
          <NamePrompt
            title="New Column"
            label="Column name"
            onCancel={close}
            onSubmit={async (name) => (await run(() => backend.addColumn(board.id, name, dialog.section))) && close()}
          />
        );
      case 'delete-column':
        return (
          <ConfirmDialog
            title="Delete Column"
            message={`Delete column "${dialog.name}"? Its cards will not be deleted.`}
            confirmLabel="Delete Column"
            onCancel={close}
            onConfirm={async () => (await run(() => backend.deleteColumn(board.id, dialog.column))) && close()}
          />
        );
      case 'image':
        return (
          <ImageDialog
            card={project.cards.find((c) => c.id === dialog.card)}
            onClose={close}
            onChoose={async (fileName, bytes) => (await run(() => backend.setCardImage(dialog.card, fileName, bytes))) && close()}
            onClear={async () => (await run(() => backend.clearCardImage(dialog.card))) && close()}
          />
        );
    }
  })();

  return { openCard: opening.openCard, shown, run, moveWithin, dropOnColumn, menuActions, dialogs, dialogOpen: !!dialog || !!moveDialog, setDialog, highlight, setHighlight };
}

export type BoardController = ReturnType<typeof useBoardController>;
