import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { ChronologyReport } from './ChronologyReport';
import type { Project } from '../native/types';

const project = {
  name: 'P',
  cards: [{ id: 'a', title: 'Arrival' }, { id: 'k', title: 'Kept off the timeline' }],
  boards: [
    { id: 't', name: 'Years', kind: 'timeline', columns: [] },
    { id: 's', name: 'Story', kind: 'kanban', columns: [] },
  ],
} as unknown as Project;

/** Draws the report of the board with these issues; answers what its buttons asked to open. */
function show(boardId: string, issues: { message: string; cardIds: string[] }[]) {
  const open = vi.fn();
  render(<ChronologyReport project={project} onOpenTimelineEntity={open} report={{ kind: 'timelineIssueReport', boardId, issues }} />);
  return open;
}

describe('the chronology report of a Timeline under its message', () => {
  it('opens its Timeline and the cards it names, and says which are not there', () => {
    const open = show('t', [{ message: 'Arrival comes late.', cardIds: ['a', 'gone'] }]);
    fireEvent.click(screen.getByRole('button', { name: 'Open Timeline Years' }));
    fireEvent.click(screen.getByRole('button', { name: 'Open card Arrival' }));
    expect(open.mock.calls).toEqual([['t', null], ['t', 'a']]);
    expect(screen.getByText('Arrival comes late.')).toBeTruthy();
    expect(screen.getByText('Card unavailable')).toBeTruthy();
  });

  it.each([
    ['a board that is gone', 'gone'],
    ['a board that is no timeline', 's'],
  ])('shows "Timeline unavailable" for %s, and "No chronology issues were found." without issues', (_name, boardId) => {
    render(<ChronologyReport project={project} report={{ kind: 'timelineIssueReport', boardId, issues: [] }} />);
    expect(screen.getByText('Timeline unavailable')).toBeTruthy();
    expect(screen.queryByRole('button')).toBeNull();
    expect(screen.getByText('No chronology issues were found.')).toBeTruthy();
  });

  it('offers each card that exists, whether or not its Timeline is still there, in the order the issue names them', () => {
    const open = show('gone', [{ message: 'Out of order.', cardIds: ['k', 'gone', 'a'] }, { message: 'Twice.', cardIds: [] }]);
    const entries = [...document.querySelectorAll('[data-timeline-issue-report] li')].map((li) => li.textContent);
    expect(entries).toEqual(['Out of order.Open card Kept off the timelineCard unavailableOpen card Arrival', 'Twice.']);
    fireEvent.click(screen.getByRole('button', { name: 'Open card Arrival' }));
    expect(open.mock.calls).toEqual([['gone', 'a']]);
    expect(screen.getByText('Timeline unavailable')).toBeTruthy();
    expect(screen.queryByText('No chronology issues were found.')).toBeNull();
  });
});
