// A view the workspace area draws in place of another, with the focus lost to the page meanwhile
// (the control that held it gone with the view it was in), takes the focus to its resting place.
import { cleanup, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import type { RecentProject } from '../native/types';
import { withoutLayout, withoutSizes } from '../test/noLayout';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { TooltipProvider } from '../kit/Tooltip';
import { WorkspaceArea, type WorkspaceAreaProps } from './WorkspaceArea';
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

const ROOMS: { room: string; shown: WorkspaceAreaProps[]; focus: () => HTMLElement }[] = [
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
  {
    room: 'a project opened from the welcome page, on its home page',
    shown: [welcome(), areaProps(project, { selection: { kind: 'home' } })],
    focus: () => screen.getByRole('region', { name: 'Home' }).querySelector('button, textarea')!,
  },
  {
    room: "a board whose continuous document closed, on the board's tile",
    shown: [board, areaProps(project, { selection: { kind: 'board', id: 'story' }, session: { activeTab: 'continuous', continuousDocumentOpen: true } }), board],
    focus: () => document.querySelector<HTMLElement>('[data-cell-id][tabindex="0"]')!,
  },
];

describe.each(ROOMS)('$room', ({ shown, focus }) => {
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
