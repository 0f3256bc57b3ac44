import { expect, it } from 'vitest';
import { createWindowStore, setDistractionFree, toggleChromeAllowed } from './windowStore';

it('lets pieces of chrome in one by one and empties the set each time distraction-free mode turns on', () => {
  const store = createWindowStore();
  setDistractionFree(store, true);
  toggleChromeAllowed(store, 'toolbar');
  toggleChromeAllowed(store, 'comments');
  toggleChromeAllowed(store, 'comments');
  expect([...store.get().chromeAllowed]).toEqual(['toolbar']);
  setDistractionFree(store, (on) => !on);
  expect(store.get().distractionFree).toBe(false);
  expect([...store.get().chromeAllowed]).toEqual(['toolbar']);
  setDistractionFree(store, true);
  expect(store.get().chromeAllowed.size).toBe(0);
});
