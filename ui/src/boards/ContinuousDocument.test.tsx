import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, waitFor } from '@testing-library/react';
import { ContinuousDocument } from './ContinuousDocument';
import type { Backend } from '../native/backend';
import type { EditorSession } from '../editor/CardEditor';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { SCROLL_SETTLE_MS, SWITCH_HOLD_MS } from './currentCardSchedule';
import { emptyBoardSettings, type BoardRecord, type ProjectRecord } from '../native/records';
import type { Editor } from '@tiptap/core';
import { WINDOW_THRESHOLD } from './tileWindow';

configure({ asyncUtilTimeout: 10000 });
afterEach(cleanup);
// jsdom lays out nothing and observes no sizes.
beforeAll(() => {
  withoutLayout();
  withoutSizes();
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

function show(backend: Backend, board = boardOf(ids), shown = project) {
  const sessions: (EditorSession | null)[] = [];
  const host = {
    onRegisterEditorSession: (s: EditorSession | null) => void sessions.push(s),
    onNavigateCard: vi.fn(),
    onSplitCard: vi.fn(async () => null),
    onProjectUndo: vi.fn(async () => {}),
    onError: vi.fn(),
  };
  const props = { backend, project: shown, projectRoot: '/p', anchorCardId: 'c0', editorHost: host, onError: vi.fn() };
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
    // The editor is drawn a moment after the cover leaves; on a machine that also builds and runs
    // the other suites that moment can take several seconds.
    await waitFor(() => expect(editorBody()).not.toBeNull(), { timeout: 15000 });
    // A card leaves the board: its cards load again under a new cover, the editor closed.
    rerender(boardOf(ids.slice(0, 16)));
    await waitFor(() => expect(cover()).not.toBeNull());
    expect(editorBody()).toBeNull();
    await waitFor(() => expect(asked.map((read) => read.cards.length)).toEqual([1, 8, 7]));
    for (let n = 0; n < 3; n += 1) await answer();
    await waitFor(() => expect(cover()).toBeNull());
    await waitFor(() => expect(editorBody()).not.toBeNull(), { timeout: 15000 });
    // The document fits in its scroller (jsdom lays out nothing): once the switch hold and the
    // scroll rest have passed, the position picks no other card.
    await act(() => new Promise((resolve) => setTimeout(resolve, SWITCH_HOLD_MS + SCROLL_SETTLE_MS + 100)));
    expect(editorBody()).not.toBeNull();
  });

  it('keeps what it drew under the cover when the rest of the loading comes meanwhile', async () => {
    const { backend, asked } = heldBackend();
    show(backend);
    await waitFor(() => expect(asked.length).toBe(3));
    // Every editor body that shows up, under the cover or not.
    const bodies = new Set<Element>();
    const watch = new MutationObserver(() => document.querySelectorAll('.ProseMirror').forEach((found) => bodies.add(found)));
    watch.observe(document.body, { subtree: true, childList: true });
    await act(async () => {
      for (const read of asked.splice(0)) read.answer();
    });
    await waitFor(() => expect(cover()).toBeNull());
    watch.disconnect();
    // One editor, made under the cover and shown when it goes.
    expect([...bodies]).toEqual([editorBody()]);
    expect(editorBody()?.textContent).toBe('The night of c0.');
    expect(document.querySelectorAll('[data-continuous-scroll] section[data-card-id]').length).toBe(17);
  });

  it('makes a far card the edited one when it is pressed, in the reading order', async () => {
    // Each card 100 px high, one under the other, in a scroller 300 px high scrolled to its top.
    const cardsShown = () => [...document.querySelectorAll<HTMLElement>('[data-continuous-scroll] section[data-card-id]')];
    const laidOut: [string, (this: HTMLElement) => number][] = [
      ['offsetTop', function () { return Math.max(0, cardsShown().indexOf(this)) * 100; }],
      ['clientHeight', function () { return this.hasAttribute('data-continuous-scroll') ? 300 : 0; }],
      ['scrollHeight', function () { return this.hasAttribute('data-continuous-scroll') ? 1700 : 0; }],
    ];
    for (const [name, get] of laidOut) Object.defineProperty(HTMLElement.prototype, name, { configurable: true, get });
    try {
      const { backend, asked, answer } = heldBackend();
      show(backend);
      await waitFor(() => expect(asked.length).toBe(3));
      for (let n = 0; n < 3; n += 1) await answer();
      await waitFor(() => expect(cover()).toBeNull());
      await waitFor(() => expect(document.activeElement).toBe(editorBody()));
      // The cards near the top are drawn as pages; those further down are far.
      await waitFor(() => expect(cardsShown()[1].querySelector('[aria-label="Page preview"]')?.textContent?.trim()).toBe('The night of c1.'));
      expect(cardsShown().map((section) => section.dataset.cardId)).toEqual(ids);
      const far = cardsShown()[12];
      expect(far.closest('[data-far-cards]')).not.toBeNull();
      expect(far.querySelector('header')?.textContent).toBe('Chapter 13');
      fireEvent.pointerDown(far.querySelector('header')!, { clientX: 5, clientY: 5 });
      await waitFor(() => expect(document.querySelector('[data-card-editor="c12"] .ProseMirror')?.textContent).toBe('The night of c12.'));
      expect(editorBody()).toBeNull();
      expect(cardsShown().map((section) => section.dataset.cardId)).toEqual(ids);
      expect(cardsShown()[12].getAttribute('aria-current')).toBe('true');
    } finally {
      for (const [name] of laidOut) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
    }
  });

  it('shows a far card\'s title as text', async () => {
    const title = '<img src=x onerror="alert(1)"> & <b>Night</b>';
    const titled = { ...project, cards: project.cards.map((card) => (card.id === 'c9' ? { ...card, title } : card)) } as ProjectRecord;
    const { backend, asked, answer } = heldBackend();
    show(backend, boardOf(ids), titled);
    await waitFor(() => expect(asked.length).toBe(3));
    for (let n = 0; n < 3; n += 1) await answer();
    await waitFor(() => expect(cover()).toBeNull());
    const far = document.querySelector<HTMLElement>('[data-far-cards] section[data-card-id="c9"]')!;
    expect(far.querySelector('header')?.textContent).toBe(title);
    expect(far.querySelector('img, b')).toBeNull();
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

describe('the continuous document of a long board', () => {
  const cardIds = (count: number) => Array.from({ length: count }, (_, i) => `c${i}`);
  const projectOf = (count: number) =>
    ({ ...project, cards: cardIds(count).map((id, i) => ({ id, title: `Chapter ${i + 1}`, body: '', bodyExcerpt: '', bodyWordCount: 0 })) }) as unknown as ProjectRecord;
  /** A backend that answers every read at once. */
  const readyBackend = () => {
    const body = (id: string) => `The night of ${id}.`;
    const known = { loadCardBodies: (cards: string[]) => Promise.resolve(Object.fromEntries(cards.map((id) => [id, body(id)]))), loadCardBody: (id: string) => Promise.resolve(body(id)) };
    return new Proxy(known as Record<string, unknown>, { get: (held, name: string) => held[name] ?? (() => Promise.resolve([])) }) as unknown as Backend;
  };
  const scroller = () => document.querySelector<HTMLElement>('[data-continuous-scroll]')!;
  const cardsShown = () => [...document.querySelectorAll<HTMLElement>('[data-continuous-scroll] section[data-card-id]')];

  // A layout of the list: each card's section 100 px high, each gap the height it is given, one
  // under the other, in a scroller 300 px high that scrolls.
  const laidOutList = () => [...scroller().querySelectorAll<HTMLElement>(':scope > div > section, :scope > div > [data-far-cards] > section, :scope > div > [data-continuous-gap]')];
  const heightOf = (element: HTMLElement) => (element.hasAttribute('data-continuous-gap') ? parseFloat(element.style.height) : 100);
  const scrolled = new WeakMap<HTMLElement, number>();
  const layout: [string, PropertyDescriptor][] = [
    ['offsetTop', { get(this: HTMLElement) { const all = laidOutList(); const at = all.indexOf(this); return all.slice(0, Math.max(0, at)).reduce((sum, e) => sum + heightOf(e), 0); } }],
    ['clientHeight', { get(this: HTMLElement) { return this.hasAttribute('data-continuous-scroll') ? 300 : 0; } }],
    ['scrollHeight', { get(this: HTMLElement) { return this.hasAttribute('data-continuous-scroll') ? laidOutList().reduce((sum, e) => sum + heightOf(e), 0) : 0; } }],
    ['scrollTop', { get(this: HTMLElement) { return scrolled.get(this) ?? 0; }, set(this: HTMLElement, value: number) { scrolled.set(this, value); } }],
  ];
  const withLayout = async (run: () => Promise<void>) => {
    for (const [name, descriptor] of layout) Object.defineProperty(HTMLElement.prototype, name, { configurable: true, ...descriptor });
    try {
      await run();
    } finally {
      for (const [name] of layout) delete (HTMLElement.prototype as unknown as Record<string, unknown>)[name];
    }
  };
  /** The document of a board of `count` cards, opened on its first card with the caret in it. */
  const opened = async (count: number) => {
    show(readyBackend(), boardOf(cardIds(count)), projectOf(count));
    await waitFor(() => expect(cover()).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(editorBody()));
    return editorBody()!;
  };

  const boards = [
    { cards: 40, everyCardDrawn: true },
    { cards: 4000, everyCardDrawn: false },
  ];

  it.each(boards)('draws a bounded part of a board of $cards cards, the edited card among it', ({ cards, everyCardDrawn }) =>
    withLayout(async () => {
      await opened(cards);
      const drawn = cardsShown().map((section) => section.dataset.cardId);
      expect(drawn[0]).toBe('c0');
      if (everyCardDrawn) expect(drawn).toEqual(cardIds(cards));
      else expect(drawn.length).toBeLessThan(WINDOW_THRESHOLD);
      // What is not drawn stands as gaps below, as high as the cards it stands for take at least.
      const gaps = [...document.querySelectorAll<HTMLElement>('[data-continuous-gap]')].reduce((sum, gap) => sum + parseFloat(gap.style.height), 0);
      expect(gaps).toBeGreaterThanOrEqual((cards - drawn.length) * 320);
    }),
  );

  it.each(boards)('changes only the edited card as the author types, on a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      const body = await opened(cards);
      const editor = (body as HTMLElement & { editor: Editor }).editor;
      const edited = body.closest('section[data-card-id]')!;
      const changed = new Set<Node>();
      const watch = new MutationObserver((records) => records.forEach((record) => changed.add(record.target)));
      watch.observe(scroller(), { subtree: true, childList: true, characterData: true, attributes: true });
      for (const key of 'Rain.') await act(async () => void editor.view.dispatch(editor.state.tr.insertText(key)));
      watch.disconnect();
      expect(body.textContent).toContain('Rain.');
      expect([...changed].filter((node) => !edited.contains(node))).toEqual([]);
    }),
  );

  it.each(boards)('keeps the section with the caret drawn when the document is scrolled far from it, on a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      const body = await opened(cards);
      const last = `c${cards - 1}`;
      await act(async () => {
        scroller().scrollTop = scroller().scrollHeight - 300;
        fireEvent.scroll(scroller());
      });
      // The cards at the bottom are drawn; the caret stays where it was, in its card's editor.
      await waitFor(() => expect(cardsShown().map((section) => section.dataset.cardId)).toContain(last));
      expect(cardsShown()[0].dataset.cardId).toBe('c0');
      expect(document.activeElement).toBe(body);
      if (cards > WINDOW_THRESHOLD) expect(cardsShown().length).toBeLessThan(WINDOW_THRESHOLD);
    }),
  );
});
