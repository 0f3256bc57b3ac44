import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, render, screen } from '@testing-library/react';
import { AppRoot } from './AppRoot';
import { resetBridgeForTests } from '../native/bridge';
import { installFakeHost } from '../test/fakeHost';

afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
  window.history.replaceState(null, '', '/');
});

const open = (boards: { id: string; name: string }[]) => ({
  kind: 'project-open',
  root: '/home/me/Saga',
  project: { name: 'Saga', boards: boards.map((b) => ({ ...b, columns: [] })), cards: [] },
  history: { canUndo: false, canRedo: false },
});

describe('the continuous-document window', () => {
  it.each([
    ['its board', [{ id: 'b1', name: 'Story' }], 'Continuous document — Story'],
    ['a board deleted elsewhere', [{ id: 'b2', name: 'Notes' }], 'Opening Continuous document…'],
  ])('with %s', async (_, boards, text) => {
    window.history.replaceState(null, '', '/index.html?continuousWindow=b1');
    installFakeHost({
      app_info: () => ({ name: 'Norvi', version: '1' }),
      workspace_state: () => open(boards),
      get_app_preferences: () => ({}),
      get_shortcut_overrides: () => ({}),
    });
    render(<AppRoot />);
    // Long enough for the state and the preferences to have arrived.
    await new Promise((r) => setTimeout(r, 300));
    expect(await screen.findByText(text)).toBeTruthy();
  });
});
