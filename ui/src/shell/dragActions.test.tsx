// Every drag of the page is a row of DRAG_ACTIONS, and every row's keyboard path is shown doing
// what the drag does: a drag added without a row fails here by its file and line, a row without a
// keyboard path proven fails by its name.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { DRAG_ACTIONS, type DragActionName } from '../kit/dragActions';
import { pageSources } from '../test/pageSources';
import { withoutSizes } from '../test/noLayout';
import { ImageDialog } from '../editor/ImageDialog';
import { ShellNavigation } from './ShellNavigation';
import type { Project } from '../native/types';

beforeAll(() => {
  Element.prototype.scrollIntoView = () => {};
  withoutSizes();
});
afterEach(cleanup);

const settling = { timeout: 10000 };

/** What starts a drag or takes a drop in the page's code, by what it is. */
const DRAG_SITES: [string, RegExp][] = [
  // Not a control made undraggable, a prop handed on, its type or its destructuring.
  ['draggable', /(?<!\{)\bdraggable\b(?!\s*\??:\s*(?:boolean|false))(?!\s*,)(?!=\{(?:[^}]*\bfalse\b[^}]*|draggable)\})/],
  // A drag library's handler named for its hook is found by the hook.
  ['drag start', /(?<!const\s)\bonDragStart\s*[=:](?!\s*\{onDragStart\})/],
  ['drop', /\bonDrop\s*[=:](?!\s*\{onDrop\})/],
  ['editor drop', /\bhandleDrop\s*:/],
  ['dnd-kit draggable', /\buseDraggable\(/],
  ['dnd-kit drop target', /\buseDroppable\(/],
  ['pointer drag', /\.setPointerCapture\(/],
];

/** How near a site its mark stands: the element's or the handlers' own lines. */
const MARK_REACH = 30;
const MARK = /\b(?:dragAction|draggableFor)\(/;

const sources = pageSources(['.ts', '.tsx']);

const sites = Object.entries(sources).flatMap(([file, text]) => {
  const lines = text.split('\n');
  return lines.flatMap((line, at) => {
    const code = line.trim();
    if (code.startsWith('//') || code.startsWith('*') || code.startsWith('/*')) return [];
    return DRAG_SITES.filter(([, site]) => site.test(line)).map(([what]) => ({
      site: `${file}:${at + 1} (${what})`,
      marked: lines.slice(Math.max(0, at - MARK_REACH), at + MARK_REACH + 1).some((near) => MARK.test(near)),
    }));
  });
});

describe('the drags of the page', () => {
  it('are found in its code', () => {
    expect(sites.map((s) => s.site)).toEqual(expect.arrayContaining([expect.stringMatching(/^shell\/ProjectNavigation\.tsx:\d+ \(drag start\)$/)]));
  });

  it.each(sites)('$site names the drag action it serves', ({ marked }) => {
    expect(marked).toBe(true);
  });
});

/**
 * The tests that show each keyboard path doing what the drag does, by their file under ui/src and
 * their title. A row of DRAG_ACTIONS without one fails by its name.
 */
const KEYBOARD_PROOFS: Record<DragActionName, { file: string; title: string }> = {
  'board-order': { file: 'shell/dragActions.test.tsx', title: 'Move Up and Move Down of a board’s menu reorder the boards as a drop on the neighbour’s entry does' },
  'card-to-board': { file: 'boards/focusRules.test.tsx', title: 'lands where each row of the menu leaves it, never on nothing' },
  'card-in-board': { file: 'boards/focusRules.test.tsx', title: 'Move to Column of a list row’s menu moves the card as a drop at the end of the column does' },
  'tab-to-window': { file: 'shell/TabStrip.test.tsx', title: 'the continuous document’s tab opens in a window of its own from its menu, as torn off' },
  'timeline-order': { file: 'boards/views.test.ts', title: 'timeline moves' },
  'files-into-editor': { file: 'editor/CardEditor.test.tsx', title: 'takes pasted files at the caret as it takes dropped ones' },
  'image-in-text': { file: 'editor/CardEditor.test.tsx', title: 'moves an image of the body by cut and paste' },
  'card-image-file': { file: 'shell/dragActions.test.tsx', title: 'the associated image dialog takes a file from its chooser, reached with Tab' },
  'ai-panel-width': { file: 'ai/AiPanel.test.tsx', title: 'sets its width with the arrows on its edge, as a drag of the edge does' },
  'overview-scroll': { file: 'shell/rovingRooms.test.tsx', title: 'is one Tab stop, its chosen item, and the arrows, Home and End move the focus along it' },
};

const root = join(__dirname, '..');

describe('each drag action', () => {
  it.each(Object.keys(DRAG_ACTIONS) as DragActionName[])('%s is a drag the page marks, and a test shows its keyboard path', (name) => {
    const marked = new RegExp(`\\b(?:dragAction|draggableFor)\\([^)]*'${name}'`);
    expect(Object.entries(sources).filter(([, text]) => marked.test(text)).length).toBeGreaterThan(0);
    const proof = KEYBOARD_PROOFS[name];
    expect(proof).toBeDefined();
    expect(readFileSync(join(root, proof.file), 'utf8').includes(proof.title) ? proof.title : `${proof.file} has no test "${proof.title}"`).toBe(proof.title);
  });
});

// The keyboard paths, each beside the drag it stands for.

/** Opens the menu of a control as the menu key does, and answers its rows. */
async function menuOf(control: HTMLElement) {
  act(() => control.focus());
  fireEvent.keyDown(control, { key: 'F10', shiftKey: true });
  fireEvent.contextMenu(control);
  const menu = await screen.findByRole('menu', {}, settling);
  await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true), settling);
  return menu;
}

/** Chooses a row of the open menus, down a path of submenus, with the keys. */
async function choose(menu: HTMLElement, ...path: string[]) {
  let current = menu;
  for (const [at, label] of path.entries()) {
    const row = within(current).getByRole('menuitem', { name: label });
    act(() => row.focus());
    if (at === path.length - 1) {
      fireEvent.keyDown(row, { key: 'Enter' });
      break;
    }
    fireEvent.keyDown(row, { key: 'ArrowRight' });
    await waitFor(() => expect(screen.getAllByRole('menu').length).toBe(at + 2), settling);
    current = screen.getAllByRole('menu')[at + 1];
  }
  await waitFor(() => expect(screen.queryByRole('menu')).toBeNull(), settling);
}

const projectOf = (ids: string[]): Project =>
  ({
    name: 'Novel',
    cards: [],
    boards: ids.map((id) => ({ id, name: `Board ${id}`, kind: 'kanban', role: 'story', columns: [], settings: {} })),
    filters: [],
  }) as unknown as Project;

const dialogs = { newBoard() {}, newTimeline() {}, newFilter() {}, renameBoard() {}, deleteBoard() {}, renameFilter() {}, editFilter() {}, deleteFilter() {} };

describe('the boards of the sidebar', () => {
  function sidebar(ids: string[], reorders: string[][]) {
    return (
      <ShellNavigation
        shellDialogs={dialogs}
        project={projectOf(ids)}
        selection={{ kind: 'board', id: ids[0] }}
        onSelect={() => {}}
        onOpenInNewWindow={() => {}}
        onOpenSettings={() => {}}
        onReorderBoards={(order) => reorders.push(order)}
      />
    );
  }
  const entry = (id: string) => screen.getByRole('link', { name: `Board ${id}` });
  const dropBoard = (dragged: string, on: string) => {
    const data = { types: ['application/x-norvi-board'], getData: (type: string) => (type === 'application/x-norvi-board' ? dragged : ''), dropEffect: '' };
    const target = entry(on).closest('li')!;
    fireEvent.dragOver(target, { dataTransfer: data });
    fireEvent.drop(target, { dataTransfer: data });
  };

  it('Move Up and Move Down of a board’s menu reorder the boards as a drop on the neighbour’s entry does', async () => {
    const ids = ['a', 'b', 'c'];
    const byDrop: string[][] = [];
    const view = render(sidebar(ids, byDrop));
    dropBoard('b', 'a');
    dropBoard('c', 'b');
    view.unmount();

    const byKeys: string[][] = [];
    render(sidebar(ids, byKeys));
    await choose(await menuOf(entry('b')), 'Move Up');
    await choose(await menuOf(entry('b')), 'Move Down');
    expect(byKeys).toEqual(byDrop);
    expect(byKeys).toEqual([
      ['b', 'a', 'c'],
      ['a', 'c', 'b'],
    ]);
  }, 30000);

  it.each([
    ['first', 'a', 'Move Up'],
    ['last', 'c', 'Move Down'],
  ])('offers no move past the %s place', async (_place, id, row) => {
    render(sidebar(['a', 'b', 'c'], []));
    const menu = await menuOf(entry(id));
    expect(within(menu).getByRole('menuitem', { name: row }).hasAttribute('data-disabled')).toBe(true);
  });

  it('keeps the focus on the moved board’s entry at its new place', async () => {
    const reorders: string[][] = [];
    const view = render(sidebar(['a', 'b', 'c'], reorders));
    await choose(await menuOf(entry('a')), 'Move Down');
    await waitFor(() => expect(document.activeElement).toBe(entry('a')), settling);
    view.rerender(sidebar(reorders[0], reorders));
    expect(document.activeElement).toBe(entry('a'));
    expect([...document.querySelectorAll('[aria-label="Boards"] a')].map((a) => a.textContent)).toEqual(['Board b', 'Board a', 'Board c']);
  }, 30000);
});

describe('an image file for a card', () => {
  it('the associated image dialog takes a file from its chooser, reached with Tab', async () => {
    const chosen: [string, number][] = [];
    render(<ImageDialog card={undefined} onChoose={(name, bytes) => chosen.push([name, bytes.length])} onClear={() => {}} onClose={() => {}} />);
    const chooser = document.querySelector<HTMLInputElement>('input[type="file"]')!;
    // A control of the dialog's own that Tab reaches.
    expect(chooser.tabIndex).toBe(0);
    expect(chooser.disabled).toBe(false);
    const file = new File([new Uint8Array([1, 2, 3])], 'lamp.png', { type: 'image/png' });
    fireEvent.change(chooser, { target: { files: [file] } });
    await waitFor(() => expect(chosen).toEqual([['lamp.png', 3]]));
    // The same file dropped on the dialog is taken the same way.
    const label = chooser.closest('label')!;
    fireEvent.drop(label, { dataTransfer: { files: [file], types: ['Files'] } });
    await waitFor(() => expect(chosen).toEqual([['lamp.png', 3], ['lamp.png', 3]]));
  });
});
