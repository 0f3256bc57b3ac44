// A state that arrives with one card changed redraws that card's tile only, once the arriving
// state kept the unchanged cards' objects (native/keptObjects.ts), as every window's states do.
import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { defaultBoardSession } from '../native/uiSession';
import { keepEqual } from '../native/keptObjects';
import type { ProjectRecord } from '../native/records';

// The test set-up loads the views before this file runs: they are loaded afresh here, with the
// tile counting its draws.
const drawn: string[] = [];
vi.resetModules();
vi.doMock('./CardTile', async (original) => {
  const actual = await original<typeof import('./CardTile')>();
  return {
    ...actual,
    CardTile: (props: Parameters<typeof actual.CardTile>[0]) => {
      drawn.push(props.card.id);
      return actual.CardTile(props);
    },
  };
});
const { cleanup, render } = await import('@testing-library/react');
const { ShortcutBindingsProvider } = await import('../kit/ShortcutBindings');
const { KanbanBoard } = await import('./KanbanBoard');

afterEach(cleanup);
beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
});

const backend = { getShortcutOverrides: () => Promise.resolve({}) } as unknown as Backend;

// A project made afresh, as the page's JSON.parse makes every arriving state.
const project = (titleOfB: string, without: string[] = []): ProjectRecord =>
  JSON.parse(
    JSON.stringify({
      name: 'Novel',
      boards: [
        {
          id: 'board',
          name: 'Story',
          kind: 'kanban',
          columns: [{ id: 'c1', name: 'Act one', placements: [{ card: 'a' }, { card: 'b' }, { card: 'c' }] }],
          settings: { cardFaceFields: [], emphasizedFields: [] },
        },
      ],
      cards: [
        { id: 'a', title: 'Harbour', body: '', bodyExcerpt: 'The tide is out.', bodyWordCount: 4, fields: {} },
        { id: 'b', title: titleOfB, body: '', bodyExcerpt: 'Lamps along the quay.', bodyWordCount: 4, fields: {} },
        { id: 'c', title: 'Market', body: '', bodyExcerpt: 'Fish and rope.', bodyWordCount: 3, fields: {} },
      ].filter((card) => !without.includes(card.id)),
      fields: [],
    }),
  ) as ProjectRecord;

const session = defaultBoardSession();
const view = (p: ProjectRecord) => (
  <ShortcutBindingsProvider backend={backend}>
    <KanbanBoard
      backend={backend}
      project={p}
      projectRoot="/p"
      board={p.boards[0]}
      session={session}
      onUpdateSession={() => {}}
      onError={() => {}}
      onCardLeftBoard={() => {}}
    />
  </ShortcutBindingsProvider>
);

describe('KanbanBoard tiles', () => {
  it('draws again only the tile whose card changed when the state kept the other cards', () => {
    const first = project('Quay');
    const { rerender } = render(view(first));
    expect([...new Set(drawn)].sort()).toEqual(['a', 'b', 'c']);
    drawn.length = 0;
    rerender(view(keepEqual(first, project('Quay at night'))));
    expect(drawn).toEqual(['b']);
  });

  it('drops the tile of a card that left the project while the column still places it, and shows it again when it comes back', () => {
    const first = project('Quay');
    const { container, rerender } = render(view(first));
    const shown = () => [...container.querySelectorAll('[data-card-id]')].map((tile) => tile.getAttribute('data-card-id'));
    const count = () => container.querySelector('section h3 span')?.textContent;
    const gone = keepEqual(first, project('Quay', ['b']));
    rerender(view(gone));
    expect(shown()).toEqual(['a', 'c']);
    expect(count()).toBe('2');
    rerender(view(keepEqual(gone, project('Quay at night'))));
    expect(shown()).toEqual(['a', 'b', 'c']);
    expect(count()).toBe('3');
    expect(container.querySelector('[data-card-id="b"]')?.textContent).toContain('Quay at night');
  });

  it('draws every tile again for a state whose cards are all new objects', () => {
    const { rerender } = render(view(project('Quay')));
    drawn.length = 0;
    rerender(view(project('Quay at night')));
    expect([...new Set(drawn)].sort()).toEqual(['a', 'b', 'c']);
  });
});
