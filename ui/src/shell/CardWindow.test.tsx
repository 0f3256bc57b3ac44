import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { CardWindow } from './CardWindow';
import { createBackend } from '../native/backend';
import { resetBridgeForTests } from '../native/bridge';
import { installFakeHost, storedUiSession } from '../test/fakeHost';
import type { WorkspaceState } from '../native/types';
import { emptyBoardSettings } from '../native/records';
import { setWorkspace } from '../workspace/workspaceStore';

configure({ asyncUtilTimeout: 10000 });
beforeAll(() => {
  const noRects = () => [] as unknown as DOMRectList;
  Element.prototype.getClientRects = noRects;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
});
afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
  window.history.replaceState(null, '', '/');
});

const bodies: Record<string, string> = { a: 'Go to [[Bea]].', b: 'Then [[ ]] and [[Cy]].', c: 'The end.' };
const state: WorkspaceState = {
  kind: 'project-open',
  root: '/p',
  project: {
    name: 'P',
    boards: [{ id: 'b1', name: 'Story', kind: 'kanban', columns: [{ id: 'k', name: 'Act', placements: [{ card: 'a' }, { card: 'b' }, { card: 'c' }] }], settings: emptyBoardSettings() }],
    cards: [
      { id: 'a', title: 'Ann', body: '' },
      { id: 'b', title: 'Bea', body: '' },
      { id: 'c', title: '  ', body: '' },
    ],
  },
  history: { canUndo: false, canRedo: false },
};

function host() {
  const log: string[] = [];
  const session = storedUiSession();
  const fake = installFakeHost(
    {
      load_card_body: ({ card }) => bodies[card],
      persist_card_draft: () => ({ canUndo: true, canRedo: false }),
      update_card: () => state,
      workspace_state: () => state,
      rebind_card_window: ({ card, previousCard }) => void log.push(`rebind ${card} from ${previousCard}`),
      ...session.commands,
      update_board_sessions: (args) => {
        const stored = session.commands.update_board_sessions(args);
        log.push(`geometry ${JSON.stringify(stored.cardWindowGeometry)}`);
        return stored;
      },
    },
    {
      'plugin:window|set_title': ({ value }) => void log.push(`title ${value}`),
      'plugin:window|close': () => void log.push('close'),
      'plugin:window|outer_position': () => ({ x: 200, y: 100 }),
      'plugin:window|inner_size': () => ({ width: 2000, height: 1600 }),
      'plugin:window|scale_factor': () => 2,
    },
  );
  return { fake, log };
}

const show = () => {
  setWorkspace(state);
  return render(<CardWindow backend={createBackend()} cardId="a" />);
};

const editorOf = (id: string) => waitFor(() => {
  const element = document.querySelector(`[data-card-editor="${id}"] .ProseMirror`);
  if (!element) throw new Error(`no editor for ${id}`);
  return element;
});

describe('a card window', () => {
  it('has the menus without a File menu, and their editor items act on its card', async () => {
    host();
    show();
    await editorOf('a');
    const bar = screen.getByRole('menubar', { name: 'Application menu' });
    const menus = within(bar).getAllByRole('menuitem').map((item) => item.textContent);
    expect(menus).not.toContain('File');
    expect(menus).toContain('View');
    fireEvent.click(within(bar).getByRole('menuitem', { name: 'View' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Fields' }));
    await screen.findByRole('complementary', { name: 'Fields' });
    fireEvent.click(within(bar).getByRole('menuitem', { name: 'View' }));
    const listView = await screen.findByRole('menuitem', { name: 'List view' });
    expect(listView.getAttribute('aria-disabled') === 'true' || (listView as HTMLButtonElement).disabled).toBe(true);
  });

  it.each([
    ['a screenplay card offers the screenplay elements', 'screenplay', ['Scene Heading', 'Action', 'Character', 'Dialogue', 'Parenthetical', 'Transition'], 'Heading 1'],
    ['a rich card offers the text styles', undefined, ['Heading 1'], 'Scene Heading'],
  ] as const)('%s under Format → Styles', async (_name, formatting, offered, absent) => {
    host();
    setWorkspace({ ...state, project: { ...state.project, cards: state.project.cards.map((c) => (c.id === 'a' ? { ...c, formatting } : c)) } } as WorkspaceState);
    render(<CardWindow backend={createBackend()} cardId="a" />);
    const element = (await editorOf('a')) as HTMLElement;
    act(() => element.focus());
    const bar = screen.getByRole('menubar', { name: 'Application menu' });
    fireEvent.click(within(bar).getByRole('menuitem', { name: 'Format' }));
    fireEvent.click(await screen.findByRole('menuitem', { name: 'Styles' }));
    const styles = await screen.findByRole('menu', { name: 'Styles' });
    const labels = within(styles).getAllByRole('menuitem').map((item) => item.textContent?.trim());
    for (const label of offered) expect(labels).toContain(label);
    expect(labels).not.toContain(absent);
  });

  it("moves along its board's order from the View menu, as its editor's buttons do", async () => {
    const { log } = host();
    show();
    await editorOf('a');
    const bar = screen.getByRole('menubar', { name: 'Application menu' });
    const viewItem = async (name: string) => {
      fireEvent.click(within(bar).getByRole('menuitem', { name: 'View' }));
      return (await screen.findByRole('menuitem', { name: new RegExp(`^${name}`) })) as HTMLButtonElement;
    };
    const offered = async (name: string) => {
      const enabled = !(await viewItem(name)).disabled;
      fireEvent.click(within(bar).getByRole('menuitem', { name: 'View' }));
      return enabled;
    };
    expect(await offered('Previous Card')).toBe(false);
    fireEvent.click(await viewItem('Next Card'));
    await editorOf('b');
    fireEvent.click(await viewItem('Next Card'));
    await editorOf('c');
    expect(await offered('Next Card')).toBe(false);
    fireEvent.click(await viewItem('Previous Card'));
    await editorOf('b');
    expect(log.filter((line) => line.startsWith('rebind'))).toEqual(['rebind b from a', 'rebind c from b', 'rebind b from c']);
  });

  it('rebinds to linked cards, goes back along them, and names the window after the card', async () => {
    const { log } = host();
    show();
    await editorOf('a');
    act(() => (screen.getByText('Bea') as HTMLElement).click());
    fireEvent.click(within(await screen.findByRole('menu', { name: 'Wiki-link' })).getByRole('menuitem', { name: 'Open' }));
    await editorOf('b');
    expect(window.location.search).toBe('?cardWindow=b');
    act(() => (screen.getByText('Cy') as HTMLElement).click());
    const menu = await screen.findByRole('menu', { name: 'Wiki-link' });
    expect((within(menu).getByRole('menuitem', { name: 'Open' }) as HTMLButtonElement).disabled).toBe(true);
    fireEvent.keyDown(document, { key: 'Escape' });
    expect(screen.queryByRole('menu', { name: 'Wiki-link' })).toBeNull();
    expect(log).not.toContain('rebind c from b');
    fireEvent.click(await screen.findByRole('button', { name: 'Next card' }));
    await editorOf('c');
    await waitFor(() => expect(log).toContain('title Untitled — Norvi'));
    expect(log.filter((line) => line.startsWith('rebind'))).toEqual(['rebind b from a', 'rebind c from b']);

    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await editorOf('b');
    fireEvent.click(screen.getByRole('button', { name: 'Back' }));
    await editorOf('a');
    expect(screen.queryByRole('button', { name: 'Back' })).toBeNull();
    expect(window.location.search).toBe('?cardWindow=a');
  });

  it('saves its geometry once for several moves within 300 ms, in unscaled pixels', async () => {
    const { fake, log } = host();
    show();
    await editorOf('a');
    await act(async () => {
      for (let i = 0; i < 4; i++) {
        fake.send('norvi-window-moved', '{"x":1,"y":2}');
        await new Promise((r) => setTimeout(r, 50));
      }
    });
    await waitFor(() => expect(log.filter((line) => line.startsWith('geometry'))).toHaveLength(1));
    expect(log).toContain('geometry {"a":{"x":100,"y":50,"width":1000,"height":800}}');
  });

  it('announces the card to the main windows before it closes when promoted to a tab', async () => {
    const { log } = host();
    const hostObject = await window.__norviHost!;
    const emit = hostObject.emit.bind(hostObject);
    hostObject.emit = vi.fn((name: string, payload: string) => {
      log.push(`emit ${name} ${payload}`);
      emit(name, payload);
    });
    show();
    await editorOf('a');
    fireEvent.click(screen.getByRole('button', { name: 'Open as tab' }));
    await waitFor(() => expect(log).toContain('close'));
    const promoted = log.indexOf('emit card-promote-to-tab {"card":"a","originBoard":null,"originFilter":null,"root":"/p"}');
    expect(promoted).toBeGreaterThanOrEqual(0);
    expect(promoted).toBeLessThan(log.indexOf('close'));
  });
});

describe('New Card in a card window', () => {
  // The project after "create_card": the new card "n" at the end of the column it was made in.
  const withNewCard = (title: string): WorkspaceState => {
    if (state.kind !== 'project-open') throw new Error('a project state');
    const [board] = state.project.boards;
    const columns = board.kind === 'timeline' ? [] : board.columns.map((c) => ({ ...c, placements: [...(c.placements ?? []), { card: 'n' }] }));
    return { ...state, project: { ...state.project, boards: [{ ...board, columns } as typeof board], cards: [...state.project.cards, { id: 'n', title, body: '' }] } };
  };
  const withLoose = (): WorkspaceState =>
    state.kind === 'project-open' ? { ...state, project: { ...state.project, cards: [...state.project.cards, { id: 'z', title: 'Loose', body: '' }] } } : state;

  it.each([
    { name: 'below a card of its board, as one history step', card: 'a', title: 'Untitled', prompted: false },
    { name: 'from the prompt for a card its board does not hold', card: 'z', title: 'Pier', prompted: true },
  ])('Ctrl+N makes the card $name and shows it in the window', async ({ card, title, prompted }) => {
    const log: string[] = [];
    const created = withNewCard(title);
    const fake = installFakeHost(
      {
        load_card_body: ({ card: id }) => bodies[id] ?? '',
        persist_card_draft: () => ({ canUndo: true, canRedo: false }),
        update_card: () => state,
        workspace_state: () => state,
        begin_project_history_group: () => null,
        create_card: () => created,
        move_card: () => created,
        end_project_history_group: () => created,
        rebind_card_window: ({ card: id, previousCard }) => void log.push(`rebind ${id} from ${previousCard}`),
      },
      { 'plugin:window|set_title': () => {} },
    );
    setWorkspace(withLoose());
    render(<CardWindow backend={createBackend()} cardId={card} />);
    await editorOf(card);
    fireEvent.keyDown(window, { key: 'n', code: 'KeyN', ctrlKey: true });
    if (prompted) {
      const dialog = await screen.findByRole('dialog', { name: 'New Card' });
      fireEvent.change(within(dialog).getByRole('textbox', { name: 'Card title' }), { target: { value: title } });
      fireEvent.click(within(dialog).getByRole('button', { name: 'Create' }));
    }
    await waitFor(() => expect(log).toContain(`rebind n from ${card}`));
    await editorOf('n');
    expect(fake.argsOf('create_card')).toEqual([{ board: 'b1', column: 'k', title }]);
    if (prompted) expect(fake.argsOf('move_card')).toEqual([]);
    else {
      expect(fake.argsOf('move_card')).toEqual([{ board: 'b1', card: 'n', column: 'k', index: 1 }]);
      expect(fake.calls.map((c) => c.command).filter((c) => c.includes('history_group'))).toEqual(['begin_project_history_group', 'end_project_history_group']);
    }
  });
});
