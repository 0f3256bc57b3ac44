// Where the focus goes when what held it goes away (a dialog closes, a menu's action is done, a
// tile is drawn anew elsewhere): back to the element it came from while that is still shown,
// else to the place the window's view names as its resting place (a board's current cell).
// Nothing is moved while the focus is somewhere already, so that an action that gave it away
// (an editor opened, a window raised) keeps it so.
import { useEffect, useRef, useState } from 'react';

/** A menu still drawn: the focus is given back once it has gone. */
const MENU = '[role="menu"]';
const DIALOG = '[role="dialog"]';

/** Frames waited before the focus is looked at, so that what the action drew has been drawn. */
const SETTLE_FRAMES = 2;

/**
 * Frames a menu still open (one closing, or another opened), or a panel still on its way to take
 * the focus, is waited for before the wait ends.
 */
const MENU_WAIT_FRAMES = 60;

/**
 * Frames a focus lost with no place shown to take it is waited for: the view drawn in place of
 * another (its code still arriving) names its resting place once drawn.
 */
const PLACE_WAIT_FRAMES = 120;

/** The panels asked for that will take the focus once drawn (their code still on its way). */
const pendingTakers = new Set<object>();

/**
 * Says that something asked for will take the focus once it is drawn: until the answered
 * function is called, a focus given back meanwhile waits for it (as for a menu still open), so
 * that the focus does not go first to the view's resting place and then stay there.
 */
export function awaitFocusTaker(): () => void {
  const taker = {};
  pendingTakers.add(taker);
  return () => void pendingTakers.delete(taker);
}

/**
 * A place the focus can be given: an element, or one with its own way of taking the focus (an
 * editor that puts its selection back as it takes it, and shows it itself).
 */
export type FocusPlace = HTMLElement | { element: HTMLElement; focus: () => void };

/** The resting places of the views drawn, the latest first; each answers its place or null. */
const restingPlaces: (() => FocusPlace | null)[] = [];

/** Whether the focus has fallen to the page itself (nothing in the page holds it). */
export function focusIsLost(): boolean {
  const active = document.activeElement;
  return !active || active === document.body || active === document.documentElement || !active.isConnected;
}

/** The first of a view's controls, in reading order (of those matching `among`, when given). */
export const firstControl = (view: HTMLElement | null, among = 'a[href], button, textarea, input, select') =>
  [...(view?.querySelectorAll<HTMLElement>(among) ?? [])].find((control) => !(control as HTMLButtonElement).disabled) ?? null;

/**
 * Names the view's resting place for the focus while the component is drawn: the element the
 * focus goes to when it is lost and the element it came from is gone.
 */
export function useFocusRestingPlace(find: () => FocusPlace | null) {
  useEffect(() => {
    const entry = () => find();
    restingPlaces.unshift(entry);
    return () => {
      const at = restingPlaces.indexOf(entry);
      if (at >= 0) restingPlaces.splice(at, 1);
    };
  }, [find]);
}

const elementOf = (place: FocusPlace | null | undefined): HTMLElement | null => (place ? (place instanceof HTMLElement ? place : place.element) : null);

/** Focuses the first of the places that takes the focus (one not shown does not); answers whether one did. */
function focusFirst(places: (FocusPlace | null | undefined)[]): boolean {
  for (const place of places) {
    const element = elementOf(place);
    if (!element?.isConnected) continue;
    if (place instanceof HTMLElement) element.focus({ preventScroll: true });
    else place!.focus();
    if (document.activeElement !== element) continue;
    if (place instanceof HTMLElement) element.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
    return true;
  }
  return false;
}

/** Focuses the resting place of the latest drawn view that has one shown; answers whether one took it. */
export function focusRestingPlace(): boolean {
  return focusFirst(restingPlaces.map((find) => find()));
}

/**
 * Once the page has settled and no dialog or menu is open, focuses the first of what `preferred`
 * answers that takes the focus (or, when none does, the view's resting place) if the focus has
 * been lost meanwhile.
 * Answers a function that stops the wait.
 */
export function returnFocusWhenSettled(preferred: () => FocusPlace | null | (FocusPlace | null)[] = () => null): () => void {
  let frames = 0;
  let frame = 0;
  const stop = () => {
    cancelAnimationFrame(frame);
    waitingReturns.delete(stop);
  };
  const again = () => {
    frame = requestAnimationFrame(attempt);
  };
  const attempt = () => {
    if (++frames < SETTLE_FRAMES || ((document.querySelector(MENU) || pendingTakers.size > 0) && frames < MENU_WAIT_FRAMES)) {
      again();
      return;
    }
    waitingReturns.delete(stop);
    if (!focusIsLost()) return;
    // While a dialog is open the focus stays in it: one opened by the action gives the focus back
    // itself when it closes.
    const dialogOpen = !!document.querySelector(DIALOG);
    const places = [preferred()].flat().concat(restingPlaces.map((find) => find()));
    if (!focusFirst(places.filter((place) => !dialogOpen || !!elementOf(place)?.closest(DIALOG))) && !dialogOpen && frames < PLACE_WAIT_FRAMES) {
      waitingReturns.add(stop);
      again();
    }
  };
  waitingReturns.add(stop);
  again();
  return stop;
}

// The returns still waiting for the page to settle, each by its stop.
const waitingReturns = new Set<() => void>();

/** Stops every return still waiting: the page they were asked for is taken down (the tests' clean-up). */
export function stopWaitingFocusReturns() {
  [...waitingReturns].forEach((stop) => stop());
}

/**
 * The element that held the focus as the caller was first drawn (none when the focus was lost),
 * taken before what the caller draws takes the focus.
 */
export function useOpener(): HTMLElement | null {
  const [opener] = useState(() => (document.activeElement instanceof HTMLElement && !focusIsLost() ? document.activeElement : null));
  return opener;
}

/**
 * For a dialog, a panel or a bar: remembers the element that held the focus as it opened and, as
 * it closes, gives the focus back to its `home` when that takes it (the text a bar of an editor
 * writes into), else to that element (or to the view's resting place when it is gone), unless the
 * focus went elsewhere.
 */
export function useFocusReturn(enabled = true, home?: () => FocusPlace | null) {
  const opener = useOpener();
  const homeNow = useRef(home);
  homeNow.current = home;
  useEffect(() => (enabled ? () => void returnFocusWhenSettled(() => [homeNow.current?.() ?? null, opener]) : undefined), [opener, enabled]);
}

/**
 * Whether `element`, drawn while `held` had the focus, may take the focus now that it can: when
 * the focus has been lost, is still where it was, or rests on a box around the element that holds
 * it for what it contains (a panel that took it while its field could not yet).
 */
export function mayTakeFocus(element: HTMLElement, held: Element | null): boolean {
  const active = document.activeElement;
  if (focusIsLost() || active === held) return true;
  return active instanceof HTMLElement && active !== element && active.contains(element) && active.tabIndex < 0;
}

/**
 * For a control drawn in place of another while `swapped` (a field in place of a title, a
 * confirming row in place of its button): as the swap ends with the focus lost (the field it
 * was in has gone), the focus goes to the first of what `back` answers that is shown (the
 * control shown again), else to the view's resting place.
 */
export function useFocusBackAfterSwap(swapped: boolean, back: () => FocusPlace | null | (FocusPlace | null)[]) {
  const was = useRef(swapped);
  const backNow = useRef(back);
  backNow.current = back;
  useEffect(() => {
    const ended = was.current && !swapped;
    was.current = swapped;
    if (ended) returnFocusWhenSettled(() => backNow.current());
  }, [swapped]);
}
