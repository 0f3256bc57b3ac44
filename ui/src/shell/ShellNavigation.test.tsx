// The sidebar of a project of many boards: choosing another board draws again the entries whose
// selection changed, whatever the number of boards; what the entries do stays the same.
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Project, ShellSelection } from '../native/types';

// The entries' menus record each draw of their panel, by the menu's label.
const drawn: string[] = [];
vi.resetModules();
vi.doMock('../kit/ContextMenu', async (original) => {
  const actual = await original<typeof import('../kit/ContextMenu')>();
  return {
    ...actual,
    ContextMenuPanel: (props: Parameters<typeof actual.ContextMenuPanel>[0]) => {
      drawn.push(String(props['aria-label']));
      return actual.ContextMenuPanel(props);
    },
  };
});
const { cleanup, fireEvent, render } = await import('@testing-library/react');
const { ShellNavigation } = await import('./ShellNavigation');

afterEach(cleanup);

const projectOf = (count: number): Project =>
  ({
    name: 'Novel',
    cards: [],
    boards: Array.from({ length: count }, (_, i) => ({ id: `b${i}`, name: `Board ${i}`, kind: 'kanban', role: 'story', columns: [], settings: {} })),
    filters: [],
  }) as unknown as Project;

const dialogs = { newBoard() {}, newTimeline() {}, newFilter() {}, renameBoard() {}, deleteBoard() {}, renameFilter() {}, editFilter() {}, deleteFilter() {} };

function navigation(project: Project, selection: ShellSelection, calls: { select: ShellSelection[]; reorder: string[][] }) {
  return (
    <ShellNavigation
      shellDialogs={dialogs}
      project={project}
      selection={selection}
      onSelect={(target) => calls.select.push(target)}
      onOpenInNewWindow={() => {}}
      onOpenSettings={() => {}}
      onReorderBoards={(ids) => calls.reorder.push(ids)}
    />
  );
}

const boardMenus = () => drawn.filter((label) => /^Board \d+ actions$/.test(label)).sort();

describe('the sidebar of a project of many boards', () => {
  it.each([20, 300])('choosing another of %i boards draws again the two entries whose selection changed', (count) => {
    const project = projectOf(count);
    const calls = { select: [] as ShellSelection[], reorder: [] as string[][] };
    const view = render(navigation(project, { kind: 'board', id: 'b3' }, calls));
    expect(boardMenus()).toHaveLength(count);
    drawn.length = 0;
    view.rerender(navigation(project, { kind: 'board', id: 'b7' }, calls));
    expect(boardMenus()).toEqual(['Board 3 actions', 'Board 7 actions']);
    expect(view.getByRole('link', { name: 'Board 7' }).getAttribute('aria-current')).toBe('page');
    expect(view.getByRole('link', { name: 'Board 3' }).getAttribute('aria-current')).toBeNull();
    drawn.length = 0;
  });

  it('an entry drawn before the switch still chooses its board and takes a board dropped on it in the list as it is now', () => {
    const calls = { select: [] as ShellSelection[], reorder: [] as string[][] };
    const project = projectOf(3);
    const view = render(navigation(project, { kind: 'board', id: 'b0' }, calls));
    view.rerender(navigation(project, { kind: 'board', id: 'b1' }, calls));
    fireEvent.click(view.getByRole('link', { name: 'Board 2' }));
    expect(calls.select).toEqual([{ kind: 'board', id: 'b2' }]);
    // Board 0 dropped on Board 2: it lands right before it.
    const target = view.getByRole('link', { name: 'Board 2' }).closest('li')!;
    const data = { types: ['application/x-norvi-board'], getData: (type: string) => (type === 'application/x-norvi-board' ? 'b0' : ''), dropEffect: '' };
    fireEvent.dragOver(target, { dataTransfer: data });
    fireEvent.drop(target, { dataTransfer: data });
    expect(calls.reorder).toEqual([['b1', 'b0', 'b2']]);
    drawn.length = 0;
  });
});
