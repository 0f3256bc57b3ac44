import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { cleanup, configure, render, screen, waitFor } from '@testing-library/react';
import { TimelineView } from './TimelineView';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import type { Backend } from '../native/backend';
import type { BoardRecord, ProjectRecord } from '../native/records';

configure({ asyncUtilTimeout: 10000 });
afterEach(cleanup);
const scrolled: Element[] = [];
beforeAll(() => {
  const noRects = () => [] as unknown as DOMRectList;
  Element.prototype.getClientRects = noRects;
  Range.prototype.getClientRects = noRects;
  Range.prototype.getBoundingClientRect = () => new DOMRect();
  Element.prototype.scrollIntoView = function (this: Element) {
    scrolled.push(this);
  };
});

const board = {
  id: 't',
  name: 'Years',
  kind: 'timeline',
  columns: [],
  settings: { cardFaceFields: [], emphasizedFields: [] },
  timeline: { items: [{ kind: 'label', id: 'l1', text: 'Spring' }, { kind: 'card', cardId: 'a' }, { kind: 'card', cardId: 'b' }] },
} as unknown as BoardRecord;
const project = {
  name: 'Chronicle',
  boards: [board],
  cards: [
    { id: 'a', title: 'Rain', body: '' },
    { id: 'b', title: 'Heat', body: '' },
    { id: 'loose', title: 'Elsewhere', body: '' },
  ],
} as unknown as ProjectRecord;
const backend = {
  getShortcutOverrides: () => Promise.resolve({}),
  loadCardBody: () => Promise.resolve(''),
} as unknown as Backend;

// The view as the shell draws it, with the board and the backend given.
const drawn = (shown: BoardRecord, using: Backend, more: Partial<Parameters<typeof TimelineView>[0]> = {}) => (
  <ShortcutBindingsProvider backend={using}>
    <TimelineView
      backend={using}
      project={project}
      projectRoot="/p"
      board={shown}
      onError={() => {}}
      editorHost={{ onNavigateCard: () => {}, onSplitCard: async () => null, onProjectUndo: async () => {}, onError: () => {} }}
      {...more}
    />
  </ShortcutBindingsProvider>
);

function show(requested: string, openCardIds: string[] = []) {
  const handled = vi.fn();
  const activated = vi.fn();
  scrolled.length = 0;
  render(drawn(board, backend, { openCardIds, onActivateTab: activated, requestedCardId: requested, onRequestedCardHandled: handled }));
  return { handled, activated };
}

describe('a card the shell asks the timeline to show', () => {
  it('opens in the panel and its tile takes the focus, scrolled into view', async () => {
    const { handled } = show('b');
    await waitFor(() => expect(handled).toHaveBeenCalledTimes(1));
    const tile = document.querySelector('[data-timeline-card-id="b"]');
    expect(document.activeElement).toBe(tile);
    expect(scrolled).toContain(tile);
    expect(document.querySelector('aside [data-card-editor="b"]')).toBeTruthy();
  });

  it('brings its tab forward when it is open as a tab', async () => {
    const { handled, activated } = show('a', ['a']);
    await waitFor(() => expect(handled).toHaveBeenCalledTimes(1));
    expect(activated).toHaveBeenCalledWith('a');
    expect(document.querySelector('aside [data-card-editor]')).toBeNull();
  });

  it('gives the panel the focus when the card is not on the timeline', async () => {
    const { handled } = show('loose');
    await waitFor(() => expect(handled).toHaveBeenCalledTimes(1));
    expect(document.activeElement).toBe(screen.getByRole('complementary', { name: 'Elsewhere' }));
  });

  it('leaves a card the project does not hold unhandled', async () => {
    const { handled } = show('gone');
    await new Promise((r) => setTimeout(r, 100));
    expect(handled).not.toHaveBeenCalled();
    expect(document.querySelector('aside')).toBeNull();
  });
});

describe('Remove from Timeline', () => {
  const withItems = (items: unknown[]) => ({ ...board, timeline: { items } }) as unknown as BoardRecord;
  const spring = { kind: 'label', id: 'l1', text: 'Spring' };
  const rain = { kind: 'card', cardId: 'a' };
  const heat = { kind: 'card', cardId: 'b' };

  // The view drawn again with the card gone once the project answers, as the shell draws it.
  it.each([
    ['the next item', [spring, rain, heat], 'Rain', 'the tile of b'],
    ['the item before it, when it was the last', [spring, rain, heat], 'Heat', 'the tile of a'],
    ['the view\'s resting place, New card, when it was the only one', [rain], 'Rain', 'New card'],
  ])('gives the focus to %s', async (_, items, title, focused) => {
    let after = withItems(items);
    const removing = {
      ...backend,
      unplaceCard: (_board: string, card: string) => {
        after = withItems(items.filter((item) => (item as { cardId?: string }).cardId !== card));
        return Promise.resolve({ kind: 'project-open', root: '/p', project: { ...project, boards: [after] }, history: { canUndo: true, canRedo: false } });
      },
    } as unknown as Backend;
    const { rerender } = render(drawn(after, removing));
    const remove = screen.getByRole('button', { name: `Remove ${title} from Timeline` });
    remove.focus();
    remove.click();
    await waitFor(() => expect(after.timeline!.items!.length).toBe(items.length - 1));
    rerender(drawn(after, removing));
    const expected = focused.startsWith('the tile of ')
      ? document.querySelector(`[data-timeline-card-id="${focused.slice('the tile of '.length)}"]`)
      : screen.getByRole('button', { name: focused });
    await waitFor(() => expect(document.activeElement).toBe(expected));
  });
});
