// Moving a card to another board: straight through, or, when the card is already on the target
// board, the "Already on this board" question.
import { useCallback, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import type { WorkspaceState } from '../native/types';
import { AlreadyOnBoardDialog } from './dialogs';
import { announceCardLeftBoard, type CardPayload } from './dragDrop';
import { boardHoldsCard } from '../native/types';
import type { ProjectRecord } from '../native/records';

export interface PendingMove {
  card: string;
  fromBoard: string;
  toBoard: string;
  column: string;
  index: number;
}

export type Runner = (call: () => Promise<WorkspaceState>) => Promise<WorkspaceState | null>;

export function useCrossBoardMove(
  backend: Backend,
  project: ProjectRecord | null,
  run: Runner,
  onCardLeftBoard: (boardId: string, cardId: string) => void,
) {
  const [pending, setPending] = useState<PendingMove | null>(null);
  const live = useRef({ project, onCardLeftBoard });
  live.current = { project, onCardLeftBoard };

  const cardLeft = useCallback((board: string, card: string) => {
    announceCardLeftBoard(board, card);
    live.current.onCardLeftBoard(board, card);
  }, []);

  const moveNow = useCallback(
    async (move: PendingMove) => {
      const state = await run(() => backend.moveCardToBoard(move.fromBoard, move.card, move.toBoard, move.column, move.index));
      if (state) cardLeft(move.fromBoard, move.card);
    },
    [backend, run, cardLeft],
  );

  const offerMove = useCallback(
    (move: PendingMove) => {
      const target = live.current.project?.boards.find((b) => b.id === move.toBoard);
      if (target && boardHoldsCard(target, move.card)) setPending(move);
      else void moveNow(move);
    },
    [moveNow],
  );

  /** A card dropped on a board as a whole goes to the end of its first column. */
  const dropOnBoard = useCallback(
    (toBoard: string, payload: CardPayload) => {
      const target = live.current.project?.boards.find((b) => b.id === toBoard);
      const first = target?.kind === 'timeline' ? undefined : target?.columns[0];
      if (!first || payload.fromBoard === toBoard) return;
      offerMove({ card: payload.card, fromBoard: payload.fromBoard, toBoard, column: first.id, index: first.placements?.length ?? 0 });
    },
    [offerMove],
  );

  const dialog = pending && (
    <AlreadyOnBoardDialog
      onClose={() => setPending(null)}
      onRemoveOriginal={async () => {
        setPending(null);
        if (await run(() => backend.unplaceCard(pending.fromBoard, pending.card))) cardLeft(pending.fromBoard, pending.card);
      }}
      onMove={() => {
        setPending(null);
        void moveNow(pending);
      }}
    />
  );

  return { offerMove, dropOnBoard, cardLeft, dialog };
}
