// The views of the workspace that keep their scroll across a card's tab: shown again, each is
// given its offsets as it is drawn, and a scroll of its own made after that stays.
import { act, cleanup, render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import type { ShellSelection } from '../native/types';
import { BOARD_DISPLAY_MODES, boardSessionKey, defaultBoardSession, type BoardSession } from '../native/uiSession';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { areaProps, backend, longProject } from '../test/workspaceArea';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { BOARD_SCROLL, keepBoardScroll } from './boardScroll';
import { contextFor } from './menuTestState';
import { ALL_CARDS } from './selection';
import { WORKSPACE_VIEWS, WorkspaceArea, type WorkspaceView } from './WorkspaceArea';
import { shownSession, updateBoardSession } from './windowSessions';

interface Room {
  name: string;
  selection: ShellSelection;
  session?: Partial<BoardSession>;
}

// Every view the area shows: the rooms that keep their scroll, or why a view keeps none.
const ROOMS: Record<WorkspaceView, Room[] | string> = {
  filter: [{ name: "a filter's view", selection: { kind: 'filter', id: ALL_CARDS } }],
  continuous: 'the continuous document keeps the card it shows, not its offsets',
  card: "a card's tab is the tab left, not one shown again",
  home: 'home has no tabs',
  chat: 'the chat has no tabs',
  timeline: [{ name: 'a timeline', selection: { kind: 'board', id: 'dates' } }],
  board: BOARD_DISPLAY_MODES.map((mode) => ({ name: `a board as ${mode}`, selection: { kind: 'board', id: 'story' }, session: { boardDisplayMode: mode } })),
  none: 'nothing is shown',
};

// jsdom lays out nothing: a region scrolls within its content, which is as long and as wide as
// what it holds, as a browser clamps its offsets.
const offsets = new WeakMap<Element, { scrollLeft: number; scrollTop: number }>();
const VIEWPORT = 600;
const extent = (element: Element) => 40 * element.querySelectorAll('*').length;
const geometry = {
  scrollWidth: { get: extent },
  scrollHeight: { get: extent },
  clientWidth: { get: () => VIEWPORT },
  clientHeight: { get: () => VIEWPORT },
  ...Object.fromEntries(
    (['scrollLeft', 'scrollTop'] as const).map((key) => [
      key,
      {
        get: (element: Element) => offsets.get(element)?.[key] ?? 0,
        set: (element: Element, value: number) => {
          const held = offsets.get(element) ?? { scrollLeft: 0, scrollTop: 0 };
          offsets.set(element, { ...held, [key]: Math.max(0, Math.min(value, extent(element) - VIEWPORT)) });
        },
      },
    ]),
  ),
} as Record<string, { get: (element: Element) => number; set?: (element: Element, value: number) => void }>;
const original = Object.keys(geometry).map((key) => [key, Object.getOwnPropertyDescriptor(Element.prototype, key)] as const);

// The frames run when the test says, so that what happens before the next one shows.
let queued = new Map<number, FrameRequestCallback>();
let lastFrame = 0;
function runFrames() {
  while (queued.size > 0) {
    const now = queued;
    queued = new Map();
    for (const run of now.values()) run(performance.now());
  }
}

beforeAll(() => {
  withoutLayout();
  withoutSizes();
  for (const [key, { get, set }] of Object.entries(geometry))
    Object.defineProperty(Element.prototype, key, {
      configurable: true,
      get(this: Element) {
        return get(this);
      },
      set(this: Element, value: number) {
        set?.(this, value);
      },
    });
  vi.stubGlobal('requestAnimationFrame', (run: FrameRequestCallback) => (queued.set(++lastFrame, run), lastFrame));
  vi.stubGlobal('cancelAnimationFrame', (frame: number) => queued.delete(frame));
});
afterAll(() => {
  for (const [key, descriptor] of original) {
    if (descriptor) Object.defineProperty(Element.prototype, key, descriptor);
    else delete (Element.prototype as unknown as Record<string, unknown>)[key];
  }
  vi.unstubAllGlobals();
});
afterEach(() => {
  cleanup();
  queued.clear();
});

/**
 * The window showing a card's tab opened from the room, the room's offsets kept as `kept`; then
 * the room's own tab shown again, and its view drawn. Answers the view's scrolling region.
 */
async function comeBack(room: Room, kept: BoardSession['layout']) {
  const key = boardSessionKey(room.selection)!;
  const session = { ...defaultBoardSession(), ...room.session, openCardIds: ['c1'], activeTab: 'c1', layout: kept };
  const c = contextFor({ window: { selection: room.selection, sessions: { [key]: session } } });
  const stop = keepBoardScroll(c);
  updateBoardSession(c, room.selection, (s) => ({ ...s, activeTab: 'board' }));
  const area = render(
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <WorkspaceArea {...areaProps(longProject(60, 'Prologue'), { selection: room.selection, session: shownSession(c) })} />
      </TooltipProvider>
    </ShortcutBindingsProvider>,
  );
  await act(async () => {});
  const region = area.container.querySelector<HTMLElement>(BOARD_SCROLL);
  expect(region, `${room.name} marks its scrolling region`).not.toBeNull();
  return { region: region!, stop };
}

describe('the views that keep their scroll across a card tab', () => {
  it('name every view the area shows', () => {
    expect(Object.keys(ROOMS).sort()).toEqual([...WORKSPACE_VIEWS].sort());
  });

  const rooms = WORKSPACE_VIEWS.flatMap((kind) => (typeof ROOMS[kind] === 'string' ? [] : (ROOMS[kind] as Room[])));
  describe.each(rooms.map((room) => [room.name, room] as const))('%s', (_, room) => {
    // Kept at the origin (a view first shown, never scrolled) or away from it.
    it.each([
      ['at the origin', { scrollLeft: 0, scrollTop: 0 }],
      ['scrolled', { scrollLeft: 120, scrollTop: 317 }],
    ])('is drawn with its offsets kept %s, and a scroll made before the next frame stays', async (_, kept) => {
      const { region, stop } = await comeBack(room, kept);
      expect({ scrollLeft: region.scrollLeft, scrollTop: region.scrollTop }).toEqual(kept);
      region.scrollTop = 521;
      act(() => runFrames());
      expect(region.scrollTop).toBe(521);
      stop();
    });
  });
});
