import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { Project, WorkspaceState } from '../native/types';
import { ProjectFindDialog, type ProjectFindDialogProps, type ProjectFindMode } from './ProjectFindDialog';
import type { FindMatch } from './projectFind';
import { workspaceState } from '../workspace/workspaceStore';

afterEach(cleanup);

const project = {
  name: 'Saga',
  boards: [{ id: 'b1', name: 'Draft', columns: [] }],
  cards: [
    { id: 'c1', title: 'The cat', fields: {} },
    { id: 'c2', title: 'Harbour', fields: {} },
  ],
} as unknown as Project;

const match = (card: string, field: string, occurrence: number, snippet = 'a cat here'): FindMatch => ({
  card,
  cardTitle: card === 'c1' ? 'The cat' : 'Harbour',
  field,
  occurrence,
  start: 0,
  snippet,
});

type Mock = ReturnType<typeof vi.fn>;

function open(
  mode: ProjectFindMode,
  backend: Partial<Record<'searchIndexStatus' | 'findInProject' | 'replaceInProject' | 'subscribeFindFirstMatches', Mock>> = {},
) {
  const calls = {
    searchIndexStatus: vi.fn(async () => 'ready'),
    subscribeFindFirstMatches: vi.fn(() => () => {}),
    findInProject: vi.fn(async () => [match('c1', 'title', 0), match('c2', 'body', 0)]),
    replaceInProject: vi.fn(async () => ({ workspace: { kind: 'no-project-open' } as WorkspaceState, replaced: 3 })),
    ...backend,
  };
  const props: ProjectFindDialogProps = {
    backend: calls as unknown as ProjectFindDialogProps['backend'],
    project,
    mode,
    onClose: vi.fn(),
    onOpenMatch: vi.fn(),
    onError: vi.fn(),
  };
  render(<ProjectFindDialog {...props} />);
  const dialog = screen.getByRole('dialog', { name: mode === 'find' ? 'Find in Project' : 'Replace in Project' });
  const type = (name: string, text: string) => fireEvent.change(within(dialog).getByRole('textbox', { name }), { target: { value: text } });
  const press = (name: string) => fireEvent.click(within(dialog).getByRole('button', { name }));
  return { calls, props, dialog, type, press };
}

describe('Find in Project', () => {
  it('calls nothing for an empty Find box', async () => {
    const { calls, dialog } = open('find');
    expect(within(dialog).getByRole('button', { name: 'Find' })).toHaveProperty('disabled', true);
    await act(async () => fireEvent.submit(dialog));
    expect(calls.searchIndexStatus).not.toHaveBeenCalled();
    expect(calls.findInProject).not.toHaveBeenCalled();
  });

  it('lists the matches with their card, field and snippet, and opens the one chosen with the query', async () => {
    const { calls, props, dialog, type, press } = open('find');
    type('Find', 'cat');
    press('Find');
    await within(dialog).findByText('2 matches');
    expect(calls.findInProject).toHaveBeenCalledWith(expect.objectContaining({ query: 'cat', scope: { wholeProject: true, boards: [], includeOrphans: false } }));
    const entries = within(dialog).getAllByRole('listitem').map((li) => li.textContent);
    expect(entries).toEqual(['The cat · Titlea cat here', 'Harbour · Bodya cat here']);
    fireEvent.click(within(dialog).getByText('Harbour'));
    expect(props.onOpenMatch).toHaveBeenCalledWith(match('c2', 'body', 0), 'cat');
  });

  it('shows the first matches the search sends before its whole list, and keeps the place in them', async () => {
    let send: (payload: unknown) => void = () => {};
    const unsubscribe = vi.fn();
    let answer: (matches: FindMatch[]) => void = () => {};
    const first = Array.from({ length: 100 }, (_, n) => match('c1', 'body', n));
    const { dialog, type, press } = open('find', {
      subscribeFindFirstMatches: vi.fn((handler: (payload: unknown) => void) => {
        send = handler;
        return unsubscribe;
      }),
      findInProject: vi.fn(() => new Promise<FindMatch[]>((resolve) => (answer = resolve))),
    });
    type('Find', 'cat');
    press('Find');
    await waitFor(() => expect(within(dialog).queryByText('Finding more matches…')).toBeNull());
    act(() => send(first));
    await within(dialog).findByText('Finding more matches…');
    expect(within(dialog).queryByRole('heading', { name: /matches/ })).toBeNull();
    expect(dialog.querySelectorAll('[data-find-match]').length).toBeGreaterThan(0);
    const list = dialog.querySelector('section[aria-label="Matches"] ul') as HTMLElement;
    list.scrollTop = 560;
    await act(async () => answer([...first, ...Array.from({ length: 900 }, (_, n) => match('c2', 'body', n))]));
    await within(dialog).findByText('1,000 matches');
    expect(within(dialog).queryByText('Finding more matches…')).toBeNull();
    expect(list.scrollTop).toBe(560);
    expect(unsubscribe).toHaveBeenCalled();
    // A late event of the finished search changes nothing.
    act(() => send(first.slice(0, 3)));
    expect(within(dialog).getByText('1,000 matches')).toBeTruthy();
  });

  it.each<[string, Partial<Record<'searchIndexStatus' | 'findInProject', Mock>>]>([
    ['the index says it is building', { searchIndexStatus: vi.fn(async () => 'building') }],
    ['the find fails with INDEX_NOT_READY', { findInProject: vi.fn(async () => Promise.reject('INDEX_NOT_READY')) }],
  ])('asks to try again later when %s', async (_, backend) => {
    const { props, dialog, type, press } = open('find', backend);
    type('Find', 'cat');
    press('Find');
    await within(dialog).findByText('Try again in a few minutes');
    expect(within(dialog).getByText('No matches.')).toBeTruthy();
    expect(props.onError).not.toHaveBeenCalledWith(expect.stringContaining('INDEX'));
  });

  it('hands any other failure to the error display', async () => {
    const { props, type, press } = open('find', { findInProject: vi.fn(async () => Promise.reject('disk on fire')) });
    type('Find', 'cat');
    press('Find');
    await waitFor(() => expect(props.onError).toHaveBeenCalledWith('disk on fire'));
  });
});

describe('Replace in Project', () => {
  it('replaces every match, applies the new state, reports the count and lists what is left', async () => {
    const remaining = [match('c2', 'body', 0, 'a cat there')];
    const findInProject = vi.fn(async () => remaining);
    const { calls, dialog, type, press } = open('replace', { findInProject });
    type('Find', 'cat');
    type('Replace with', 'dog');
    press('Replace All');
    await within(dialog).findByText('Replaced 3 occurrences.');
    expect(calls.replaceInProject).toHaveBeenCalledWith(expect.objectContaining({ replacement: 'dog', scopeAll: true, target: null }));
    expect(workspaceState()).toEqual({ kind: 'no-project-open' });
    await within(dialog).findByText('1 match');
    expect(findInProject).toHaveBeenCalledTimes(1);
  });

  it('replaces only the first listed match', async () => {
    const { calls, dialog, type, press } = open('replace', { replaceInProject: vi.fn(async () => ({ workspace: {}, replaced: 1 })) });
    type('Find', 'cat');
    expect(within(dialog).getByRole('button', { name: 'Replace' })).toHaveProperty('disabled', true);
    press('Find');
    await within(dialog).findByText('2 matches');
    press('Replace');
    await within(dialog).findByText('Replaced 1 occurrence.');
    expect(calls.replaceInProject).toHaveBeenCalledWith(expect.objectContaining({ scopeAll: false, target: { card: 'c1', field: 'title', occurrence: 0 } }));
  });

  it('sends nothing while the index is building', async () => {
    const { calls, dialog, type, press } = open('replace', { searchIndexStatus: vi.fn(async () => 'building') });
    type('Find', 'cat');
    press('Replace All');
    await within(dialog).findByText('Try again in a few minutes');
    expect(calls.replaceInProject).not.toHaveBeenCalled();
  });
});
