import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { HistoryPanel } from './HistoryPanel';
import type { HistoryEntry } from './historyRules';
import { watchWorkspace } from '../test/workspace';

afterEach(cleanup);

const entries: HistoryEntry[] = [
  { id: 'tag:1', label: 'Draft', createdAt: '1700000300000', snapshot: true, cards: [], boards: [] },
  { id: 'op2', label: 'Edit card', createdAt: '1700000200000', snapshot: false, cards: [{ id: 'other', title: 'Storm', excerpt: 'Rain.' }], boards: [] },
  { id: 'op1', label: 'Edit card', createdAt: '1700000100000', snapshot: false, cards: [{ id: 'c1', title: 'Harbour', excerpt: 'Gulls.' }], boards: [] },
];

describe('the card history panel', () => {
  it('lists the card’s steps and the snapshots, and restores only a step that holds the card', async () => {
    const state = { kind: 'project-open' };
    const backend = {
      listHistoryTimeline: vi.fn(async () => entries),
      restoreCardFromHistory: vi.fn(async () => state),
    };
    const changed = watchWorkspace();
    render(
      <HistoryPanel backend={backend as never} scope={{ kind: 'card', id: 'c1' }} onError={() => {}} onClose={() => {}} />,
    );
    const panel = screen.getByRole('complementary', { name: 'Card History' });
    const list = within(panel).getByRole('listbox', { name: 'Timeline' });
    await waitFor(() => expect(within(list).getAllByRole('option')).toHaveLength(2));
    expect(within(list).getAllByRole('option').map((b) => b.textContent?.split(/\d/)[0])).toEqual(['Snapshot · Draft', 'Edit card · Harbour']);
    const restore = within(panel).getByRole('button', { name: 'Restore' }) as HTMLButtonElement;
    fireEvent.click(within(list).getAllByRole('option')[0]);
    expect(restore.disabled).toBe(true);
    fireEvent.click(within(list).getAllByRole('option')[1]);
    expect(restore.disabled).toBe(false);
    fireEvent.click(restore);
    await waitFor(() => expect(changed).toHaveBeenCalledWith(state));
    expect(backend.restoreCardFromHistory).toHaveBeenCalledWith('op1', 'c1');
    await waitFor(() => expect(backend.listHistoryTimeline).toHaveBeenCalledTimes(2));
  });
});
