import { afterEach, expect, it } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import type { Backend } from '../../native/backend';
import { type AppPreferences, readPreferencesAtStart, takePreferencesReadAtStart } from '../../native/preferences';
import { createWindowStore } from '../windowStore';
import { createWindowStoreWithPreferences, useAppPreferences } from './useAppPreferences';

afterEach(() => void takePreferencesReadAtStart());

/** A backend whose preferences answer is released by the test. */
function heldPreferences() {
  const answers: ((preferences: AppPreferences) => void)[] = [];
  const backend = { getAppPreferences: () => new Promise<AppPreferences>((resolve) => answers.push(resolve)) } as unknown as Backend;
  return { backend, answer: (preferences: AppPreferences) => answers.splice(0).forEach((resolve) => resolve(preferences)) };
}

function Shown({ backend, drawn }: { backend: Backend; drawn: (AppPreferences | null)[] }) {
  const [preferences] = useAppPreferences(backend, null);
  drawn.push(preferences);
  return <p>{preferences ? `theme ${preferences.colorThemeId}` : 'no preferences'}</p>;
}

it('draws the preferences read as the page started at once, and keeps them when the read at mount answers the same', async () => {
  await readPreferencesAtStart(async () => ({ colorThemeId: 'frost' }));
  const { backend, answer } = heldPreferences();
  const drawn: (AppPreferences | null)[] = [];
  render(<Shown backend={backend} drawn={drawn} />);
  expect(drawn[0]?.colorThemeId).toBe('frost');
  screen.getByText('theme frost');
  const first = drawn[drawn.length - 1];
  const draws = drawn.length;
  await act(async () => answer({ colorThemeId: 'frost' }));
  expect(drawn.length).toBe(draws);
  expect(drawn[drawn.length - 1]).toBe(first);
});

it('draws what the read at mount answers when it differs from what the page read as it started, and waits for it without one', async () => {
  await readPreferencesAtStart(async () => ({ colorThemeId: 'frost' }));
  const held = heldPreferences();
  render(<Shown backend={held.backend} drawn={[]} />);
  await act(async () => held.answer({ colorThemeId: 'norvi' }));
  screen.getByText('theme norvi');

  // The page's start read is taken by the first window body; a later one reads at mount.
  const later = heldPreferences();
  const drawn: (AppPreferences | null)[] = [];
  render(<Shown backend={later.backend} drawn={drawn} />);
  expect(drawn[0]).toBeNull();
  await act(async () => later.answer({ colorThemeId: 'frost' }));
  screen.getByText('theme frost');
});

it('leaves a window store it is given to what the window seeded it with as it made it, writing it only when the read at mount answers', async () => {
  await readPreferencesAtStart(async () => ({ colorThemeId: 'frost' }));
  const seeded = createWindowStoreWithPreferences();
  const unseeded = createWindowStore();
  for (const [store, first] of [[seeded, 'theme frost'], [unseeded, 'no preferences']] as const) {
    const { backend, answer } = heldPreferences();
    const writes: (string | undefined)[] = [];
    const stop = store.subscribe(() => writes.push(store.get().preferences?.colorThemeId));
    function Given() {
      const [preferences] = useAppPreferences(backend, null, store);
      return <p>{preferences ? `theme ${preferences.colorThemeId}` : 'no preferences'}</p>;
    }
    const { unmount } = render(<Given />);
    screen.getByText(first);
    expect(writes).toEqual([]);
    await act(async () => answer({ colorThemeId: 'norvi' }));
    screen.getByText('theme norvi');
    expect(writes).toEqual(['norvi']);
    stop();
    unmount();
  }
});
