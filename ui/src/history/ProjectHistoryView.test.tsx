import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, render, screen, within } from '@testing-library/react';
import type { Project } from '../native/types';
import type { HistoryEntry } from './historyRules';
import { ProjectHistoryView } from './ProjectHistoryView';

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

afterEach(cleanup);

const entries: HistoryEntry[] = [
  { id: 'op2', label: 'Edit card', createdAt: '1700000200000', snapshot: false, cards: [{ id: 'c2', title: 'Storm', excerpt: 'Rain.' }], boards: [] },
  { id: 'op1', label: 'Edit card', createdAt: '1700000100000', snapshot: false, cards: [{ id: 'c1', title: 'Harbour', excerpt: 'Gulls.' }], boards: [] },
];

describe('the project history window', () => {
  it('gives the focus to Back as an entry opens, and back to the entry as Back closes it', async () => {
    const backend = { listHistoryTimeline: vi.fn(async () => entries) };
    const project = { name: 'Novel', boards: [], cards: [] } as unknown as Project;
    render(<ProjectHistoryView backend={backend as never} project={project} boardContext={null} onClose={() => {}} onError={() => {}} />);
    const list = await screen.findByRole('listbox', { name: 'Timeline' });
    const second = (await within(list).findAllByRole('option'))[1];
    // The window first gives the focus to its search field, once it is drawn.
    const search = screen.getByRole('searchbox', { name: 'Search history' });
    await vi.waitFor(() => expect(document.activeElement).toBe(search), settling);
    second.focus();
    act(() => second.click());
    const back = await screen.findByRole('button', { name: 'Back' });
    await vi.waitFor(() => expect(document.activeElement).toBe(back), settling);
    act(() => back.click());
    await vi.waitFor(() => expect(document.activeElement?.getAttribute('data-history-entry')).toBe('op1'), settling);
  });
});
