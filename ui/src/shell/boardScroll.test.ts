import { afterEach, describe, expect, it } from 'vitest';
import { defaultBoardSession } from '../native/uiSession';
import { keepBoardScroll } from './boardScroll';
import { contextFor } from './menuTestState';
import { openCardTab } from './tabs';
import { cycleShownTab, shownSession, toggleListView, updateBoardSession } from './windowSessions';
import { NO_SESSIONS, setWindow } from './windowStore';

// The element a board's view marks as its scrolling region, with room to scroll in both
// directions (down as far as `height` lets it).
function drawnView(height = 2000) {
  const element = document.createElement('div');
  element.setAttribute('data-board-scroll', '');
  const offsets = { scrollLeft: 0, scrollTop: 0 };
  for (const key of ['scrollLeft', 'scrollTop'] as const)
    Object.defineProperty(element, key, { get: () => offsets[key], set: (value: number) => (offsets[key] = value), configurable: true });
  for (const [key, value] of [['scrollWidth', 3000], ['clientWidth', 800], ['clientHeight', 600]] as const)
    Object.defineProperty(element, key, { value, configurable: true });
  Object.defineProperty(element, 'scrollHeight', { get: () => height, configurable: true });
  document.body.append(element);
  /** Its content grown to `to`, drawn into it. */
  const grow = (to: number) => {
    height = to;
    element.append(document.createElement('div'));
  };
  return Object.assign(element, { grow });
}
afterEach(() => document.querySelectorAll('[data-board-scroll]').forEach((element) => element.remove()));

const nextFrame = () => new Promise<void>((done) => requestAnimationFrame(() => done()));

// A window on the board "b1" with the card "c2" open in a tab beside it, following the board's scroll.
function windowOnABoard() {
  const c = contextFor({ state: { kanbanBoardOpen: true }, window: { sessions: { b1: { ...defaultBoardSession(), openCardIds: ['c2'] } } } });
  const stop = keepBoardScroll(c);
  return { c, stop };
}

/**
 * The board's view scrolled, a card's tab opened in its place and closed: the board's tab shown
 * again and its view drawn anew, `height` long. Answers the view drawn.
 */
function comeBackTo(c: ReturnType<typeof contextFor>, height?: number) {
  const left = drawnView();
  left.scrollLeft = 1685;
  left.scrollTop = 317;
  updateBoardSession(c, c.window.get().selection, (s) => openCardTab(s, 'c2'));
  left.remove();
  updateBoardSession(c, c.window.get().selection, (s) => ({ ...s, activeTab: 'board' }));
  return drawnView(height);
}

describe('the board scroll position', () => {
  // Every way the window leaves the board's own tab.
  it.each<[string, (c: ReturnType<typeof contextFor>) => void]>([
    ['a card tab activated', (c) => updateBoardSession(c, c.window.get().selection, (s) => openCardTab(s, 'c2'))],
    ['the next tab by the tab keys', (c) => cycleShownTab(c, 1)],
    ['the display mode switched', (c) => toggleListView(c)],
    ['another workspace chosen', (c) => setWindow(c.window, 'selection', { kind: 'home' })],
    ['the board popped out', (c) => setWindow(c.window, 'selection', { kind: 'filter', id: 'allCards' })],
  ])('is kept in the session as %s', async (_, leave) => {
    const { c, stop } = windowOnABoard();
    const view = drawnView();
    view.scrollLeft = 1685;
    view.scrollTop = 317;
    leave(c);
    expect(c.window.get().sessions.b1.layout).toEqual({ scrollLeft: 1685, scrollTop: 317 });
    stop();
  });

  it('is stored with the session that leaves the tab, so that the project reopens scrolled as it was', () => {
    const stored: unknown[] = [];
    const native = new Proxy({}, { get: (_, name) => (...args: unknown[]) => (name === 'updateUiSession' && stored.push(args[0]), new Promise(() => {})) });
    const c = contextFor({ state: { kanbanBoardOpen: true }, window: { sessions: { b1: { ...defaultBoardSession(), openCardIds: ['c2'] } } }, native: native as never });
    const stop = keepBoardScroll(c);
    const view = drawnView();
    view.scrollTop = 317;
    updateBoardSession(c, c.window.get().selection, (s) => openCardTab(s, 'c2'));
    const last = stored[stored.length - 1] as { sessions: Record<string, { layout: unknown; activeTab: string }> };
    expect(last.sessions.b1.layout).toEqual({ scrollLeft: 0, scrollTop: 317 });
    expect(last.sessions.b1.activeTab).not.toBe('board');
    stop();
  });

  it('is put back as the board is drawn again when its tab is shown again, once for each showing', async () => {
    const { c, stop } = windowOnABoard();
    const view = comeBackTo(c);
    expect(view.scrollLeft).toBe(0);
    await Promise.resolve();
    expect([view.scrollLeft, view.scrollTop]).toEqual([1685, 317]);

    // Scrolled and switched to the list, the board's tab stays shown: nothing is put back.
    view.scrollTop = 40;
    toggleListView(c);
    await nextFrame();
    expect(view.scrollTop).toBe(40);
    expect(shownSession(c).layout).toEqual({ scrollLeft: 1685, scrollTop: 40 });
    stop();
  });

  // A view drawn anew as the board's tab comes back, too short for its offsets: its content comes
  // later (drawn on, or in a later answer), or the author scrolls it first.
  it.each([
    ['its content comes', () => {}, { scrollLeft: 1685, scrollTop: 317 }],
    ['it is scrolled before', (view: HTMLElement) => (view.scrollTop = 50), { scrollLeft: 0, scrollTop: 50 }],
  ])('waits for a view drawn too short while %s', async (_, meanwhile, expected) => {
    const { c, stop } = windowOnABoard();
    const view = comeBackTo(c, 700);
    await Promise.resolve();
    expect(view.scrollTop).toBe(0);
    meanwhile(view);
    view.grow(2000);
    await Promise.resolve();
    expect({ scrollLeft: view.scrollLeft, scrollTop: view.scrollTop }).toEqual(expected);
    await nextFrame();
    expect({ scrollLeft: view.scrollLeft, scrollTop: view.scrollTop }).toEqual(expected);
    stop();
  });

  it('is put back as the stored session is read with the board shown', async () => {
    const c = contextFor({ state: { kanbanBoardOpen: true }, window: { sessions: NO_SESSIONS } });
    const stop = keepBoardScroll(c);
    const view = drawnView();
    setWindow(c.window, 'sessions', { b1: { ...defaultBoardSession(), layout: { scrollLeft: 200, scrollTop: 90 } } });
    await nextFrame();
    expect([view.scrollLeft, view.scrollTop]).toEqual([200, 90]);
    stop();
  });
});
