import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, render, waitFor } from '@testing-library/react';
import { ContinuousDocument } from './ContinuousDocument';
import type { Backend } from '../shell/backend/backend';
import type { EditorSession } from '../editor/CardEditor';
import { withoutLayout } from '../test/noLayout';
import { emptyBoardSettings, type BoardRecord, type ProjectRecord } from './types';

configure({ asyncUtilTimeout: 10000 });
afterEach(cleanup);
// jsdom lays out nothing and observes no sizes.
beforeAll(() => {
  withoutLayout();
  globalThis.ResizeObserver ??= class {
    observe() {}
    unobserve() {}
    disconnect() {}
  } as unknown as typeof ResizeObserver;
});

const ids = Array.from({ length: 17 }, (_, i) => `c${i}`);
const project = {
  name: 'Novel',
  cards: ids.map((id, i) => ({ id, title: `Chapter ${i + 1}`, body: '', bodyExcerpt: '', bodyWordCount: 0 })),
  boards: [],
} as unknown as ProjectRecord;
const boardOf = (cards: string[]) =>
  ({ id: 'b1', name: 'Story', columns: [{ id: 'k1', name: 'Story', placements: cards.map((card) => ({ card })) }], settings: emptyBoardSettings() }) as unknown as BoardRecord;

/** A backend whose body reads wait until the test answers them, one batch at a time. */
function heldBackend() {
  const asked: { cards: string[]; answer: () => void }[] = [];
  const loadCardBodies = (cards: string[]) =>
    new Promise<Record<string, string>>((resolve) => asked.push({ cards, answer: () => resolve(Object.fromEntries(cards.map((id) => [id, `The night of ${id}.`]))) }));
  const loadCardBody = (id: string) => Promise.resolve(`The night of ${id}.`);
  // Every other read answers an empty list.
  const backend = new Proxy({ loadCardBodies, loadCardBody } as Record<string, unknown>, {
    get: (known, name: string) => known[name] ?? (() => Promise.resolve([])),
  }) as unknown as Backend;
  /** Answers the oldest read and waits until the view has asked for the next or is done. */
  const answer = async () => {
    const read = asked.shift()!;
    await act(async () => read.answer());
    return read.cards;
  };
  return { backend, asked, answer };
}

function show(backend: Backend, board = boardOf(ids)) {
  const sessions: (EditorSession | null)[] = [];
  const host = {
    onRegisterEditorSession: (s: EditorSession | null) => void sessions.push(s),
    onNavigateCard: vi.fn(),
    onSplitCard: vi.fn(async () => null),
    onProjectUndo: vi.fn(async () => {}),
    onError: vi.fn(),
    onWorkspaceChange: vi.fn(),
  };
  const props = { backend, project, projectRoot: '/p', anchorCardId: 'c0', editorHost: host, onWorkspaceChange: vi.fn(), onError: vi.fn() };
  const view = render(<ContinuousDocument {...props} board={board} />);
  return { sessions, rerender: (next: BoardRecord) => view.rerender(<ContinuousDocument {...props} board={next} />) };
}

const cover = () => document.querySelector('[role="progressbar"][aria-label="Loading cards"]');
const editorBody = () => document.querySelector<HTMLElement>('[data-card-editor="c0"] .ProseMirror');

describe('the continuous document under its loading cover', () => {
  it('draws the cards and the anchor\'s editor beneath the cover, out of reach, and hands the editor over when the cover goes', async () => {
    const { backend, asked, answer } = heldBackend();
    const { sessions } = show(backend);
    // Every batch is asked for at once; the answers are taken in order.
    await waitFor(() => expect(asked.map((read) => read.cards.length)).toEqual([1, 8, 8]));
    expect(await answer()).toEqual(['c0']);
    // The anchor's body is in: the list and its editor are drawn beneath the cover.
    const body = await waitFor(() => {
      const found = editorBody();
      expect(found?.textContent).toBe('The night of c0.');
      return found!;
    });
    expect(cover()).not.toBeNull();
    expect(document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length).toBe(17);
    // Nothing under the cover keeps the focus, and the host's menus do not reach the editor.
    act(() => body.focus());
    expect(document.activeElement).not.toBe(body);
    expect(sessions.filter(Boolean)).toEqual([]);

    expect(await answer()).toEqual(ids.slice(1, 9));
    expect(await answer()).toEqual(ids.slice(9));
    await waitFor(() => expect(cover()).toBeNull());
    // The same editor, not made again; now the host's, and the anchor takes the caret.
    expect(editorBody()).toBe(body);
    expect(sessions[sessions.length - 1]).toBeTruthy();
    await waitFor(() => expect(document.activeElement).toBe(body));
    expect(asked).toEqual([]);
  });

  it('shows the edited card as a page while a later loading covers it, as a preview', async () => {
    const { backend, asked, answer } = heldBackend();
    const { rerender } = show(backend);
    await waitFor(() => expect(asked.length).toBe(3));
    for (const batch of [1, 8, 8]) expect((await answer()).length).toBe(batch);
    await waitFor(() => expect(cover()).toBeNull());
    expect(editorBody()).not.toBeNull();
    // A card leaves the board: its cards load again under a new cover, the editor closed.
    rerender(boardOf(ids.slice(0, 16)));
    await waitFor(() => expect(cover()).not.toBeNull());
    expect(editorBody()).toBeNull();
    await waitFor(() => expect(asked.map((read) => read.cards.length)).toEqual([1, 8, 7]));
    for (let n = 0; n < 3; n += 1) await answer();
    await waitFor(() => expect(cover()).toBeNull());
    await waitFor(() => expect(editorBody()).not.toBeNull());
  });

  it('draws the cards once, as the cover goes, when the loading ends soon after the first draw\'s bodies are in', async () => {
    const { backend, asked } = heldBackend();
    show(backend);
    await waitFor(() => expect(asked.length).toBe(3));
    let drawnUnderCover = false;
    const watch = new MutationObserver(() => {
      if (cover() && document.querySelector('[data-continuous-scroll] section[data-card-id]')) drawnUnderCover = true;
    });
    watch.observe(document.body, { subtree: true, childList: true });
    await act(async () => {
      for (const read of asked.splice(0)) read.answer();
    });
    await waitFor(() => expect(cover()).toBeNull());
    watch.disconnect();
    expect(drawnUnderCover).toBe(false);
    expect(editorBody()?.textContent).toBe('The night of c0.');
    expect(document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length).toBe(17);
  });

  it('takes answers that come out of order in the order of their batches', async () => {
    const { backend, asked } = heldBackend();
    show(backend);
    await waitFor(() => expect(asked.length).toBe(3));
    const [anchor, second, third] = asked.splice(0);
    // The last two batches answer first: nothing is drawn before the anchor's body is in.
    await act(async () => third.answer());
    await act(async () => second.answer());
    expect(editorBody()).toBeNull();
    expect(cover()).not.toBeNull();
    await act(async () => anchor.answer());
    await waitFor(() => expect(cover()).toBeNull());
    expect(editorBody()?.textContent).toBe('The night of c0.');
    expect(document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length).toBe(17);
  });

  it('drops the answers of a loading that a newer one has overtaken', async () => {
    const { backend, asked, answer } = heldBackend();
    const { rerender } = show(backend);
    await waitFor(() => expect(asked.length).toBe(3));
    // The board changes while the first loading's batches are out: a second loading starts.
    rerender(boardOf(ids.slice(0, 9)));
    await waitFor(() => expect(asked.length).toBe(5));
    const stale = asked.splice(0, 3);
    for (const read of stale) await act(async () => read.answer());
    // Only the newer loading's answers take the cover away.
    expect(cover()).not.toBeNull();
    expect(await answer()).toEqual(['c0']);
    expect(await answer()).toEqual(ids.slice(1, 9));
    await waitFor(() => expect(cover()).toBeNull());
    expect(document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length).toBe(9);
  });
});
