// What opening, splitting and undoing a split does to a workspace's tabs and anchors, and the
// board and the order of cards a shown card is seen in.
import type { BoardSession } from '../native/uiSession';
import { insertCardTabAfter } from './tabs';
import { type Board, type Project, type ShellSelection, boardHoldsCard } from '../native/types';
import { type CardContext, contextCardIds, neighbours } from '../boards/readingOrder';

/** A workspace's tabs after its card was split: the new card's tab follows the source's. */
export function afterSplit(session: BoardSession, source: string, newCard: string, mode: 'switch' | 'stay'): BoardSession {
  if (session.continuousDocumentOpen) {
    return { ...session, continuousAnchorCardId: mode === 'switch' ? newCard : source, activeTab: 'continuous' };
  }
  if (session.activeTab !== source) return session;
  const next = insertCardTabAfter(session, source, newCard);
  return mode === 'switch' ? { ...next, activeTab: newCard } : next;
}

/**
 * Tabs and anchors that showed a split-off card which the project no longer holds show the
 * card it came from again (after the split was undone); such pairs are then forgotten.
 */
export function replaceVanishedCards(
  sessions: Record<string, BoardSession>,
  project: Project,
  sources: Map<string, string>,
): Record<string, BoardSession> {
  // Without a split remembered there is nothing to look for among the cards.
  if (sources.size === 0) return sessions;
  const existing = new Set(project.cards.map((card) => card.id));
  let changed = false;
  const next: Record<string, BoardSession> = {};
  for (const [key, session] of Object.entries(sessions)) {
    let s = session;
    for (const [newCard, source] of sources) {
      if (existing.has(newCard) || !existing.has(source)) continue;
      if (!s.openCardIds.includes(newCard) && s.activeTab !== newCard && s.continuousAnchorCardId !== newCard) continue;
      const openCardIds = s.openCardIds.includes(source)
        ? s.openCardIds.filter((id) => id !== newCard)
        : s.openCardIds.map((id) => (id === newCard ? source : id));
      s = {
        ...s,
        openCardIds,
        activeTab: s.activeTab === newCard ? source : s.activeTab,
        continuousAnchorCardId: s.continuousAnchorCardId === newCard ? source : s.continuousAnchorCardId,
      };
    }
    if (s !== session) changed = true;
    next[key] = s;
  }
  for (const [newCard, source] of [...sources]) if (!existing.has(newCard) && existing.has(source)) sources.delete(newCard);
  return changed ? next : sessions;
}

/** The sequence a selection gives its cards: a filter, a timeline or a board; none for home and chat. */
export function selectionContext(project: Project, selection: ShellSelection | null | undefined): CardContext | null {
  if (!selection) return null;
  if (selection.kind === 'filter') return { kind: 'filter', id: selection.id };
  if (selection.kind !== 'board') return null;
  const board = project.boards.find((b) => b.id === selection.id);
  return { kind: board?.kind === 'timeline' ? 'timeline' : 'board', id: selection.id };
}

/** The board a card window shows: its origin board, else the first board holding the card, else the default or first board. */
export function shownBoard(project: Project, cardId: string, originBoard: string | null | undefined): Board | undefined {
  if (originBoard) return project.boards.find((board) => board.id === originBoard);
  return (
    project.boards.find((board) => boardHoldsCard(board, cardId)) ??
    project.boards.find((board) => board.id === project.defaultBoardId) ??
    project.boards[0]
  );
}

/** The board whose order gives a card window its previous and next cards. */
export function boardContext(project: Project, cardId: string, originBoard: string | null | undefined): CardContext | null {
  const board = project.boards.find((b) => b.id === originBoard) ?? project.boards.find((b) => boardHoldsCard(b, cardId));
  if (!board) return null;
  return { kind: board.kind === 'timeline' ? 'timeline' : 'board', id: board.id };
}

/** The previous and next card of `cardId` in the order of `context`; null while the card is not in it. */
export function cardNeighbours(project: Project, context: CardContext | null, cardId: string): { previousId: string | null; nextId: string | null } | null {
  const around = neighbours(contextCardIds(project, context), cardId);
  return around ? { previousId: around.previous, nextId: around.next } : null;
}

/** The previous and next card of a project window's shown card, in the board or filter it was opened from (else the selection's). */
export function shownCardNeighbours(project: Project, selection: ShellSelection | null, opened: CardContext | null, cardId: string | null) {
  return cardId ? cardNeighbours(project, opened ?? selectionContext(project, selection), cardId) : null;
}
