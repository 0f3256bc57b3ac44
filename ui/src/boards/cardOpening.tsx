// Opening a card from anywhere inside a workspace window. The views (board tiles, lists,
// timelines, the home page) call `useOpenCard()` and hand it a card id; the shell decides
// whether the card opens as a tab of the workspace or in its own card window.
import { createContext, useContext, type ReactNode } from 'react';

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
