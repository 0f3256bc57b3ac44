// The window's in-memory back/forward history of the places the author went to.

export type NavigationLocation =
  | { kind: 'card'; cardId: string; surface: 'window' | 'tab' }
  | { kind: 'continuous'; boardId: string };

export interface NavigationHistory {
  back: NavigationLocation[];
  forward: NavigationLocation[];
}

export const emptyNavigationHistory = (): NavigationHistory => ({ back: [], forward: [] });

export function sameNavigationLocation(a: NavigationLocation | null, b: NavigationLocation | null): boolean {
  return !!a && !!b && a.kind === 'card' && b.kind === 'card' && a.cardId === b.cardId && a.surface === b.surface;
}

export function recordNavigation(
  history: NavigationHistory,
  current: NavigationLocation | null,
  target: NavigationLocation,
): NavigationHistory {
  if (!current) return { back: history.back, forward: [] };
  if (sameNavigationLocation(current, target)) return history;
  return { back: [...history.back, current], forward: [] };
}

export function navigateBack(history: NavigationHistory, current: NavigationLocation | null) {
  if (history.back.length === 0) return { history, destination: null };
  const destination = history.back[history.back.length - 1];
  return {
    destination,
    history: { back: history.back.slice(0, -1), forward: current ? [current, ...history.forward] : history.forward },
  };
}

export function navigateForward(history: NavigationHistory, current: NavigationLocation | null) {
  if (history.forward.length === 0) return { history, destination: null };
  const [destination, ...forward] = history.forward;
  return { destination, history: { back: current ? [...history.back, current] : history.back, forward } };
}
