import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import type { Backend } from '../native/backend';
import { panelProject } from '../test/aiPanelProps';
import { SIDE_PANELS, ShellSidePanels, type ShellSidePanelsProps } from './ShellSidePanels';
import type { useShellAi } from './useShellAi';
import { createWindowStore, setPanel, type WindowStore } from './windowStore';
import { closeReferences, openReferences, useCommentsHubValue } from '../editor/commentsHub';

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

// How each panel is opened: what the window's store holds under its row, or the References
// panel's own flag. A panel added to the table without a line here fails below by its id.
const OPENINGS: Record<string, { panel?: unknown; referencesShown?: boolean }> = {
  ai: { panel: true },
  references: { referencesShown: true },
  history: { panel: { kind: 'card', id: 'c1' } },
};

// Every read answers nothing: no provider, no conversation, no history.
const backend = new Proxy({}, { get: (_, name) => (name === 'then' ? undefined : vi.fn(async () => [])) }) as unknown as Backend;

function Window({ store, referencesShown }: { store: WindowStore; referencesShown: boolean }) {
  const props: ShellSidePanelsProps = {
    backend,
    project: panelProject,
    projectRoot: '/p',
    windowStore: store,
    ai: { aiPanelAvailable: true, aiContext: { board: null, filter: null, card: null } } as unknown as ReturnType<typeof useShellAi>,
    referencesShown,
    onPublishEntry: () => {},
    onSelectCard: () => {},
    onOpenCardBodyLocation: () => {},
    onShowBoard: () => {},
    onOpenTimelineEntity: () => {},
    onOpenSettings: () => {},
    onError: () => {},
  };
  return (
    <>
      <button aria-label="Opener">Opener</button>
      <input aria-label="Text" />
      <div className="flex">
        <ShellSidePanels {...props} />
      </div>
    </>
  );
}

/** Draws the window with the focus on `from`, opens the panel of `id`; answers the way to close it. */
async function openFrom(id: string, from: string) {
  const store = createWindowStore();
  const view = render(<Window store={store} referencesShown={false} />);
  screen.getByLabelText(from, { selector: 'button, input' }).focus();
  const opening = OPENINGS[id];
  act(() => {
    if (opening.panel !== undefined) setPanel(store, id, opening.panel);
    view.rerender(<Window store={store} referencesShown={!!opening.referencesShown} />);
  });
  const panel = await vi.waitFor(() => {
    const found = document.querySelector('aside');
    expect(found).not.toBeNull();
    return found as HTMLElement;
  }, settling);
  const close = () =>
    act(() => {
      setPanel(store, id, undefined);
      view.rerender(<Window store={store} referencesShown={false} />);
    });
  return { panel, close };
}

describe('the side panels of a window', () => {
  it.each(SIDE_PANELS.map((row) => row.id))('%s is opened in the tests', (id) => {
    expect(OPENINGS[id]).toBeDefined();
  });

  it.each(SIDE_PANELS.map((row) => row.id).filter((id) => OPENINGS[id]))('%s takes the focus as it opens from a button and gives it back as it closes', async (id) => {
    const { panel, close } = await openFrom(id, 'Opener');
    await vi.waitFor(() => expect(panel.contains(document.activeElement)).toBe(true), settling);
    close();
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByText('Opener')), settling);
  });

  it.each(SIDE_PANELS.map((row) => row.id).filter((id) => OPENINGS[id]))('%s keeps the keys pressed in it from the view beside it', async (id) => {
    const { panel } = await openFrom(id, 'Opener');
    await vi.waitFor(() => expect(panel.contains(document.activeElement)).toBe(true), settling);
    // A board takes Enter, Space and the arrows on the window for its own cells.
    const board = vi.fn();
    window.addEventListener('keydown', board);
    try {
      for (const key of ['Enter', ' ', 'ArrowDown']) fireEvent.keyDown(document.activeElement!, { key });
    } finally {
      window.removeEventListener('keydown', board);
    }
    expect(board).not.toHaveBeenCalled();
  });

  it.each(SIDE_PANELS.map((row) => row.id).filter((id) => OPENINGS[id]))('%s opened while the author writes leaves the focus in the text', async (id) => {
    const { close } = await openFrom(id, 'Text');
    const text = screen.getByLabelText('Text');
    // The paint and the frames after it, in which the panel would have taken the focus.
    for (let frame = 0; frame < 4; frame++) await act(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    expect(document.activeElement).toBe(text);
    close();
    expect(document.activeElement).toBe(text);
  });
});

// Escape pressed in a panel closes it, through the row's own way of closing (the References
// panel's is its comments store's), and the focus goes back to where the panel was opened from.
describe('Escape in a side panel', () => {
  function ClosingWindow({ store }: { store: WindowStore }) {
    return <Window store={store} referencesShown={useCommentsHubValue((hub) => hub.referencesOpen)} />;
  }

  it.each(SIDE_PANELS.map((row) => row.id).filter((id) => OPENINGS[id]))('closes %s and gives the focus back to its opener', async (id) => {
    closeReferences();
    const store = createWindowStore();
    render(<ClosingWindow store={store} />);
    screen.getByText('Opener').focus();
    act(() => {
      if (OPENINGS[id].panel !== undefined) setPanel(store, id, OPENINGS[id].panel);
      if (OPENINGS[id].referencesShown) openReferences();
    });
    const panel = await vi.waitFor(() => document.querySelector('aside') as HTMLElement, settling);
    await vi.waitFor(() => expect(panel.contains(document.activeElement)).toBe(true), settling);
    fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    expect(document.querySelector('aside')).toBeNull();
    await vi.waitFor(() => expect(document.activeElement).toBe(screen.getByText('Opener')), settling);
  });
});
