import { isDeepStrictEqual } from 'node:util';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { AppRoot } from './AppRoot';
import { resetBridgeForTests } from '../native/bridge';
import { installFakeHost, storedUiSession } from '../test/fakeHost';
import { fillPreferenceDefaults } from './settings/preferences';
import { setWorkspace, workspaceState } from '../workspace/workspaceStore';
import type { WorkspaceState } from '../native/types';
import { backend } from '../native/backend';
import { readPreferencesAtStart, takePreferencesReadAtStart } from '../native/preferences';
import { readOpeningAtStart, takeOpeningReadAtStart } from './openingAtStart';

// The machine the tests run on is shared: answers may take a while.
configure({ asyncUtilTimeout: 10000 });

afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
  window.history.replaceState(null, '', '/');
  document.documentElement.removeAttribute('style');
});

const board = (id: string, name: string, role: string, cards: string[] = []) => ({
  id,
  name,
  kind: 'kanban',
  role,
  columns: [{ id: `${id}-c`, name: 'Ideas', placements: cards.map((card) => ({ card })) }],
});
const openState = (boards = [board('s', 'Story', 'story'), board('n', 'Notes', 'notes')]) => ({
  kind: 'project-open',
  root: '/home/me/Novel',
  project: { name: 'Novel', boards, cards: [{ id: 'c1', title: 'Opening' }], filters: [] },
  history: { canUndo: false, canRedo: false },
});

function host(overrides: Record<string, (args: any) => unknown> = {}, prefs: Record<string, unknown> = {}) {
  const session = storedUiSession();
  let preferences = fillPreferenceDefaults({
    appearance: 'dark',
    firstRunTutorialPromptCompleted: true,
    firstRunTelemetryPromptCompleted: true,
    reopenLastProjectOnLaunch: true,
    telemetryEnabled: false,
    // The running version's notice is settled: the update controller writes nothing at start.
    lastCelebratedAppVersion: '2026.1.12',
    ...prefs,
  });
  return installFakeHost({
    app_info: () => ({ name: 'Norvi', version: '2026.1.12' }),
    workspace_state: () => ({ kind: 'no-project-open' }),
    get_app_preferences: () => preferences,
    update_app_preferences: ({ changes }) => (preferences = { ...preferences, ...changes }),
    get_last_project_path: () => null,
    list_recent_projects: () => [],
    ...session.commands,
    search_index_status: () => 'ready',
    list_system_fonts: () => ['Georgia', 'Liberation Serif'],
    ...overrides,
  });
}

describe('the main shell', () => {
  // The page's start reads what main.tsx reads before the window first draws; every page the
  // window shows is noted as it is drawn.
  async function startAsThePageDoes() {
    await Promise.all([readPreferencesAtStart(() => backend.getAppPreferences()), backend.workspaceState().then(setWorkspace), readOpeningAtStart(backend)]);
    const pages: string[] = [];
    const note = () => pages.push(document.body.textContent ?? '');
    const seen = new MutationObserver(note);
    seen.observe(document.body, { childList: true, subtree: true, characterData: true });
    render(<AppRoot />);
    return { pages, stop: () => seen.disconnect() };
  }
  afterEach(() => {
    takePreferencesReadAtStart();
    takeOpeningReadAtStart();
  });

  const welcomeText = 'A project is a folder on your disk';
  const recent = { path: '/home/me/Writing/Novel', displayName: 'Novel', missing: false };
  it.each([
    ['no project was open before', { get_last_project_path: () => null }, {}],
    ['the preferences reopen no project', { get_last_project_path: () => '/home/me/Novel' }, { reopenLastProjectOnLaunch: false }],
  ])('with what the page read as it started, %s: the first page is the welcome page with the recent projects', async (_, commands, prefs) => {
    const fake = host({ ...commands, list_recent_projects: () => [recent] }, prefs);
    const { pages, stop } = await startAsThePageDoes();
    await screen.findByRole('heading', { name: 'Welcome' });
    await act(() => new Promise((r) => setTimeout(r, 50)));
    stop();
    const first = pages.find((text) => text.includes(welcomeText))!;
    expect(first).toContain('Novel');
    expect(pages.some((text) => text.includes('Opening project'))).toBe(false);
    expect(fake.calls.filter((c) => c.command === 'list_recent_projects' || c.command === 'get_last_project_path').map((c) => c.command)).toEqual([
      'get_last_project_path',
      'list_recent_projects',
    ]);
  });

  it('with what the page read as it started, reopens the last project without asking for its path again', async () => {
    const fake = host({
      get_last_project_path: () => '/home/me/Novel',
      open_project: () => openState(),
      get_board_sessions: () => ({ sessions: {}, lastSelection: { kind: 'board', id: 'n' }, recentOpenedCardIds: [] }),
    });
    const { pages, stop } = await startAsThePageDoes();
    await screen.findByRole('tablist', { name: 'Notes tabs' });
    stop();
    expect(pages.some((text) => text.includes(welcomeText))).toBe(false);
    expect(fake.argsOf('open_project')).toEqual([{ root: '/home/me/Novel' }]);
    expect(fake.calls.filter((c) => c.command === 'get_last_project_path')).toHaveLength(1);
  });

  it('reopens the last project and restores its last selection', async () => {
    host({
      get_last_project_path: () => '/home/me/Novel',
      open_project: () => openState(),
      get_board_sessions: () => ({ sessions: {}, lastSelection: { kind: 'board', id: 'n' }, recentOpenedCardIds: [] }),
    });
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Notes tabs' });
    expect(screen.getByRole('link', { name: 'Notes' }).getAttribute('aria-current')).toBe('page');
    expect(document.querySelector('[data-norvi-ready]')?.getAttribute('data-norvi-ready')).toBe('project');
  });

  it('shows the welcome page and the error when the last project cannot be opened', async () => {
    host({ get_last_project_path: () => '/gone', open_project: () => Promise.reject('Project folder does not exist') });
    render(<AppRoot />);
    expect((await screen.findByRole('alert')).textContent).toContain('Project folder does not exist');
    expect(await screen.findByRole('heading', { name: 'Welcome' })).toBeTruthy();
  });

  it('creates a project under the trimmed name and opens it on its default board, and maps a name in use', async () => {
    let attempts = 0;
    const fake = host({
      list_templates: () => [{ id: 'shipped:Novel', name: 'Novel' }],
      suggested_new_project_parent: () => '/home/me/Writing',
      create_project: () => (++attempts === 1 ? Promise.reject('Folder Already Exists: /home/me/Writing/Novel') : openState()),
      record_new_project_parent: () => null,
    });
    render(<AppRoot />);
    fireEvent.click(await screen.findByRole('button', { name: /New Project/ }));
    const dialog = await screen.findByRole('dialog', { name: 'New Project' });
    const create = within(dialog).getByRole('button', { name: 'Create' }) as HTMLButtonElement;
    await waitFor(() => expect((within(dialog).getByLabelText('Project folder') as HTMLInputElement).value).toBe('/home/me/Writing'));
    fireEvent.change(within(dialog).getByPlaceholderText('Untitled project'), { target: { value: '   ' } });
    expect(create.disabled).toBe(true);
    fireEvent.change(within(dialog).getByPlaceholderText('Untitled project'), { target: { value: '  Novel ' } });
    fireEvent.click(within(dialog).getByRole('radio', { name: /Novel/ }));
    fireEvent.click(create);
    expect((await within(dialog).findByRole('alert')).textContent).toBe(
      'That name is already in use in this folder. Choose a different project name.',
    );
    fireEvent.click(create);
    await screen.findByRole('tablist', { name: 'Story tabs' });
    expect(fake.argsOf('create_project')[1]).toEqual({ parent: '/home/me/Writing', name: 'Novel', template: 'shipped:Novel' });
    expect(screen.queryByRole('dialog', { name: 'New Project' })).toBeNull();
  });

  it('shows a refused settings save and keeps the stored value', async () => {
    host({
      workspace_state: () => openState(),
      update_app_preferences: () => Promise.reject('editor font family cannot be empty'),
    });
    render(<AppRoot />);
    fireEvent.click(await screen.findByRole('button', { name: 'Application Settings' }));
    const dialog = await screen.findByRole('dialog', { name: 'Application Settings' });
    fireEvent.click(within(dialog).getByRole('radio', { name: 'Light' }));
    expect((await within(dialog).findByRole('alert')).textContent).toContain('editor font family cannot be empty');
    expect(within(dialog).getByRole('radio', { name: 'Dark' }).getAttribute('aria-checked')).toBe('true');
    expect(document.documentElement.getAttribute('data-theme')).toBe('dark');
  });

  it('stores a new colour theme and applies the answer to the document', async () => {
    const fake = host({ workspace_state: () => openState() });
    render(<AppRoot />);
    fireEvent.click(await screen.findByRole('button', { name: 'Application Settings' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Graphite' }));
    await waitFor(() => expect(document.documentElement.style.getPropertyValue('--color-chart-4')).toBe('#fafafa'));
    expect(fake.argsOf('update_app_preferences').slice(-1)[0].changes).toEqual({ colorThemeId: 'graphite' });
    // The document takes the answered colours before the dialog is drawn again with the stored choice.
    await waitFor(() => expect(screen.getByRole('button', { name: 'Graphite' }).getAttribute('aria-pressed')).toBe('true'));
  });

  it('asks the first-run questions in order and records the answer', async () => {
    const fake = host({ record_app_event: () => null }, { firstRunTutorialPromptCompleted: false, firstRunTelemetryPromptCompleted: false });
    render(<AppRoot />);
    const prompt = await screen.findByRole('dialog', { name: 'Getting started' });
    expect(screen.queryByRole('dialog', { name: 'Usage reports' })).toBeNull();
    fireEvent.click(within(prompt).getByRole('button', { name: 'Close' }));
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Usage reports' })).getByRole('button', { name: 'Enable reports' }));
    await waitFor(() =>
      expect(fake.argsOf('record_app_event')).toEqual([
        { name: 'session_start', props: {} },
        { name: 'telemetry_opt_in', props: {} },
      ]),
    );
    // Each answer writes only what it settles, so that nothing another writer stored is lost.
    expect(fake.argsOf('update_app_preferences')).toEqual([
      { changes: { firstRunTutorialPromptCompleted: true } },
      { changes: { firstRunTelemetryPromptCompleted: true, telemetryEnabled: true } },
    ]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('the Tools menu switches checking spelling while typing off in the stored preferences', async () => {
    const fake = host({ workspace_state: () => openState() });
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Story tabs' });
    const openTools = async () => {
      fireEvent.click(within(screen.getByRole('menubar', { name: 'Application menu' })).getByRole('menuitem', { name: 'Tools' }));
      fireEvent.click(within(await screen.findByRole('menu', { name: 'Tools' })).getByRole('menuitem', { name: 'Spelling and Grammar' }));
      return screen.findByRole('menuitem', { name: 'Check Spelling While Typing' });
    };
    const item = await openTools();
    expect(item.getAttribute('aria-checked')).toBe('true');
    fireEvent.click(item);
    await waitFor(() => expect(fake.argsOf('update_app_preferences').length).toBe(1));
    expect(fake.argsOf('update_app_preferences')[0].changes.spelling).toMatchObject({ checkSpellingWhileTyping: false, checkMechanicsWhileTyping: true });
    expect((await openTools()).getAttribute('aria-checked')).toBe('false');
  });

  it.each([
    ['Continuous document', 'continuousDocumentOpen', [true, false]],
    ['List view', 'boardDisplayMode', ['list', 'board']],
  ] as const)("the View menu's %s switches the board's session, stored as the board's own button stores it", async (label, member, values) => {
    const fake = host({ workspace_state: () => openState(), continuous_window_is_open: () => false });
    // The document scrolls its anchor card into view, which the test page does not do.
    Element.prototype.scrollIntoView = () => {};
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Story tabs' });
    const choose = async () => {
      fireEvent.click(within(screen.getByRole('menubar', { name: 'Application menu' })).getByRole('menuitem', { name: 'View' }));
      fireEvent.click(within(await screen.findByRole('menu', { name: 'View' })).getByRole('menuitem', { name: label }));
    };
    const stored = () =>
      (fake.argsOf('update_board_sessions').slice(-1)[0]?.changes as { sessions?: Record<string, Record<string, unknown>> } | undefined)?.sessions?.s?.[member];
    for (const value of values) {
      await choose();
      await waitFor(() => expect(stored()).toBe(value));
    }
  });

  it('the View menu turns grammar highlighting on at once and its settings dialog stores each category', async () => {
    let grammar: unknown = { enabled: false, categories: {} };
    const fake = host({
      workspace_state: () => openState(),
      get_grammar_highlighting_state: () => grammar,
      // As the native side: a change made from switches that are no longer the stored ones is refused.
      set_grammar_highlighting_state: ({ state, expected }) => {
        if (expected && !isDeepStrictEqual(expected, grammar)) throw new Error('changed meanwhile');
        return (grammar = state);
      },
    });
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Story tabs' });
    const openGrammar = async (item: string) => {
      if (!screen.queryByRole('menu', { name: 'View' }))
        fireEvent.click(within(screen.getByRole('menubar', { name: 'Application menu' })).getByRole('menuitem', { name: 'View' }));
      fireEvent.click(within(await screen.findByRole('menu', { name: 'View' })).getByRole('menuitem', { name: 'Grammar' }));
      return screen.findByRole('menuitem', { name: item });
    };
    const highlight = await openGrammar('Highlight Grammar');
    expect(highlight.getAttribute('aria-checked')).toBe('false');
    fireEvent.click(highlight);
    await waitFor(() =>
      expect(fake.argsOf('set_grammar_highlighting_state')).toEqual([{ state: { enabled: true, categories: {} }, expected: { enabled: false, categories: {} } }]),
    );
    expect((await openGrammar('Highlight Grammar')).getAttribute('aria-checked')).toBe('true');

    fireEvent.click(await openGrammar('Grammar highlighting settings…'));
    const dialog = await screen.findByRole('dialog', { name: 'Grammar highlighting settings' });
    expect((within(dialog).getByRole('checkbox', { name: 'Dialogue' }) as HTMLInputElement).checked).toBe(false);
    expect((within(dialog).getByRole('checkbox', { name: 'Select All' }) as HTMLInputElement).checked).toBe(false);
    // A card window turns a category off meanwhile: this window's change is made again over it.
    grammar = { enabled: true, categories: { verbs: false } };
    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'Nouns' }));
    await waitFor(() => expect(fake.argsOf('set_grammar_highlighting_state')).toHaveLength(3));
    expect(grammar).toEqual({ enabled: true, categories: { verbs: false, nouns: false } });
    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'Select All' }));
    await waitFor(() => expect(fake.argsOf('set_grammar_highlighting_state')).toHaveLength(4));
    expect(Object.values(fake.argsOf('set_grammar_highlighting_state')[3].state.categories)).toEqual(Array(26).fill(true));
    expect((within(dialog).getByRole('checkbox', { name: 'Select All' }) as HTMLInputElement).checked).toBe(true);
    fireEvent.click(within(dialog).getByRole('button', { name: 'Close' }));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Grammar highlighting settings' })).toBeNull());
  }, 30000);

  it('a board window is pinned to its board and shows no sidebar', async () => {
    window.history.replaceState(null, '', '/index.html?boardWindow=n');
    host({ workspace_state: () => openState() });
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Notes tabs' });
    expect(screen.queryByRole('navigation', { name: 'Project navigation' })).toBeNull();
  });

  it('dropping one board entry on another sends the new board order', async () => {
    const boards = [board('a', 'Alpha', 'story'), board('b', 'Beta', 'notes'), board('c', 'Gamma', 'notes')];
    const fake = host({ workspace_state: () => openState(boards), reorder_boards: () => openState(boards) });
    render(<AppRoot />);
    const entry = async (name: string) => (await screen.findByRole('link', { name })).closest('li')!;
    const data = new Map<string, string>();
    const dataTransfer = {
      setData: (type: string, value: string) => data.set(type, value),
      getData: (type: string) => data.get(type) ?? '',
      get types() {
        return [...data.keys()];
      },
    };
    fireEvent.dragStart(await entry('Alpha'), { dataTransfer });
    fireEvent.dragOver(await entry('Gamma'), { dataTransfer });
    fireEvent.drop(await entry('Gamma'), { dataTransfer });
    await waitFor(() => expect(fake.argsOf('reorder_boards')).toEqual([{ orderedIds: ['b', 'a', 'c'] }]));
    fireEvent.dragStart(await entry('Beta'), { dataTransfer });
    fireEvent.drop(await entry('Beta'), { dataTransfer });
    expect(fake.argsOf('reorder_boards')).toHaveLength(1);
  });

  it('asks AI from the home page: a new chat conversation with the trimmed message, then the chat', async () => {
    const fake = host({
      workspace_state: () => openState(),
      get_board_sessions: () => ({ sessions: {}, lastSelection: { kind: 'home' }, recentOpenedCardIds: [] }),
      ai_providers: () => [{ id: 'p1', kind: 'ollama' }],
      create_conversation: () => ({ id: 'k1', title: 'New chat' }),
      append_conversation_message: () => ({ id: 'k1' }),
    });
    render(<AppRoot />);
    const box = await screen.findByRole('textbox', { name: 'Ask AI' });
    fireEvent.change(box, { target: { value: '   ' } });
    fireEvent.keyDown(box, { key: 'Enter' });
    fireEvent.change(box, { target: { value: '  Who is Mara?  ' } });
    fireEvent.keyDown(box, { key: 'Enter', shiftKey: true });
    expect(fake.argsOf('create_conversation')).toEqual([]);
    fireEvent.keyDown(box, { key: 'Enter' });
    await screen.findByRole('region', { name: 'Chat' });
    expect(fake.argsOf('create_conversation')).toEqual([{ input: { type: 'chat' } }]);
    expect(fake.argsOf('append_conversation_message')).toEqual([
      { conversationId: 'k1', message: { role: 'user', content: 'Who is Mara?' } },
    ]);
  });

  it('opens the tutorial from the first-run prompt on its "Start Here" board', async () => {
    const tutorial = openState([board('o', 'Outline', 'story'), board('t', 'Start Here', 'notes')]);
    const fake = host(
      {
        suggested_new_project_parent: () => '/home/me/Writing',
        existing_tutorial_project: () => null,
        suggest_tutorial_project_name: () => 'Getting Started Tutorial 2',
        create_tutorial_project: () => tutorial,
        record_new_project_parent: () => null,
      },
      { firstRunTutorialPromptCompleted: false },
    );
    render(<AppRoot />);
    fireEvent.click(within(await screen.findByRole('dialog', { name: 'Getting started' })).getByRole('button', { name: 'Open the Tutorial' }));
    const dialog = await screen.findByRole('dialog', { name: 'New Tutorial Project' });
    await waitFor(() => expect((within(dialog).getByRole('textbox', { name: 'Project name' }) as HTMLInputElement).value).toBe('Getting Started Tutorial 2'));
    expect(within(dialog).queryByRole('button', { name: 'Open existing tutorial' })).toBeNull();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Create' }));
    await screen.findByRole('tablist', { name: 'Start Here tabs' });
    expect(fake.argsOf('create_tutorial_project')).toEqual([{ parent: '/home/me/Writing', name: 'Getting Started Tutorial 2' }]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });
});

interface Shape {
  boardName: string;
  columnName: string;
  placed: string[];
  cards: { id: string; title: string }[];
  filters: { id: string; name: string }[];
  /** Columns of the story board after its first, each empty. */
  moreColumns?: string[];
  /** Cards opened from the board open as tabs. */
  asTabs?: boolean;
}

const base: Shape = {
  boardName: 'Story',
  columnName: 'Ideas',
  placed: ['c1', 'c2'],
  cards: [
    { id: 'c1', title: 'Opening' },
    { id: 'c2', title: 'Harbour' },
  ],
  filters: [{ id: 'f1', name: 'Drafts' }],
};

// Every state made afresh, as every answer of the native side arrives.
const stateOf = (shape: Shape): WorkspaceState =>
  JSON.parse(
    JSON.stringify({
      kind: 'project-open',
      root: '/home/me/Novel',
      project: {
        name: 'Novel',
        alwaysOpenCardsAsTabs: shape.asTabs,
        boards: [
          {
            id: 's',
            name: shape.boardName,
            kind: 'kanban',
            role: 'story',
            columns: [
              { id: 's-c', name: shape.columnName, placements: shape.placed.map((card) => ({ card })) },
              ...(shape.moreColumns ?? []).map((name) => ({ id: `s-${name}`, name, placements: [] })),
            ],
          },
          {
            id: 'n',
            name: 'Notes',
            kind: 'kanban',
            role: 'notes',
            columns: [
              { id: 'n-c', name: 'People', placements: [] },
              { id: 'n-d', name: 'Places', placements: [] },
            ],
          },
        ],
        cards: shape.cards.map((card) => ({ ...card, body: '', fields: {} })),
        filters: shape.filters.map((filter) => ({ ...filter, rules: [] })),
      },
      history: { canUndo: false, canRedo: false },
    }),
  );

// The board "Story" shows with the tab of its first card open.
const openParts = () =>
  host({
    workspace_state: () => stateOf(base),
    get_board_sessions: () => ({ sessions: { s: { openCardIds: ['c1'], activeTab: 'board' } }, lastSelection: { kind: 'board', id: 's' }, recentOpenedCardIds: [] }),
    reorder_column: () => stateOf(base),
  });

const navigation = () => screen.getByRole('navigation', { name: 'Project navigation' });
const column = () => screen.getByRole('region', { name: /Ideas column|Drafts column/ });

// The parts of the window that skip its draws when what they show is unchanged (the navigation,
// a column's header) still show every change of their part of a new state, and their buttons act
// on the latest state.
describe('a project window taking a new state', () => {
  it.each<[string, Partial<Shape>, () => void]>([
    ['a renamed board in the navigation', { boardName: 'Saga' }, () => expect(within(navigation()).getByRole('link', { name: 'Saga' })).toBeTruthy()],
    ['a renamed saved filter in the navigation', { filters: [{ id: 'f1', name: 'Revisions' }] }, () => expect(within(navigation()).getByRole('link', { name: 'Revisions' })).toBeTruthy()],
    [
      'a card that no board holds lists its filter in the navigation',
      { cards: [...base.cards, { id: 'c3', title: 'Loose' }] },
      () => expect(within(navigation()).getByRole('link', { name: 'Cards without boards' })).toBeTruthy(),
    ],
    [
      'a card taken off every board lists that filter',
      { placed: ['c1'] },
      () => expect(within(navigation()).getByRole('link', { name: 'Cards without boards' })).toBeTruthy(),
    ],
    ['a changed card title in its tab', { cards: [{ id: 'c1', title: 'Prologue' }, base.cards[1]] }, () => expect(screen.getByRole('tab', { name: /Prologue/ })).toBeTruthy()],
    ['a renamed column in its header', { columnName: 'Drafts' }, () => expect(within(column()).getByRole('heading', { name: /Drafts/ })).toBeTruthy()],
    ['the count of a column that lost a card', { placed: ['c2'] }, () => expect(within(column()).getByRole('heading').textContent).toBe('Ideas1')],
  ])('shows %s', async (_name, change, shows) => {
    openParts();
    render(<AppRoot />);
    await screen.findByRole('tab', { name: /Opening/ });
    expect(within(navigation()).queryByRole('link', { name: 'Cards without boards' })).toBeNull();
    act(() => setWorkspace(stateOf({ ...base, ...change })));
    await waitFor(shows);
  });

  it('leaves out the filter of cards without boards once every card is on a board again', async () => {
    openParts();
    render(<AppRoot />);
    await screen.findByRole('tab', { name: /Opening/ });
    act(() => setWorkspace(stateOf({ ...base, placed: ['c1'] })));
    await within(navigation()).findByRole('link', { name: 'Cards without boards' });
    act(() => setWorkspace(stateOf(base)));
    await waitFor(() => expect(within(navigation()).queryByRole('link', { name: 'Cards without boards' })).toBeNull());
  });

  it('acts on the latest state from the parts it did not draw again', async () => {
    const fake = openParts();
    render(<AppRoot />);
    await screen.findByRole('tab', { name: /Opening/ });
    // A card's content changed: the navigation and the column's header are as they were.
    act(() => setWorkspace(stateOf({ ...base, cards: [{ id: 'c1', title: 'Prologue' }, base.cards[1]] })));
    await screen.findByRole('tab', { name: /Prologue/ });
    fireEvent.click(within(navigation()).getByRole('link', { name: 'Notes' }));
    await screen.findByRole('tablist', { name: 'Notes tabs' });
    expect(within(navigation()).getByRole('link', { name: 'Notes' }).getAttribute('aria-current')).toBe('page');
    fireEvent.click(screen.getByRole('button', { name: 'Move People right' }));
    await waitFor(() => expect(fake.argsOf('reorder_column').slice(-1)[0]).toEqual({ board: 'n', column: 'n-c', index: 1 }));
  });
});

// A state as the page takes it after an answer: the cards that did not change keep the objects
// of the state before.
const keepingCards = (before: WorkspaceState, next: WorkspaceState): WorkspaceState => {
  if (before.kind !== 'project-open' || next.kind !== 'project-open') return next;
  const kept = new Map(before.project.cards.map((card) => [card.id, card]));
  const cards = next.project.cards.map((card) => {
    const old = kept.get(card.id);
    return old && JSON.stringify(old) === JSON.stringify(card) ? old : card;
  });
  return { ...next, project: { ...next.project, cards } };
};

const tabs = () => within(screen.getByRole('tablist', { name: 'Story tabs' }));

// The tab strip skips the draws in which neither its tabs' cards nor the session changed: what
// the tabs show follows every change of theirs, and its buttons act on the latest state.
// A start whose run before ended while reopening the project's tabs opens the project without
// them and says why; otherwise it reopens them.
describe('reopening the stored tabs at start', () => {
  beforeAll(() => {
    Element.prototype.scrollIntoView = () => {};
  });
  const notice = 'Norvi closed unexpectedly while reopening your tabs last time, so they were not reopened.';
  it.each<[string, string | null, string[]]>([
    ['after a run that ended while reopening them, none', notice, []],
    ['otherwise, every one', null, ['Opening']],
  ])('%s', async (_name, answer, shown) => {
    host({
      workspace_state: () => stateOf(base),
      get_board_sessions: () => ({ sessions: { s: { openCardIds: ['c1'], activeTab: 'c1' } }, lastSelection: { kind: 'board', id: 's' }, recentOpenedCardIds: [] }),
      begin_tab_reopening: () => answer,
      finish_tab_reopening: () => null,
    });
    render(<AppRoot />);
    await screen.findByRole('tablist', { name: 'Story tabs' });
    await waitFor(() => expect(tabs().getAllByRole('tab').slice(1).map((tab) => tab.textContent)).toEqual(shown));
    const status = () => document.querySelector('[data-tabs-not-reopened]');
    if (answer === null) {
      expect(status()).toBeNull();
      return;
    }
    expect(status()?.querySelector('p')?.textContent).toBe(notice);
    fireEvent.click(within(status() as HTMLElement).getByRole('button', { name: 'Dismiss' }));
    await waitFor(() => expect(status()).toBeNull());
  });
});

describe('the tab strip of a project window taking a new state', () => {
  // The strip brings an active card tab into view; the test document has no layout to scroll.
  beforeAll(() => {
    Element.prototype.scrollIntoView = () => {};
  });
  const withTabs = async (openCardIds: string[]) => {
    const fake = host({
      workspace_state: () => stateOf(base),
      get_board_sessions: () => ({ sessions: { s: { openCardIds, activeTab: 'board' } }, lastSelection: { kind: 'board', id: 's' }, recentOpenedCardIds: [] }),
    });
    render(<AppRoot />);
    await screen.findByRole('tab', { name: /Opening/ });
    return fake;
  };
  const take = (shape: Shape) => {
    act(() => setWorkspace(keepingCards(workspaceState()!, stateOf(shape))));
  };

  it.each<[string, string[], Partial<Shape>, string[]]>([
    ['the changed title of an open card', ['c1', 'c2'], { cards: [{ id: 'c1', title: 'Prologue' }, base.cards[1]] }, ['Prologue', 'Harbour']],
    ['the open cards when a card without a tab changed', ['c1'], { cards: [base.cards[0], { id: 'c2', title: 'Quay' }] }, ['Opening']],
    ['no tab of a card gone from the project', ['c1', 'c2'], { cards: [base.cards[0]], placed: ['c1'] }, ['Opening']],
  ])('shows %s', async (_name, open, change, shown) => {
    await withTabs(open);
    take({ ...base, ...change });
    await waitFor(() => expect(tabs().getAllByRole('tab').slice(1).map((tab) => tab.textContent)).toEqual(shown));
  });

  it('shows a tab closed and a tab opened after a new state', async () => {
    await withTabs(['c1']);
    take({ ...base, asTabs: true, cards: [base.cards[0], { id: 'c2', title: 'Quay' }] });
    fireEvent.click(tabs().getByRole('button', { name: 'Close Opening' }));
    await waitFor(() => expect(tabs().queryByRole('tab', { name: /Opening/ })).toBeNull());
    fireEvent.click(await screen.findByText('Quay'));
    await tabs().findByRole('tab', { name: /Quay/ });
  });

  it('collapses every column of the latest state from a strip not drawn again', async () => {
    await withTabs(['c1']);
    fireEvent.click(screen.getByRole('button', { name: 'List' }));
    await screen.findByRole('button', { name: 'Ideas section' });
    // A new column and a changed card without a tab: the strip is as it was.
    take({ ...base, moreColumns: ['Drafts'], cards: [base.cards[0], { id: 'c2', title: 'Quay' }] });
    await screen.findByRole('button', { name: 'Drafts section' });
    fireEvent.click(screen.getByRole('button', { name: 'Collapse all' }));
    await waitFor(() =>
      expect(['Ideas section', 'Drafts section'].map((name) => screen.getByRole('button', { name }).getAttribute('aria-expanded'))).toEqual(['false', 'false']),
    );
  });
});
