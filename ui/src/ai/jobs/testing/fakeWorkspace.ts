// A workspace in memory for the tests of the job screens' Confirm: the board, column, card and
// field commands they use, answering workspace states; a history group keeps the project it
// began on, and undo goes back to it. `failOn` makes the nth call of a command fail.
import { vi } from 'vitest';
import { emptyBoardSettings, type FieldKind } from '../../../native/records';
import type { Project, WorkspaceState } from '../../../native/types';

export function fakeWorkspace(project: Project, failOn?: (command: string, n: number) => boolean) {
  let held: Project = structuredClone(project);
  let group: Project | null = null;
  let undoTo: Project | null = null;
  let ids = 0;
  const counts: Record<string, number> = {};
  const state = (canUndo: boolean): WorkspaceState => ({ kind: 'project-open', root: '/p', project: structuredClone(held), history: { canUndo, canRedo: !canUndo } });
  const answer = (command: string, change: (p: Project) => void): Promise<WorkspaceState> => {
    counts[command] = (counts[command] ?? 0) + 1;
    if (failOn?.(command, counts[command])) return Promise.reject(new Error(`${command} refused`));
    change(held);
    return Promise.resolve(state(true));
  };
  const board = (id: string) => held.boards.find((b) => b.id === id)!;
  const column = (b: string, c: string) => board(b).columns!.find((k) => k.id === c)!;
  const backend = {
    beginProjectHistoryGroup: vi.fn(async () => void (group = structuredClone(held))),
    endProjectHistoryGroup: vi.fn(async () => {
      undoTo = group;
      group = null;
      return state(true);
    }),
    undoProject: vi.fn(async () => {
      held = structuredClone(undoTo!);
      return state(false);
    }),
    createProjectField: vi.fn((label: string, kind: FieldKind) =>
      answer('createProjectField', (p) => {
        p.fields = [...(p.fields ?? []), { key: label.toLowerCase().replace(/\s/g, ''), label, kind }];
      }),
    ),
    createBoard: vi.fn((name: string, role: string | null) =>
      answer('createBoard', (p) => void p.boards.push({ id: `b${++ids}`, name, ...(role ? { role } : {}), columns: [{ id: `k${++ids}`, name: 'Column', placements: [] }], settings: emptyBoardSettings() })),
    ),
    applyKanbanLayout: vi.fn((b: string, sections: { columns: string[] }[]) =>
      answer('applyKanbanLayout', () => void (board(b).columns = sections.flatMap((s) => s.columns).map((name) => ({ id: `k${++ids}`, name, placements: [] })))),
    ),
    renameColumn: vi.fn((b: string, c: string, name: string) => answer('renameColumn', () => void (column(b, c).name = name))),
    addColumn: vi.fn((b: string, name: string) => answer('addColumn', () => void board(b).columns!.push({ id: `k${++ids}`, name, placements: [] }))),
    createCard: vi.fn((b: string, c: string, title: string) =>
      answer('createCard', (p) => {
        const id = `c${++ids}`;
        p.cards.push({ id, title, body: '', fields: {} });
        column(b, c).placements!.push({ card: id });
      }),
    ),
    updateCard: vi.fn((card: string, title: string, body: string, fields: Record<string, unknown>) =>
      answer('updateCard', (p) => Object.assign(p.cards.find((c) => c.id === card)!, { title, body, fields })),
    ),
    placeCard: vi.fn((b: string, c: string, card: string) => answer('placeCard', () => void column(b, c).placements!.push({ card }))),
  };
  return { backend, project: () => held };
}
