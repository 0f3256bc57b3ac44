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
  const opening = async (count: number) => {
    const shown = show(readyBackend(), boardOf(cardIds(count)), projectOf(count));
    await waitFor(() => expect(cover()).toBeNull());
    await waitFor(() => expect(document.activeElement).toBe(editorBody()));
    return shown;
  };
  const opened = async (count: number) => (await opening(count), editorBody()!);
  /**
   * Runs `look` with the page's frames drawn only when it draws one (`frame`), from the frame
   * after the document opened on: the document's own frames (its measure after a scroll, the one
   * it takes again once the hold after its opening has passed) then come when the test draws
   * them, not whenever the machine gets to them.
   */
  const withFramesHeld = async (look: (frame: () => void) => void | Promise<void>) => {
    await act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
    vi.useFakeTimers({ toFake: ['requestAnimationFrame', 'cancelAnimationFrame'] });
    try {
      await look(() => vi.advanceTimersToNextFrame());
    } finally {
      vi.useRealTimers();
    }
  };
  const pageText = (cardId: string) => document.querySelector(`section[data-card-id="${cardId}"] [aria-label="Page preview"]`)?.textContent?.trim();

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
      // A frame the document draws meanwhile (its measure once the hold after its opening has
      // passed, which draws the pages near the visible part anew) is its own, not the keys'.
      await withFramesHeld(async () => {
        watch.observe(scroller(), { subtree: true, childList: true, characterData: true, attributes: true });
        for (const key of 'Rain.') await act(async () => void editor.view.dispatch(editor.state.tr.insertText(key)));
        watch.disconnect();
      });
      expect(body.textContent).toContain('Rain.');
      expect([...changed].filter((node) => !edited.contains(node))).toEqual([]);
    }),
  );

  it.each(boards)('keeps the section with the caret drawn when the document is scrolled far from it, on a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      const body = await opened(cards);
      const last = `c${cards - 1}`;
      // The page as the frame after the scroll draws it. Once the scrolling has rested a moment,
      // the card scrolled to becomes the edited one and the caret's card a page (the current-card
      // rule): looked at later, the page shows that or not as the machine's pace has it.
      await withFramesHeld((frame) => {
        act(() => {
          scroller().scrollTop = scroller().scrollHeight - 300;
          fireEvent.scroll(scroller());
          frame();
        });
        // The cards at the bottom are drawn as pages; the caret stays where it was, in its card's editor.
        expect(pageText(last)).toBe(`The night of ${last}.`);
        expect(cardsShown()[0].dataset.cardId).toBe('c0');
        expect(document.activeElement).toBe(body);
        if (cards > WINDOW_THRESHOLD) expect(cardsShown().length).toBeLessThan(WINDOW_THRESHOLD);
      });
    }),
  );

  // The overview strip: a list of the cards' bars, one Tab stop, its arrows, Home and End moving
  // along every bar however many the board holds.
  const strip = () => document.querySelector<HTMLElement>('[role="listbox"][aria-label="Board overview"]')!;
  const bars = () => [...strip().querySelectorAll<HTMLElement>('[role="option"]')];
  const press = (key: string) => fireEvent.keyDown(document.activeElement!, { key });
  const focusedBar = () => {
    const bar = document.activeElement as HTMLElement;
    return { name: bar.getAttribute('aria-label'), place: Number(bar.getAttribute('aria-posinset')), of: Number(bar.getAttribute('aria-setsize')) };
  };
  const barName = (title: string, at: number) => (at === 0 ? `Jump to ${title} in Story` : `Jump to ${title}`);
  const enterStrip = () => {
    const stops = bars().filter((bar) => bar.tabIndex === 0);
    expect(stops).toHaveLength(1);
    act(() => stops[0].focus());
  };

  it.each(boards)('moves along the bars of a board of $cards cards from its one Tab stop, the current card\'s', ({ cards }) =>
    withLayout(async () => {
      await opened(cards);
      const expected = (at: number) => ({ name: barName(`Chapter ${at + 1}`, at), place: at + 1, of: cards });
      // Down from the first bar and up from the last, across many turns of the bars made around
      // the focus on a long board (every bar on a short one).
      const stretch = Math.min(cards, 100);
      const walk = (start: string, key: string) => {
        press(start);
        const reached = [focusedBar()];
        for (let n = 1; n < stretch; n += 1) reached.push((press(key), focusedBar()));
        return reached;
      };
      enterStrip();
      expect(focusedBar()).toEqual(expected(0));
      expect(walk('Home', 'ArrowDown')).toEqual(Array.from({ length: stretch }, (_, at) => expected(at)));
      expect(walk('End', 'ArrowUp')).toEqual(Array.from({ length: stretch }, (_, n) => expected(cards - 1 - n)));
      // The list stops at its ends.
      const ends = ['Home', 'ArrowUp', 'End', 'ArrowDown'].map((key) => (press(key), focusedBar().place));
      expect(ends).toEqual([1, 1, cards, cards]);
      // Far from the bars made around the focus, the strip keeps no element of its own.
      if (cards > WINDOW_THRESHOLD) expect(bars().length).toBeLessThan(WINDOW_THRESHOLD);
    }),
  );

  it.each(boards)('jumps to a bar\'s card with Enter or Space and rings its bar, on a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      await opened(cards);
      const ring = () => strip().parentElement!.querySelector<HTMLElement>('.ring-accent')!;
      const jumps = [
        { keys: ['End', 'ArrowUp', 'ArrowUp'], press: 'Enter', at: cards - 3 },
        { keys: ['End'], press: ' ', at: cards - 1 },
        { keys: ['Home', 'ArrowDown'], press: 'Enter', at: 1 },
      ];
      for (const jump of jumps) {
        enterStrip();
        for (const key of jump.keys) press(key);
        const bar = document.activeElement as HTMLElement;
        press(jump.press);
        await waitFor(() => expect(document.querySelector(`[data-card-editor="c${jump.at}"] .ProseMirror`)).not.toBeNull());
        // The ring lies over that bar, now the strip's chosen bar and its Tab stop.
        await waitFor(() => expect([ring().style.top, ring().style.height]).toEqual([bar.style.top, bar.style.height]));
        expect(bars().filter((made) => made.getAttribute('aria-selected') === 'true')).toEqual([bar]);
        expect(bars().filter((made) => made.tabIndex === 0)).toEqual([bar]);
      }
    }),
  );

  it.each(boards)('keeps one bar per card as cards leave and join a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      const { rerender } = await opening(cards);
      const changes = [
        { order: cardIds(cards).filter((id) => id !== 'c1'), second: 'Chapter 3', last: `Chapter ${cards}` },
        { order: [...cardIds(cards).filter((id) => id !== 'c1'), 'c1'], second: 'Chapter 3', last: 'Chapter 2' },
      ];
      for (const change of changes) {
        rerender(boardOf(change.order));
        await waitFor(() => expect(cover()).toBeNull());
        await waitFor(() => expect(bars().length).toBeGreaterThan(0));
        enterStrip();
        press('Home');
        press('ArrowDown');
        expect(focusedBar()).toEqual({ name: barName(change.second, 1), place: 2, of: change.order.length });
        press('End');
        expect(focusedBar()).toEqual({ name: barName(change.last, 1), place: change.order.length, of: change.order.length });
      }
    }),
  );

  it.each(boards)('names the card whose bar is under the pointer, on a board of $cards cards', ({ cards }) =>
    withLayout(async () => {
      await opened(cards);
      // The strip 1000 px high; every body is as short, so every bar takes the same share.
      const box = { top: 0, height: 1000, left: 0, right: 16, bottom: 1000, width: 16, x: 0, y: 0, toJSON: () => ({}) };
      strip().getBoundingClientRect = () => box as DOMRect;
      // Nothing presses the strip: jsdom has no pointer capture to ask about.
      strip().closest('nav')!.hasPointerCapture = () => false;
      const hovered = [0, cards - 1, Math.floor(cards / 2)].map((at) => {
        fireEvent.pointerMove(strip(), { clientY: ((at + 0.5) / cards) * 1000 });
        return strip().title;
      });
      expect(hovered).toEqual([0, cards - 1, Math.floor(cards / 2)].map((at) => `Chapter ${at + 1}`));
      fireEvent.pointerLeave(strip());
      expect(strip().hasAttribute('title')).toBe(false);
    }),
  );
});

