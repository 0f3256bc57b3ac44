// Opening a card from anywhere inside a workspace window. The views (board tiles, lists,
// timelines, the home page) call `useOpenCard()` and hand it a card id; the shell decides
// whether the card opens as a tab of the workspace or in its own card window.
import { createContext, useContext, type ReactNode } from 'react';
import type { BoardSession } from './session';
import { insertCardTabAfter } from './tabs';
import type { Project, ShellSelection } from './types';
import type { CardContext } from '../boards/readingOrder';

export interface CardOpening {
  /** Opens the card as the shell's rules say: a tab of the workspace or a card window. */
  openCard: (cardId: string) => void;
  /** Opens the card as a tab of the workspace that holds it. */
  openCardAsTab: (cardId: string) => void;
  /** Opens the card in its own card window. */
  openCardInWindow: (cardId: string) => void;
}

const nothing: CardOpening = { openCard: () => {}, openCardAsTab: () => {}, openCardInWindow: () => {} };

const CardOpeningContext = createContext<CardOpening>(nothing);

export function CardOpeningProvider({ value, children }: { value: CardOpening; children: ReactNode }) {
  return <CardOpeningContext.Provider value={value}>{children}</CardOpeningContext.Provider>;
}

/** The shell's card opening; outside a shell it does nothing. */
export function useCardOpening(): CardOpening {
  return useContext(CardOpeningContext);
}

/** The one function a view calls when the author opens a card (a click on a tile, Enter on a row). */
export function useOpenCard(): (cardId: string) => void {
  return useContext(CardOpeningContext).openCard;
}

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
