import { expect, it } from 'vitest';
import { navigateBack, navigateForward, recordNavigation, type NavigationLocation } from './navigation';

it('going back twice and forward once returns to the location visited in between', () => {
  const at = (cardId: string): NavigationLocation => ({ kind: 'card', cardId, surface: 'tab' });
  let history = recordNavigation({ back: [], forward: [] }, at('a'), at('b'));
  history = recordNavigation(history, at('b'), at('c'));
  const first = navigateBack(history, at('c'));
  const second = navigateBack(first.history, first.destination);
  const forward = navigateForward(second.history, second.destination);
  expect([first.destination, second.destination, forward.destination]).toEqual([at('b'), at('a'), at('b')]);
  expect(recordNavigation(forward.history, at('b'), at('d')).forward).toEqual([]);
  expect(recordNavigation(history, at('c'), at('c'))).toBe(history);
});
