// What each view of the workspace reads of a long project's lists (its cards, its columns'
// placements, its timeline's items) while it draws the project and takes the next answer: a number
// of reads in proportion to the project, not to its square, at any length a project has.
import { act, cleanup, render } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { Backend } from '../native/backend';
import type { Project, ShellSelection } from '../native/types';
import { BOARD_DISPLAY_MODES, defaultBoardSession, type BoardSession } from '../native/uiSession';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { WORKSPACE_VIEWS, WorkspaceArea, type WorkspaceAreaProps, type WorkspaceView } from './WorkspaceArea';
import { CARDS_WITHOUT_BOARDS } from './selection';

afterEach(cleanup);
beforeAll(() => {
  withoutLayout();
  withoutSizes();
  if (!globalThis.CSS?.escape) Object.assign(globalThis, { CSS: { ...globalThis.CSS, escape: (text: string) => text } });
});

let reads = 0;
/** The list with each read of one of its items counted. */
const counted = <T,>(list: T[]): T[] =>
  new Proxy(list, {
    get(target, key, receiver) {
      if (typeof key === 'string' && /^\d+$/.test(key)) reads += 1;
      return Reflect.get(target, key, receiver);
    },
  });

const COLUMNS = 4;
const OFF_BOARD = 3;

/**
 * A project of `size` cards on a kanban board of two sections of two columns each and on a
 * timeline (a label every 50 cards), and a few cards on no board. Made afresh, as each answer is
 * parsed, with `c0` titled `firstTitle`.
 */
function longProject(size: number, firstTitle: string): Project {
  const ids = Array.from({ length: size + OFF_BOARD }, (_, i) => `c${i}`);
  const onBoards = ids.slice(0, size);
  const columnIds = Array.from({ length: COLUMNS }, (_, i) => `k${i}`);
  const cards = ids.map((id, i) => ({ id, title: i === 0 ? firstTitle : `Chapter ${i}`, body: '', bodyExcerpt: 'Rain.', bodyWordCount: 1, fields: {} }));
  const settings = { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [] } };
  const story = {
    id: 'story',
    name: 'Story',
    kind: 'kanban',
    settings,
    columns: columnIds.map((id, c) => ({
      id,
      name: `Part ${c + 1}`,
      placements: counted(onBoards.filter((_, i) => i % COLUMNS === c).map((card) => ({ card }))),
    })),
    sections: {
      id: 'root',
      name: '',
      children: {
        type: 'sections',
        items: [0, 1].map((s) => ({ id: `s${s}`, name: `Act ${s + 1}`, children: { type: 'columns', columnIds: columnIds.slice(2 * s, 2 * s + 2) } })),
      },
    },
  };
  const timeline = {
    id: 'dates',
    name: 'Dates',
    kind: 'timeline',
    settings,
    columns: [],
    timeline: { items: counted(onBoards.flatMap((cardId, i) => [...(i % 50 === 0 ? [{ kind: 'label', id: `l${i}`, text: `Year ${i / 50}` }] : []), { kind: 'card', cardId }])) },
  };
  return {
    name: 'Novel',
    cards: counted(cards),
    boards: [story, timeline],
    boardOrder: ['story', 'dates'],
    defaultBoardId: 'story',
    fields: [],
    filters: [
      {
        id: 'one',
        name: 'Chapter seven',
        criteria: [
          { type: 'onBoard', boardId: 'story' },
          { type: 'fieldMatch', field: 'title', kind: 'exact', value: 'Chapter 7' },
        ],
      },
    ],
  } as unknown as Project;
}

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

const backend = new Proxy(
  {
    getShortcutOverrides: () => Promise.resolve({}),
    loadCardBodies: (ids: string[]) => Promise.resolve(Object.fromEntries(ids.map((id) => [id, 'Rain.']))),
    loadCardBody: () => Promise.resolve('Rain.'),
  } as Record<string, unknown>,
  { get: (known, name: string) => known[name] ?? (() => Promise.resolve([])) },
) as unknown as Backend;

const noop = () => {};
function areaProps(project: Project, room: Room): WorkspaceAreaProps {
  const callbacks = [
    'onChatRequestHandled', 'onGenerateBoardApplied', 'onDiscussTimeline', 'onNewProject', 'onOpenProject', 'onOpenRecent', 'onSelectBoard',
    'onSelectCard', 'onOpenCardInPopup', 'onUpdateSession', 'onPopOutWorkspace', 'onCloseAllCardWindows', 'onOpenSettingsAi', 'onStartChat',
    'onError', 'onRecordEvent', 'onOpenWordCount', 'onOpenCardBodyLocation', 'onOpenBoardLink', 'onOpenTimelineEntity', 'onRequestedCardHandled',
  ];
  return {
    ...(Object.fromEntries(callbacks.map((name) => [name, noop])) as unknown as WorkspaceAreaProps),
    backend,
    workspace: { kind: 'project-open', root: '/novel', project, history: { canUndo: false, canRedo: false } } as never,
    project,
    projectRoot: '/novel',
    selection: room.selection,
    boardSession: { ...defaultBoardSession(), ...room.session },
    restoringLastProject: false,
    recents: [],
    recentOpenedCardIds: ['c1', 'c2'],
    chatRequests: {} as never,
    isMainWindowStrip: true,
    cardEditorHost: { onNavigateCard: noop, onSplitCard: async () => null, onProjectUndo: async () => {}, onError: noop } as never,
    requestedCard: null,
  };
}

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
  const view = render(area(longProject(size, 'Prologue')));
  await act(async () => new Promise((resolve) => setTimeout(resolve, 0)));
  expect(room.shows(view.container), `${room.name} shown`).toBe(true);
  view.rerender(area(longProject(size, 'Prologue at night')));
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
