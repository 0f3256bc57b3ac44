import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { useCallback, useRef } from 'react';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { useFocusRestingPlace } from '../kit/focusReturn';
import { MenuBar } from './MenuBar';
import type { AppMenu } from './menuTypes';

const item = (label: string, disabled = false) => ({ type: 'item' as const, id: label, label, disabled });
const menus: AppMenu[] = [
  {
    id: 'file',
    label: 'File',
    items: [item('New'), item('Greyed', true), { type: 'submenu', id: 'recent', label: 'Recent', items: [item('Saga'), item('Notes')] }, item('Close')],
  },
  { id: 'edit', label: 'Edit', items: [item('Undo'), item('Redo')] },
  { id: 'help', label: 'Help', items: [item('About')] },
];

const focused = () => (document.activeElement as HTMLElement | null)?.getAttribute('aria-label') ?? document.activeElement?.textContent ?? null;
const press = (key: string) => fireEvent.keyDown(document.activeElement ?? document.body, { key });
const openMenu = () => screen.queryByRole('menu')?.getAttribute('aria-label') ?? null;

describe('the menu bar with the keyboard', () => {
  it('goes along the bar, into and through a menu, into a submenu and back, and out to its trigger', async () => {
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <MenuBar menus={menus} />
      </ShortcutBindingsProvider>,
    );
    const file = screen.getByRole('menuitem', { name: 'File' });
    file.focus();
    press('ArrowRight');
    expect(focused()).toBe('Edit');
    press('ArrowLeft');
    press('ArrowLeft');
    expect(focused()).toBe('Help'); // round the bar

    press('ArrowDown');
    await vi.waitFor(() => expect(focused()).toBe('About'));
    press('ArrowRight');
    expect(openMenu()).toBe('File');
    await vi.waitFor(() => expect(focused()).toBe('New'));
    press('End');
    expect(focused()).toBe('Close');
    press('Home');
    expect(focused()).toBe('New');
    press('ArrowDown');
    expect(focused()).toBe('Recent'); // the greyed item is passed over

    press('ArrowRight');
    await vi.waitFor(() => expect(focused()).toBe('Saga'));
    press('ArrowDown');
    expect(focused()).toBe('Notes');
    press('ArrowLeft');
    expect(focused()).toBe('Recent');
    expect(screen.getAllByRole('menu')).toHaveLength(1);

    press('Escape');
    expect(openMenu()).toBeNull();
    expect(focused()).toBe('File');

    // Tab in an open menu closes it and leaves the focus on its trigger.
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    await vi.waitFor(() => expect(focused()).toBe('Undo'));
    press('Tab');
    expect(openMenu()).toBeNull();
    expect(focused()).toBe('Edit');
  });

  it("gives the focus to the view's resting place after an item whose action placed it nowhere", async () => {
    function View() {
      const own = useRef<HTMLButtonElement>(null);
      useFocusRestingPlace(useCallback(() => own.current, []));
      return <button ref={own}>Resting</button>;
    }
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <MenuBar menus={menus} />
        <View />
      </ShortcutBindingsProvider>,
    );
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    await vi.waitFor(() => expect(focused()).toBe('Undo'));
    fireEvent.click(screen.getByRole('menuitem', { name: 'Undo' }));
    expect(openMenu()).toBeNull();
    await vi.waitFor(() => expect(focused()).toBe('Resting'));
  });
});
