// How much of a long project each view of the workspace puts in the page: a view that lists cards
// draws those near its visible part, as many for thousands of cards as for a hundred.
import { act, cleanup, fireEvent, render } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Project, ShellSelection } from '../native/types';
import { TIMELINE_ORIENTATIONS, type TimelineOrientation } from '../boards/TimelineView';
import { BOARD_DISPLAY_MODES, type BoardSession } from '../native/uiSession';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { areaProps, backend, longProject } from '../test/workspaceArea';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { ALL_CARDS } from './selection';
import { WORKSPACE_VIEWS, WorkspaceArea, type WorkspaceView } from './WorkspaceArea';

afterEach(cleanup);
beforeAll(() => {
  withoutLayout();
  withoutSizes();
});

interface Room {
  name: string;
  selection: ShellSelection;
  session?: Partial<BoardSession>;
  /** What the room changes of the project (the timeline's orientation). */
  project?: (project: Project) => Project;
  /** The elements that stand each for one card of the list. */
  tiles: string;
}

const board: ShellSelection = { kind: 'board', id: 'story' };

// Every view the area shows, with the rooms in which it lists the project's cards; a view that
// lists none says why.
const ROOMS: Record<WorkspaceView, Room[] | string> = {
  filter: [{ name: 'all cards', selection: { kind: 'filter', id: ALL_CARDS }, tiles: '[data-workspace-view="filter"] [data-card-id]' }],
  continuous: [
    {
      name: 'continuous document',
      selection: board,
      session: { continuousDocumentOpen: true, activeTab: 'continuous', openCardIds: [] },
      tiles: '[data-continuous-scroll] section[data-card-id]',
    },
  ],
  card: 'a card tab draws the one card',
  home: 'home lists the few cards opened last',
  chat: 'the chat draws no list of cards',
  timeline: (Object.keys(TIMELINE_ORIENTATIONS) as TimelineOrientation[]).map((orientation) => ({
    name: `${orientation} timeline`,
    selection: { kind: 'board', id: 'dates' },
    project: (project) => ({ ...project, boards: project.boards.map((b) => (b.id === 'dates' ? { ...b, timeline: { ...b.timeline, orientation } } : b)) }) as Project,
    tiles: '[data-workspace-view="timeline"] [data-timeline-card-id]',
  })),
  board: BOARD_DISPLAY_MODES.map((mode) => ({
    name: `board as ${mode}`,
    selection: board,
    session: { boardDisplayMode: mode },
    tiles: mode === 'list' ? 'table[aria-label="Story list"] tr[data-card-id]' : '[data-workspace-view="board"] [data-cell-id]:not([data-cell-id^="new:"])',
  })),
  none: 'nothing is shown',
};

const settle = () => act(async () => new Promise((resolve) => setTimeout(resolve, 0)));

/** The room drawn for a project of `size` cards, once its first effects have run. */
async function drawRoom(room: Room, size: number) {
  const project = (room.project ?? ((p) => p))(longProject(size, 'Prologue'));
  const view = render(
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <WorkspaceArea {...areaProps(project, room)} />
      </TooltipProvider>
    </ShortcutBindingsProvider>,
  );
  await settle();
  return view;
}

/** The tiles the room draws of a project of `size` cards. */
async function drawnOf(room: Room, size: number): Promise<number> {
  const view = await drawRoom(room, size);
  const drawn = view.container.querySelectorAll(room.tiles).length;
  view.unmount();
  return drawn;
}

const SHORT = 40;
const LONG = 4000;
/** The most tiles a view draws of a long list: what stands in a tall window and the overscan on both sides. */
const BOUND = 200;

describe('the workspace views of a project of thousands of cards', () => {
  it('name every view the area shows', () => {
    expect(Object.keys(ROOMS).sort()).toEqual([...WORKSPACE_VIEWS].sort());
  });

  const rooms = WORKSPACE_VIEWS.flatMap((kind) => (typeof ROOMS[kind] === 'string' ? [] : (ROOMS[kind] as Room[])));
  it.each(rooms.map((room) => [room.name, room] as const))('draw a bounded number of tiles in the %s', async (_, room) => {
    // A short project draws every card (and so shows that the selector finds them).
    expect(await drawnOf(room, SHORT), `${room.name} at ${SHORT} cards`).toBeGreaterThanOrEqual(SHORT);
    const long = await drawnOf(room, LONG);
    expect(long, `${room.name} at ${LONG} cards`).toBeGreaterThan(0);
    expect(long, `${room.name} at ${LONG} cards`).toBeLessThanOrEqual(BOUND);
  }, 120_000);

  // A tile the author is on: it keeps the focus, or its open menu, when the wheel takes the view
  // far away from it, rather than leaving the page with the focus.
  const FOCUSABLE = '[tabindex], button, a[href], input';
  const holds: [string, (tile: HTMLElement) => void][] = [
    ['the focus', (tile) => tile.focus()],
    ['its context menu', (tile) => fireEvent.contextMenu(tile)],
  ];
  it.each(rooms.flatMap((room) => holds.map(([what, take]) => [room.name, what, room, take] as const)))(
    'keep the tile of the %s that holds %s drawn when the view is scrolled far from it',
    async (_, what, room, take) => {
      const view = await drawRoom(room, LONG);
      const first = view.container.querySelector<HTMLElement>(room.tiles)!;
      const tile = first.matches(FOCUSABLE) ? first : first.querySelector<HTMLElement>(FOCUSABLE)!;
      act(() => take(tile));
      if (what === 'the focus') expect(document.activeElement).toBe(tile);
      // Every region around the tile scrolled far down and across (as the wheel would).
      for (let box = tile.parentElement; box && box !== view.container; box = box.parentElement) {
        box.scrollTop = 40_000;
        box.scrollLeft = 40_000;
        fireEvent.scroll(box);
      }
      await settle();
      expect(tile.isConnected, `${room.name}: the tile holding ${what} is still in the page`).toBe(true);
      if (what === 'the focus') expect(document.activeElement).toBe(tile);
      // The tiles between it and the part now in sight are not drawn.
      expect(view.container.querySelectorAll(room.tiles).length).toBeLessThanOrEqual(BOUND);
      view.unmount();
    },
    120_000,
  );
});
