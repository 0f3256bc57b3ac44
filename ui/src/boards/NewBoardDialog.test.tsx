import { act, fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { generationCandidates, NewBoardDialog, type NewBoardResult } from './NewBoardDialog';
import type { BoardRecord, ProjectRecord } from '../native/records';

const board = (id: string, name: string, role?: string) => ({ id, name, role, columns: [{ id: `${id}-c`, name: 'Story', placements: [] }], settings: {} }) as unknown as BoardRecord;

describe('the boards a generation may read', () => {
  it.each<[string, BoardRecord[], string[]]>([
    ['Story boards by role', [board('a', 'Draft', 'story'), board('b', 'Story', 'notes'), board('c', 'Second', 'story')], ['a', 'c']],
    ['else by the role a name suggests', [board('a', 'Notes', 'notes'), board('b', ' story ')], ['b']],
    ['else every board', [board('a', 'Notes', 'notes'), board('b', 'Tasks', 'tasks')], ['a', 'b']],
  ])('%s', (_label, boards, ids) => {
    expect(generationCandidates(boards).map((b) => b.id)).toEqual(ids);
  });
});

function setup(providers: unknown[]) {
  let state = { name: 'P', boards: [board('s1', 'Story', 'story'), board('s2', 'Part two', 'story')], cards: [], fields: [] } as unknown as ProjectRecord;
  const open = () => ({ kind: 'project-open', root: '/p', project: state, history: { canUndo: true, canRedo: false } });
  const backend = {
    aiProviders: vi.fn(async () => providers),
    beginProjectHistoryGroup: vi.fn(async () => null),
    endProjectHistoryGroup: vi.fn(async () => null),
    createBoard: vi.fn(async (name: string, role: string) => {
      state = { ...state, boards: [...state.boards, { ...board('new', name, role) }] };
      return open();
    }),
    renameColumn: vi.fn(async () => open()),
    addColumn: vi.fn(async () => open()),
    createProjectField: vi.fn(async () => open()),
    updateBoardSettings: vi.fn(async () => open()),
    applyKanbanLayout: vi.fn(async () => open()),
    createConversation: vi.fn(async (input: { title: string; type: string }) => ({ id: 'conv-1', ...input })),
  };
  const results: NewBoardResult[] = [];
  const errors: (string | null)[] = [];
  render(
    <NewBoardDialog
      backend={backend as unknown as Backend}
      project={state}
      onComplete={(result) => results.push(result)}
      onClose={() => {}}
      onError={(message) => errors.push(message)}
    />,
  );
  return { backend, results, errors };
}

const ollama = { id: 'p', kind: 'ollama', endpoint: '', model: 'm', hasKey: false };

describe('generation from the New Board dialog', () => {
  it('stops before anything is made when no provider can be used', async () => {
    const { backend, results, errors } = setup([{ id: 'p', kind: 'openAi', endpoint: '', model: 'm', hasKey: false }]);
    fireEvent.click(screen.getByRole('button', { name: /^Characters/ }));
    fireEvent.click(screen.getByLabelText('Generate board from Story'));
    await act(async () => fireEvent.click(screen.getByText('Create')));
    expect(errors[errors.length - 1]).toBe('Configure AI under Settings → AI first.');
    expect(backend.createBoard).not.toHaveBeenCalled();
    expect(results).toEqual([]);
  });

  it('hands a template board on with the ticked sources in the order they were ticked', async () => {
    const { backend, results } = setup([ollama]);
    fireEvent.click(screen.getByRole('button', { name: /^Tasks/ }));
    fireEvent.click(screen.getByLabelText('Generate board from Story'));
    fireEvent.click(screen.getByLabelText('Story'));
    fireEvent.click(screen.getByLabelText('Story'));
    fireEvent.click(screen.getByLabelText('Harvest explicit TODOs and "fix later" notes'));
    await act(async () => fireEvent.click(screen.getByText('Create')));
    expect(backend.createConversation).toHaveBeenCalledWith({ title: 'Generate Tasks', type: 'generate_board' });
    expect(results).toEqual([
      { boardId: 'new', generateJob: { conversationId: 'conv-1', targetBoardId: 'new', templateId: 'tasks', sourceBoardIds: ['s2', 's1'], harvestExplicitTodos: true } },
    ]);
  });

  it('cannot create a generated board without a source board', () => {
    setup([ollama]);
    fireEvent.click(screen.getByRole('button', { name: /^Characters/ }));
    fireEvent.click(screen.getByLabelText('Generate board from Story'));
    fireEvent.click(screen.getByLabelText('Story'));
    fireEvent.click(screen.getByLabelText('Part two'));
    expect((screen.getByText('Create').closest('button') as HTMLButtonElement).disabled).toBe(true);
  });

  it('hands an outline on with its style, medium and source board', async () => {
    const { results } = setup([ollama]);
    fireEvent.click(screen.getByRole('button', { name: /^Outline/ }));
    fireEvent.click(screen.getByLabelText('Generate board from Story'));
    fireEvent.click(screen.getByLabelText('Part two'));
    fireEvent.click(screen.getByLabelText('Screenplay'));
    await act(async () => fireEvent.click(screen.getByText('Create')));
    expect(results).toEqual([
      { boardId: 'new', generateOutlineJob: { conversationId: 'conv-1', targetBoardId: 'new', sourceBoardId: 's2', style: 'story-beats-screenplay' } },
    ]);
  });
});
