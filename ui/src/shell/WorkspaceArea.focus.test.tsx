// A view the workspace area draws in place of another, with the focus lost to the page meanwhile
// (the control that held it gone with the view it was in), takes the focus to its resting place.
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { RecentProject } from '../native/types';
import type { BoardSession } from '../native/uiSession';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { WORKSPACE_VIEWS, WorkspaceArea, type WorkspaceAreaProps, type WorkspaceView } from './WorkspaceArea';
import { ALL_CARDS } from './selection';
import { areaProps, backend, longProject } from '../test/workspaceArea';

afterEach(cleanup);
beforeAll(() => {
  withoutLayout();
  withoutSizes();
});

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

const project = longProject(8, 'Prologue');
const recents: RecentProject[] = [
  { path: '/work/Lantern', displayName: 'Lantern' },
  { path: '/work/Harbor', displayName: 'Harbor' },
];
const board = areaProps(project, { selection: { kind: 'board', id: 'story' } });
const welcome = (change: Partial<WorkspaceAreaProps> = {}): WorkspaceAreaProps => ({ ...board, project: null, projectRoot: null, recents, ...change }) as WorkspaceAreaProps;

interface Room {
  room: string;
  shown: WorkspaceAreaProps[];
  focus: () => HTMLElement;
}

const onBoard = (id: string, session: Partial<BoardSession> = {}) => areaProps(project, { selection: { kind: 'board', id }, session });
const home = areaProps(project, { selection: { kind: 'home' } });
const within = (view: string, selector: string) => () => document.querySelector<HTMLElement>(`[data-workspace-view="${view}"]`)!.querySelector<HTMLElement>(selector)!;

// Every view the area shows (and the welcome page, shown without a project): the rooms where it
// is drawn in place of another with the focus lost, and where the focus then rests; or why a view
// has no such room.
const ROOMS: Record<WorkspaceView | 'welcome', Room[] | string> = {
  welcome: [
    { room: 'the welcome page, on its first recent project', shown: [welcome()], focus: () => screen.getByRole('link', { name: /Lantern/ }) },
    { room: 'the welcome page without recent projects, on New Project', shown: [welcome({ recents: [] })], focus: () => screen.getByRole('button', { name: 'New Project' }) },
    {
      room: 'the welcome page after a project that could not be opened',
      shown: [welcome(), welcome({ restoringLastProject: true }), welcome()],
      focus: () => screen.getByRole('link', { name: /Lantern/ }),
    },
    {
      room: 'the welcome page whose recent project opened was found missing',
      shown: [welcome(), welcome({ recents: [{ ...recents[0], missing: true }, recents[1]] })],
      focus: () => screen.getByRole('link', { name: /Harbor/ }),
    },
  ],
  home: [
    {
      room: 'a project opened from the welcome page, on its home page',
      shown: [welcome(), home],
      focus: () => screen.getByRole('region', { name: 'Home' }).querySelector('button, textarea')!,
    },
  ],
  board: [
    { room: "a board whose continuous document closed, on the board's tile", shown: [board, onBoard('story', { activeTab: 'continuous', continuousDocumentOpen: true }), board], focus: within('board', '[data-cell-id][tabindex="0"]') },
    { room: "a board chosen from home, on the board's tile", shown: [home, board], focus: within('board', '[data-cell-id][tabindex="0"]') },
  ],
  timeline: [{ room: 'a timeline chosen from a board, on its first item', shown: [board, onBoard('dates')], focus: within('timeline', '[data-timeline-item-id]') }],
  filter: [{ room: "a filter's view chosen from a board, on its first tile", shown: [board, areaProps(project, { selection: { kind: 'filter', id: ALL_CARDS } })], focus: within('filter', '[data-card-id][tabindex]') }],
  // With no provider set up the message field cannot take the focus yet.
  chat: [{ room: "the chat shown from a board (a job's conversation), on its first control", shown: [board, areaProps(project, { selection: { kind: 'chat' } })], focus: within('chat', 'button') }],
  card: "a card's tab opens with the caret in its text (the editor's own autofocus), and is the resting place of the dialogs and panels over it",
  continuous: 'the continuous document opens with the caret in the card it opens on (its caret request), and keeps the focus in the edited card as a scroll changes it',
  none: 'it shows a line of text and no control',
};

it('the rooms name every view the area shows', () => {
  expect(Object.keys(ROOMS).sort()).toEqual([...WORKSPACE_VIEWS, 'welcome'].sort());
});

const rooms = Object.values(ROOMS).flatMap((entry) => (typeof entry === 'string' ? [] : entry));
describe.each(rooms)('$room', ({ shown, focus }) => {
  it('takes the focus lost to the page', async () => {
    const area = (props: WorkspaceAreaProps) => (
      <ShortcutBindingsProvider backend={backend}>
        <TooltipProvider>
          <WorkspaceArea {...props} />
        </TooltipProvider>
      </ShortcutBindingsProvider>
    );
    const view = render(area(shown[0]));
    for (const props of shown.slice(1)) {
      (document.activeElement as HTMLElement | null)?.blur();
      view.rerender(area(props));
    }
    await waitFor(() => expect(focus()).toBeTruthy(), settling);
    await waitFor(() => expect(document.activeElement).toBe(focus()), settling);
  });
});
