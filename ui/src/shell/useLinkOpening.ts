// Links followed from the chat, the AI panel and the chronology reports of Timelines: a card's body at a
// line, a board, a Timeline board or a card on it; and the notice of a link whose card or board
// is gone.
import { type MutableRefObject, useCallback, useState } from 'react';
import type { CardContext } from '../boards/readingOrder';
import { type BodyLineFocus, bodyLineFocusOf } from '../editor/cardLinks';
import { boardById, projectOf, type Project, type ShellSelection } from '../native/types';
import { pushRecentCard } from '../native/uiSession';
import { workspaceState } from '../workspace/workspaceStore';
import { selectionContext } from './cardOpening';
import { handOverBodyLine } from './bodyLineHandoff';
import { type NavigationHistory, emptyNavigationHistory } from './navigation';

export const STALE_CARD_LINK = 'This card was moved or deleted. This link is no longer valid because the cards have changed.';
export const STALE_BOARD_LINK = 'This board was moved or deleted. This link is no longer valid because the boards have changed.';

export interface LinkOpeningInput {
  project: Project | null;
  selection: MutableRefObject<{ selection: ShellSelection | null }>;
  navigation: MutableRefObject<NavigationHistory>;
  sequenceContext: MutableRefObject<CardContext | null>;
  setRecentCards: (change: (ids: string[]) => string[]) => void;
  openCardInPopup: (cardId: string) => Promise<void> | void;
  chooseWorkspace: (target: ShellSelection) => unknown;
  setRequestedCard: (cardId: string | null) => void;
}

export function useLinkOpening(input: LinkOpeningInput) {
  const [staleLink, setStaleLink] = useState<string | null>(null);
  const [bodyLineFocus, setBodyLineFocus] = useState<BodyLineFocus | null>(null);
  const latest = () => projectOf(workspaceState()) ?? input.project;

  const openCardBodyLocation = (cardId: string, line: number | null) => {
    const project = latest();
    const card = project?.cards.find((c) => c.id === cardId);
    if (!project || !card) return setStaleLink(STALE_CARD_LINK);
    setStaleLink(null);
    // The state's cards hold no body when it is not in memory; their excerpt is its start.
    const focus = bodyLineFocusOf(cardId, card.body || card.bodyExcerpt || '', line);
    setBodyLineFocus(focus);
    // The card opens in its own window, whose editor finds the line in the body it reads.
    handOverBodyLine(focus && line !== null ? { card: cardId, line } : null);
    input.navigation.current = emptyNavigationHistory();
    const current = input.selection.current.selection;
    input.sequenceContext.current = current && current.kind !== 'home' && current.kind !== 'chat' ? selectionContext(project, current) : null;
    input.setRecentCards((ids) => pushRecentCard(ids, cardId));
    void input.openCardInPopup(cardId);
  };

  const openBoardLink = (boardId: string) => {
    const project = latest();
    if (!project || !boardById(project, boardId)) return setStaleLink(STALE_BOARD_LINK);
    setStaleLink(null);
    input.chooseWorkspace({ kind: 'board', id: boardId });
  };

  const openTimelineEntity = (boardId: string, cardId: string | null) => {
    const board = (() => {
      const project = latest();
      return project ? boardById(project, boardId) : undefined;
    })();
    if (board?.kind !== 'timeline') return;
    input.chooseWorkspace({ kind: 'board', id: boardId });
    input.setRequestedCard(cardId);
  };

  return {
    staleLink,
    dismissStaleLink: useCallback(() => setStaleLink(null), []),
    bodyLineFocus,
    openCardBodyLocation,
    openBoardLink,
    openTimelineEntity,
  };
}
