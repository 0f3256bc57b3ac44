import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { defaultShortcutBindings, formatShortcut, type ShortcutId } from '../kit/shortcuts';
import { ShortcutBindingsProvider } from '../kit/ShortcutBindings';
import { AppTitleBar } from './TitleBar';
import { contextFor, menuStateFor } from './menuTestState';

const bindings = defaultShortcutBindings(false);
const accelerator = (id: ShortcutId) => formatShortcut(bindings[id], false);

describe('the title bar', () => {
  it('builds a menu from the state of the moment it opens, without being drawn anew', () => {
    // The editor's own history: it changes while nothing draws the window.
    const history = { canUndo: true, canRedo: false };
    const state = Object.defineProperties(
      menuStateFor({ projectOpen: true, boardOpen: true, kanbanBoardOpen: true, cardOpen: true, editorActive: true, formatEnabled: true, omitFile: true, projectWindows: [], accelerator }),
      { canUndo: { get: () => history.canUndo }, canRedo: { get: () => history.canRedo } },
    );
    render(
      <ShortcutBindingsProvider backend={{ getShortcutOverrides: async () => ({}) }}>
        <AppTitleBar title="T" appInfo={null} backend={{} as never} context={{ ...contextFor(), state }} onSelectSearchResult={() => {}} />
      </ShortcutBindingsProvider>,
    );
    const redo = () => screen.getByRole('menuitem', { name: /^Redo/ }) as HTMLButtonElement;
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(redo().disabled).toBe(true);
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));

    history.canRedo = true;
    fireEvent.click(screen.getByRole('menuitem', { name: 'Edit' }));
    expect(redo().disabled).toBe(false);
  });
});
