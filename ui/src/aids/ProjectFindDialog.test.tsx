import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import type { Project, WorkspaceState } from '../native/types';
import { ProjectFindDialog, type ProjectFindDialogProps, type ProjectFindMode } from './ProjectFindDialog';
import { FIND_PAGE_SIZE, type FindMatch, type FindMatchPage } from './projectFind';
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

/** A native search over `list`: each call answers the page it asks for, with the list's count. */
const pagedFind = (list: FindMatch[], fingerprint = 'list-1') =>
  vi.fn(async (_request: unknown, page = 0, pageSize = 100) => ({
    matches: list.slice(page * pageSize, (page + 1) * pageSize),
    total: list.length,
    page,
    pageSize,
    fingerprint,
  }));

const many = (count: number, card = 'c1') => Array.from({ length: count }, (_, n) => match(card, 'body', n, `snippet ${n}`));

function open(
  mode: ProjectFindMode,
  backend: Partial<Record<'searchIndexStatus' | 'findInProject' | 'replaceInProject' | 'subscribeFindFirstMatches', Mock>> = {},
) {
  const calls = {
    searchIndexStatus: vi.fn(async () => 'ready'),
    subscribeFindFirstMatches: vi.fn(() => () => {}),
    findInProject: pagedFind([match('c1', 'title', 0), match('c2', 'body', 0)]),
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
    expect(calls.findInProject).toHaveBeenCalledWith(
      expect.objectContaining({ query: 'cat', scope: { wholeProject: true, boards: [], includeOrphans: false } }),
      0,
      FIND_PAGE_SIZE,
    );
    const entries = within(dialog).getAllByRole('listitem').map((li) => li.textContent);
    expect(entries).toEqual(['The cat · Titlea cat here', 'Harbour · Bodya cat here']);
    fireEvent.click(within(dialog).getByText('Harbour'));
    expect(props.onOpenMatch).toHaveBeenCalledWith(match('c2', 'body', 0), 'cat');
  });

  it('shows the first matches the search sends before its whole list, and keeps the place in them', async () => {
    let send: (payload: unknown) => void = () => {};
    const unsubscribe = vi.fn();
    let answer: (page: FindMatchPage) => void = () => {};
    const first = Array.from({ length: 100 }, (_, n) => match('c1', 'body', n));
    const { dialog, type, press } = open('find', {
      subscribeFindFirstMatches: vi.fn((handler: (payload: unknown) => void) => {
        send = handler;
        return unsubscribe;
      }),
      findInProject: vi.fn(() => new Promise<FindMatchPage>((resolve) => (answer = resolve))),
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
    await act(async () => answer({ matches: first, total: 1000, page: 0, pageSize: 100, fingerprint: 'list-1' }));
    await within(dialog).findByText('1,000 matches');
    expect(within(dialog).queryByText('Finding more matches…')).toBeNull();
    expect(list.scrollTop).toBe(560);
    expect(unsubscribe).toHaveBeenCalled();
    // A late event of the finished search changes nothing.
    act(() => send(first.slice(0, 3)));
    expect(within(dialog).getByText('1,000 matches')).toBeTruthy();
  });

  /** Scrolls the list of matches so that the row numbered `row` (from 0) is at its top. */
  const scrollToRow = (dialog: HTMLElement, row: number) => {
    const list = dialog.querySelector('section[aria-label="Matches"] ul') as HTMLElement;
    list.scrollTop = row * 56;
    fireEvent.scroll(list);
  };
  const drawnRows = (dialog: HTMLElement) => [...dialog.querySelectorAll('[data-find-match]')].map((row) => row.getAttribute('data-find-match'));
  /** The dialog after a search for "cat" with the native search given, once it shows `count`. */
  const searched = async (findInProject: Mock, count: string) => {
    const opened = open('find', { findInProject });
    opened.type('Find', 'cat');
    opened.press('Find');
    await within(opened.dialog).findByText(count);
    return opened;
  };

  it('counts every match from the first page and asks for the pages of the rows scrolled into view', async () => {
    const list = many(1000);
    const findInProject = pagedFind(list);
    const { dialog, press } = await searched(findInProject, '1,000 matches');
    expect(findInProject).toHaveBeenCalledTimes(1);
    expect(drawnRows(dialog)[0]).toBe('c1:body:0');
    expect(dialog.querySelector('li[aria-posinset="1"]')?.getAttribute('aria-setsize')).toBe('1000');

    // Rows 450 to about 480 (with the rows drawn around them) are on pages 4 and 5.
    act(() => scrollToRow(dialog, 450));
    await waitFor(() => expect(drawnRows(dialog)).toContain('c1:body:450'));
    expect(findInProject.mock.calls.map((call) => call.slice(1))).toEqual([
      [0, FIND_PAGE_SIZE],
      [4, FIND_PAGE_SIZE],
    ]);
    act(() => scrollToRow(dialog, 495));
    await waitFor(() => expect(drawnRows(dialog)).toContain('c1:body:510'));
    expect(findInProject.mock.calls.map((call) => call[1])).toEqual([0, 4, 5]);
    expect(within(dialog).getByText('snippet 495')).toBeTruthy();

    // The last rows, and back to the first: pages held are not asked for again.
    act(() => scrollToRow(dialog, 995));
    await waitFor(() => expect(dialog.querySelector('li[aria-posinset="1000"]')).not.toBeNull());
    act(() => scrollToRow(dialog, 0));
    await waitFor(() => expect(drawnRows(dialog)[0]).toBe('c1:body:0'));
    expect(findInProject.mock.calls.map((call) => call[1])).toEqual([0, 4, 5, 9]);
    expect(within(dialog).getByText('1,000 matches')).toBeTruthy();

    // Another search lists from its top, from its own first page.
    act(() => scrollToRow(dialog, 600));
    await waitFor(() => expect(drawnRows(dialog)).toContain('c1:body:600'));
    press('Find');
    await waitFor(() => expect(findInProject.mock.lastCall?.[1]).toBe(0));
    await waitFor(() => expect(drawnRows(dialog)[0]).toBe('c1:body:0'));
    expect((dialog.querySelector('section[aria-label="Matches"] ul') as HTMLElement).scrollTop).toBe(0);
  });

  it('keeps the rows of a page on its way empty, in their place, and asks for it once', async () => {
    const list = many(300);
    const answers: Array<() => void> = [];
    const served = pagedFind(list);
    const findInProject = vi.fn(
      (request: unknown, page: number, pageSize: number) =>
        page === 0 ? served(request, page, pageSize) : new Promise((resolve) => answers.push(() => resolve(served(request, page, pageSize)))),
    );
    const { dialog } = await searched(findInProject, '300 matches');
    act(() => scrollToRow(dialog, 150));
    await waitFor(() => expect(findInProject).toHaveBeenCalledTimes(2));
    expect(drawnRows(dialog)).toEqual([]);
    const listed = dialog.querySelector('section[aria-label="Matches"] ul') as HTMLElement;
    const heights = [...listed.children].reduce((sum, li) => sum + parseFloat((li as HTMLElement).style.height), 0);
    expect(heights).toBe(300 * 56);
    act(() => scrollToRow(dialog, 151));
    expect(findInProject).toHaveBeenCalledTimes(2);
    await act(async () => answers.forEach((answer) => answer()));
    await waitFor(() => expect(drawnRows(dialog)).toContain('c1:body:151'));
    expect(findInProject).toHaveBeenCalledTimes(2);
  });

  it('asks for later pages with the request of its search, whatever the form holds since', async () => {
    const findInProject = pagedFind(many(500));
    const { dialog, type } = await searched(findInProject, '500 matches');
    type('Find', 'dog');
    act(() => scrollToRow(dialog, 310));
    await waitFor(() => expect(findInProject).toHaveBeenCalledTimes(2));
    expect(findInProject.mock.calls[1]).toEqual([expect.objectContaining({ query: 'cat' }), 3, FIND_PAGE_SIZE]);
  });

  it('starts the list anew from a page of a project changed since its first page', async () => {
    const before = many(1000, 'c1');
    const after = many(600, 'c2');
    let changed = false;
    const findInProject = vi.fn(async (request: unknown, page: number, pageSize: number) =>
      changed ? pagedFind(after, 'list-2')(request, page, pageSize) : pagedFind(before, 'list-1')(request, page, pageSize),
    );
    const { dialog } = await searched(findInProject, '1,000 matches');
    changed = true;
    act(() => scrollToRow(dialog, 450));
    await within(dialog).findByText('600 matches');
    await waitFor(() => expect(drawnRows(dialog)).toContain('c2:body:450'));
    // The first page held was of the other list: it is asked for again.
    act(() => scrollToRow(dialog, 0));
    await waitFor(() => expect(drawnRows(dialog)[0]).toBe('c2:body:0'));
    expect(findInProject.mock.calls.map((call) => call[1])).toEqual([0, 4, 0]);
    expect(drawnRows(dialog).some((row) => row?.startsWith('c1:'))).toBe(false);
  });

  it('moves with Down from the last row of a page to the first of the next', async () => {
    const findInProject = pagedFind(many(250));
    const { dialog } = await searched(findInProject, '250 matches');
    act(() => scrollToRow(dialog, 99));
    const row99 = await waitFor(() => {
      const button = dialog.querySelector<HTMLElement>('[data-find-index="99"] button');
      expect(button).not.toBeNull();
      return button!;
    });
    row99.focus();
    fireEvent.keyDown(row99, { key: 'ArrowDown' });
    await waitFor(() => expect(document.activeElement?.getAttribute('data-find-match')).toBe('c1:body:100'));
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
    const findInProject = pagedFind(remaining);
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

  it('keeps the focus on Replace as the last match goes, unavailable until a match is listed again', async () => {
    let left = [match('c1', 'body', 0)];
    const findInProject = vi.fn((request: unknown, page?: number, pageSize?: number) => pagedFind(left)(request, page, pageSize));
    const replaceInProject = vi.fn(async () => ((left = []), { workspace: {}, replaced: 1 }));
    const { dialog, type, press } = open('replace', { findInProject, replaceInProject });
    type('Find', 'cat');
    press('Find');
    await within(dialog).findByText('1 match');
    const replace = within(dialog).getByRole('button', { name: 'Replace' }) as HTMLButtonElement;
    replace.focus();
    press('Replace');
    await within(dialog).findByText('Replaced 1 occurrence.');
    await waitFor(() => expect(replace.getAttribute('aria-disabled')).toBe('true'));
    expect(replace.disabled).toBe(false);
    expect(document.activeElement).toBe(replace);
    press('Replace');
    expect(replaceInProject).toHaveBeenCalledTimes(1);
  });

  it('replaces the first match of a list that started anew from a later page', async () => {
    let changed = false;
    const findInProject = vi.fn(async (request: unknown, page: number, pageSize: number) =>
      changed ? pagedFind(many(600, 'c2'), 'list-2')(request, page, pageSize) : pagedFind(many(1000, 'c1'), 'list-1')(request, page, pageSize),
    );
    const { calls, dialog, type, press } = open('replace', { findInProject, replaceInProject: vi.fn(async () => ({ workspace: {}, replaced: 1 })) });
    type('Find', 'cat');
    press('Find');
    await within(dialog).findByText('1,000 matches');
    changed = true;
    const list = dialog.querySelector('section[aria-label="Matches"] ul') as HTMLElement;
    list.scrollTop = 450 * 56;
    act(() => void fireEvent.scroll(list));
    await within(dialog).findByText('600 matches');
    press('Replace');
    await within(dialog).findByText('Replaced 1 occurrence.');
    expect(calls.replaceInProject).toHaveBeenCalledWith(expect.objectContaining({ scopeAll: false, target: { card: 'c2', field: 'body', occurrence: 0 } }));
  });

  it('sends nothing while the index is building', async () => {
    const { calls, dialog, type, press } = open('replace', { searchIndexStatus: vi.fn(async () => 'building') });
    type('Find', 'cat');
    press('Replace All');
    await within(dialog).findByText('Try again in a few minutes');
    expect(calls.replaceInProject).not.toHaveBeenCalled();
  });
});
