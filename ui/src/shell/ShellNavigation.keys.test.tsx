// The sidebar with the keys alone: the menu of each of its controls, opened with the menu key on
// it and closed with Escape, gives the focus back to that control.
import { describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { ShellNavigation } from './ShellNavigation';
import type { Project } from '../native/types';

const settling = { timeout: 10000 };

const project = {
  name: 'Novel',
  cards: [],
  boards: [
    { id: 'b0', name: 'Drafts', kind: 'kanban', role: 'story', columns: [], settings: {} },
    { id: 'b1', name: 'Years', kind: 'timeline', columns: [], settings: {} },
  ],
  filters: [{ id: 'f0', name: 'Open threads' }],
} as unknown as Project;

const dialogs = { newBoard() {}, newTimeline() {}, newFilter() {}, renameBoard() {}, deleteBoard() {}, renameFilter() {}, editFilter() {}, deleteFilter() {} };

const nameOf = (element: Element) => element.getAttribute('aria-label') ?? element.textContent?.trim() ?? '';

describe('the sidebar’s menus from the keys', () => {
  it('give the focus back to the control each was opened from', async () => {
    render(
      <ShellNavigation shellDialogs={dialogs} project={project} selection={{ kind: 'board', id: 'b0' }} onSelect={() => {}} onOpenInNewWindow={() => {}} onOpenSettings={() => {}} onReorderBoards={() => {}} />,
    );
    const controls = [...screen.getByRole('navigation', { name: 'Project navigation' }).querySelectorAll<HTMLElement>('a[href], button')];
    const opened: string[] = [];
    const wrong: string[] = [];
    for (const control of controls) {
      act(() => control.focus());
      fireEvent.contextMenu(control);
      const menu = screen.queryByRole('menu');
      if (!menu) continue;
      opened.push(nameOf(control));
      await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true), settling);
      fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      await waitFor(() => expect(screen.queryByRole('menu')).toBeNull(), settling);
      await waitFor(() => expect(document.activeElement).not.toBe(document.body), settling).catch(() => undefined);
      if (document.activeElement !== control) wrong.push(`${nameOf(control)}: ${document.activeElement ? nameOf(document.activeElement) || document.activeElement.tagName : 'nothing'}`);
    }
    // Every entry and heading with actions has its menu.
    expect(opened).toEqual(expect.arrayContaining(['Drafts', 'Drafts actions', 'Years', 'Boards menu', 'Open threads', 'Filters menu']));
    expect(wrong).toEqual([]);
  }, 60000);
});
