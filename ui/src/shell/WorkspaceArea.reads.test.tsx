// What each view of the workspace reads of a long project's lists (its cards, its columns'
// placements, its timeline's items) while it draws the project and takes the next answer: a number
// of reads in proportion to the project, not to its square, at any length a project has.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Project, ShellSelection } from '../native/types';
import { BOARD_DISPLAY_MODES, type BoardSession } from '../native/uiSession';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { WORKSPACE_VIEWS, WorkspaceArea, type WorkspaceView } from './WorkspaceArea';
import { areaProps, backend, longProject } from '../test/workspaceArea';
import { CARDS_WITHOUT_BOARDS } from './selection';

afterEach(cleanup);
beforeAll(() => {
  withoutLayout();
  withoutSizes();
});

let reads = 0;
/** The list with each read of one of its items counted. */
const countedReads = <T,>(list: T[]): T[] =>
  new Proxy(list, {
    get(target, key, receiver) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
      return Reflect.get(target, key, receiver);
    },
  });

interface Room {
  name: string;
  selection: ShellSelection;
  session?: Partial<BoardSession>;
  /** Whether the area shows what the room names. */
  shows: (area: HTMLElement) => boolean;
}

const board: ShellSelection = { kind: 'board', id: 'story' };
const shownIn = (selector: string) => (area: HTMLElement) => area.querySelector(selector) !== null;

// Every view the area shows, with the rooms in which it draws the project's cards; a view that
// draws none of a list of cards says why. A board is shown in each of its display modes, the
// section rail beside its columns.
const ROOMS: Record<WorkspaceView, Room[] | string> = {
  filter: [
    { name: 'cards without boards', selection: { kind: 'filter', id: CARDS_WITHOUT_BOARDS }, shows: shownIn('[data-workspace-view="filter"] [data-card-id]') },
    { name: 'a saved filter', selection: { kind: 'filter', id: 'one' }, shows: shownIn('[data-workspace-view="filter"] [data-card-id]') },
  ],
  continuous: [
    { name: 'continuous document', selection: board, session: { activeTab: 'continuous', continuousDocumentOpen: true }, shows: shownIn('[data-workspace-view="continuous"] [data-card-id]') },
  ],
  card: 'a card tab draws the one card',
  home: [{ name: 'home', selection: { kind: 'home' }, shows: shownIn('section[aria-label="Home"] section[aria-label="Recently opened"] button') }],
  chat: 'the chat draws no list of cards',
  timeline: [{ name: 'timeline', selection: { kind: 'board', id: 'dates' }, shows: shownIn('[data-workspace-view="timeline"] [data-timeline-card-id]') }],
  board: BOARD_DISPLAY_MODES.map((mode) => ({
    name: `board as ${mode}`,
    selection: board,
    session: { boardDisplayMode: mode },
    shows: mode === 'list' ? shownIn('table[aria-label="Story list"] [data-card-id]') : (area) => shownIn('nav[aria-label="Section rail"]')(area) && shownIn('[data-cell-id]')(area),
  })),
  none: 'nothing is shown',
};

/** The reads of the project's lists while the room draws a project of `size` cards and takes an answer changing one card. */
async function readsOf(room: Room, size: number): Promise<number> {
  const area = (project: Project) => (
    <ShortcutBindingsProvider backend={backend}>
      <TooltipProvider>
        <WorkspaceArea {...areaProps(project, room)} />
      </TooltipProvider>
    </ShortcutBindingsProvider>
  );
  reads = 0;
  const view = render(area(longProject(size, 'Prologue', countedReads)));
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  expect(room.shows(view.container), `${room.name} shown`).toBe(true);
  view.rerender(area(longProject(size, 'Prologue at night', countedReads)));
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  const counted = reads;
  view.unmount();
  return counted;
}

const SMALL = 60;
const LARGE = 360;

describe('the workspace views of a long project', () => {
  it('name every view the area shows', () => {
    expect(Object.keys(ROOMS).sort()).toEqual([...WORKSPACE_VIEWS].sort());
  });

  const rooms = WORKSPACE_VIEWS.flatMap((kind) => (typeof ROOMS[kind] === 'string' ? [] : (ROOMS[kind] as Room[])));
  for (const room of rooms) {
    it(`read the cards in proportion to them in the ${room.name}`, async () => {
      const small = await readsOf(room, SMALL);
      const large = await readsOf(room, LARGE);
      // A board six times as long may read six times as much (and a little over, for what does
      // not grow with it); a search of every card for each card drawn reads 36 times as much.
      expect(large, `${room.name}: ${small} reads at ${SMALL} cards, ${large} at ${LARGE}`).toBeLessThan(small * (LARGE / SMALL) * 1.5);
      console.info(`${room.name}: ${small} reads at ${SMALL} cards, ${large} at ${LARGE}`);
      // The timeline draws every item: a few seconds here, more on a small loaded machine.
    }, 120_000);
  }
});
