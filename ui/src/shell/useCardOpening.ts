// How the main window opens cards: as a tab of the board or filter shown or in a card window,
// from a view, the home page, a list or another window; and the author's way back and forward
// among the cards opened, by the menus and by the mouse's own buttons.
import { type Dispatch, type SetStateAction, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import type { CardOpening } from '../boards/cardOpening';
import { inHost } from '../native/bridge';
import { messageOf } from '../native/errors';
import { boardById, boardHoldsCard, orderBoardsForDisplay, projectOf, type Project, type ShellSelection } from '../native/types';
import { workspaceState } from '../workspace/workspaceStore';
import { type UiSession, boardSessionKey, defaultBoardSession, emptyUiSession, pushRecentCard } from '../native/uiSession';
import { selectionContext } from './cardOpening';
import { followProject } from './projectBroadcasts';
import { type NavigationHistory, type NavigationLocation, emptyNavigationHistory, navigateBack, navigateForward } from './navigation';
import { ALL_CARDS } from './selection';
import { closeCardTab, openCardTab } from './tabs';
import type { useStoredSession } from './useStoredSession';
import { type WindowStore, setWindow, windowRef } from './windowStore';

export interface CardOpeningInput {
  backend: Backend;
  project: Project | null;
  mainStrip: boolean;
  windowStore: WindowStore;
  stored: ReturnType<typeof useStoredSession>;
  setSelection: Dispatch<SetStateAction<ShellSelection | null>>;
  setError: (message: string | null) => void;
}

export function useCardOpening({ backend, project, mainStrip, windowStore, stored, setSelection, setError }: CardOpeningInput) {
  const { live, replaceSessions, updateBoardSession, setRecentCards, writeSession } = stored;
  // A card made a moment ago is opened before this window has drawn the state that holds it.
  const drawnProject = useRef(project);
  drawnProject.current = project;
  const latestProject = useCallback(() => projectOf(workspaceState()) ?? drawnProject.current, []);
  const navigation = useRef<NavigationHistory>(emptyNavigationHistory());
  // The card this window last showed in a card window, while no tab took its place.
  const [windowCard] = useState(() => windowRef(windowStore, 'windowCard'));
  // The board or filter a card was opened from: its previous and next cards are those of it.
  const [sequenceContext] = useState(() => windowRef(windowStore, 'sequenceContext'));

  const openCardInPopup = useCallback(
    async (cardId: string) => {
      windowCard.current = cardId;
      const next = Object.fromEntries(Object.entries(live.current.sessions).map(([k, s]) => [k, closeCardTab(s, cardId)]));
      replaceSessions(next, false);
      const current = live.current.selection;
      try {
        const stored: UiSession = await backend.getUiSession().catch(() => emptyUiSession());
        await backend.openOrFocusCardWindow(
          cardId,
          {
            originBoard: current?.kind === 'board' ? current.id : null,
            originFilter: current?.kind === 'filter' ? current.id : null,
          },
          stored.cardWindowGeometry[cardId] ?? null,
        );
      } catch (failure) {
        setError(messageOf(failure));
      }
    },
    [backend],
  );

  const openCardAsTab = useCallback(
    (cardId: string) => {
      const project = latestProject();
      if (!project) return;
      const current = live.current.selection;
      const target: ShellSelection =
        current?.kind === 'board' && boardById(project, current.id) && boardHoldsCard(boardById(project, current.id)!, cardId)
          ? current
          : current?.kind === 'filter'
            ? current
            : ((b) => (b ? { kind: 'board' as const, id: b.id } : { kind: 'filter' as const, id: ALL_CARDS }))(
                orderBoardsForDisplay(project).find((b) => boardHoldsCard(b, cardId)),
              );
      const targetKey = boardSessionKey(target)!;
      const next = Object.fromEntries(
        Object.entries(live.current.sessions).map(([k, s]) => [k, k === targetKey ? s : closeCardTab(s, cardId)]),
      );
      next[targetKey] = openCardTab(next[targetKey] ?? defaultBoardSession(), cardId);
      sequenceContext.current = selectionContext(project, target);
      replaceSessions(next);
      if (windowCard.current === cardId) windowCard.current = null;
      if (mainStrip) setSelection(target);
      backend.closeCardWindow(cardId).catch(() => {});
      backend.recordAppEvent('edit_mode_tabs').catch(() => {});
      setRecentCards((ids) => pushRecentCard(ids, cardId));
    },
    [backend, project, mainStrip, writeSession],
  );

  /** Opens a card from a view, the home page or a list: as a tab or in its own window. */
  const selectCard = useCallback(
    (cardId: string) => {
      const project = latestProject();
      if (!project) return;
      navigation.current = emptyNavigationHistory();
      setRecentCards((ids) => pushRecentCard(ids, cardId));
      const current = live.current.selection;
      if (!current || current.kind === 'home' || current.kind === 'chat') {
        sequenceContext.current = null;
        void openCardInPopup(cardId);
        return;
      }
      sequenceContext.current = selectionContext(project, current);
      const board = current.kind === 'board' ? boardById(project, current.id) : undefined;
      const boardPreference = board?.settings?.alwaysOpenCardsAsTabs;
      const asTabs = typeof boardPreference === 'boolean' ? boardPreference : project.alwaysOpenCardsAsTabs === true;
      const session = live.current.sessions[boardSessionKey(current)!];
      if (asTabs || session?.openCardIds.includes(cardId)) openCardAsTab(cardId);
      else void openCardInPopup(cardId);
    },
    [project, openCardAsTab, openCardInPopup],
  );

  // A card the window has made (New Card) opens as a view opens a card.
  useEffect(() => setWindow(windowStore, 'cardOpener', () => selectCard), [windowStore, selectCard]);

  const cardOpening = useMemo<CardOpening>(
    () => ({ openCard: selectCard, openCardAsTab, openCardInWindow: (cardId) => void openCardInPopup(cardId) }),
    [selectCard, openCardAsTab, openCardInPopup],
  );

  // Where the author is: the card of this window's card window, else the active card tab.
  const currentLocation = useCallback((): NavigationLocation | null => {
    if (windowCard.current) return { kind: 'card', cardId: windowCard.current, surface: 'window' };
    const key = boardSessionKey(live.current.selection);
    const active = key ? live.current.sessions[key]?.activeTab : undefined;
    if (!active || active === 'board') return null;
    if (active === 'continuous') return live.current.selection?.kind === 'board' ? { kind: 'continuous', boardId: live.current.selection.id } : null;
    return { kind: 'card', cardId: active, surface: 'tab' };
  }, []);

  const goTo = useCallback(
    (destination: NavigationLocation) => {
      if (destination.kind === 'card' && destination.surface === 'window') {
        void openCardInPopup(destination.cardId);
        return;
      }
      if (windowCard.current) backend.closeCardWindow(windowCard.current).catch(() => {});
      windowCard.current = null;
      if (destination.kind === 'continuous') {
        setSelection({ kind: 'board', id: destination.boardId });
        updateBoardSession({ kind: 'board', id: destination.boardId }, (s) => ({ ...s, continuousDocumentOpen: true, activeTab: 'continuous' }));
      } else if (live.current.selection && boardSessionKey(live.current.selection)) {
        updateBoardSession(live.current.selection, (s) => openCardTab(s, destination.cardId));
      } else openCardAsTab(destination.cardId);
    },
    [backend, openCardInPopup, openCardAsTab, updateBoardSession],
  );

  const goBack = useCallback(() => {
    const { history, destination } = navigateBack(navigation.current, currentLocation());
    navigation.current = history;
    if (destination) goTo(destination);
  }, [currentLocation, goTo]);
  const goForward = useCallback(() => {
    const { history, destination } = navigateForward(navigation.current, currentLocation());
    navigation.current = history;
    if (destination) goTo(destination);
  }, [currentLocation, goTo]);

  // The mouse's back and forward buttons, released anywhere in the window.
  useEffect(() => {
    const onMouseUp = (event: MouseEvent) => {
      const list = event.button === 3 ? navigation.current.back : event.button === 4 ? navigation.current.forward : null;
      if (!list || list.length === 0) return;
      event.preventDefault();
      if (event.button === 3) goBack();
      else goForward();
    };
    window.addEventListener('mouseup', onMouseUp);
    return () => window.removeEventListener('mouseup', onMouseUp);
  }, [goBack, goForward]);

  // Card windows: a card promoted to a tab, and a card window rebound to another card.
  useEffect(() => {
    if (!inHost()) return;
    const stops = [
      followProject('card-promote-to-tab', (payload) => {
        if (payload.card) openCardAsTab(payload.card);
      }),
      followProject('card-window-showing', (payload) => {
        const shown = payload.card;
        if (!shown) return;
        if (windowCard.current === payload.previous) windowCard.current = shown;
        const next = Object.fromEntries(Object.entries(live.current.sessions).map(([k, s]) => [k, closeCardTab(s, shown)]));
        replaceSessions(next, false);
      }),
    ];
    return () => stops.forEach((stop) => stop.then((unlisten) => unlisten(), () => {}));
  }, [openCardAsTab]);

  return { openCardInPopup, openCardAsTab, selectCard, cardOpening, currentLocation, navigation, windowCard, sequenceContext };
}
