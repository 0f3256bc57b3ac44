import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { defaultBoardSession } from '../native/uiSession';
import type { Card } from '../native/types';
import { TabStrip, type TabStripProps } from './TabStrip';

afterEach(cleanup);

// The strip of a board with two card tabs open (or the continuous document's), the board's own tab
// active; what it asked is recorded.
function drawStrip(continuous = false) {
  const asked: string[] = [];
  const record = (name: string) => (value?: unknown) => void asked.push(value === undefined ? name : `${name} ${String(value)}`);
  const props = {
    workspaceName: 'Story',
    filterView: false,
    boardSession: { ...defaultBoardSession(), openCardIds: ['a', 'b'], activeTab: 'board', continuousDocumentOpen: continuous },
    cards: [{ id: 'a', title: 'Harbour' } as Card, { id: 'b', title: 'Lamps' } as Card],
    toolbarLabel: 'Story board toolbar',
    isMainWindowStrip: true,
    showDisplayMode: true,
    onActivateTab: record('activate'),
    onCloseTab: record('close'),
    onCloseContinuous: record('close continuous'),
    onCloseOtherTabs: record('close others'),
    onCloseAllEditorTabs: record('close all'),
    onPopOutWorkspace: record('pop out'),
    onOpenInPopup: record('pop-up'),
    onCopyCardPath: record('copy path'),
    onBoardDisplayModeChange: record('mode'),
    onCloseAllCardWindows: record('close card windows'),
    onTearContinuous: record('tear continuous'),
  } satisfies TabStripProps;
  render(<TabStrip {...props} />);
  return asked;
}

const tab = (name: string) => screen.getByRole('tab', { name: new RegExp(`^${name}`) });
const focusedTab = () => document.activeElement?.closest('[role="tab"]')?.textContent;

describe('the tab strip with the keyboard', () => {
  it('moves the focus along its tabs with the arrows, Home and End, without activating them', () => {
    const asked = drawStrip();
    tab('Story').focus();
    const walk = ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowLeft', 'End', 'Home'].map((key) => {
      fireEvent.keyDown(document.activeElement!, { key });
      return `${key} → ${focusedTab()}`;
    });
    expect(walk).toEqual(['ArrowRight → Harbour', 'ArrowRight → Lamps', 'ArrowRight → Story', 'ArrowLeft → Lamps', 'End → Lamps', 'Home → Story']);
    expect(asked).toEqual([]);
  });

  it.each(['Enter', ' '])('activates the focused tab with %j', (key) => {
    const asked = drawStrip();
    tab('Story').focus();
    fireEvent.keyDown(document.activeElement!, { key: 'ArrowRight' });
    expect(fireEvent.keyDown(document.activeElement!, { key })).toBe(false);
    expect(asked).toEqual(['activate a']);
  });

  it("leaves the keys of a tab's close button to the button", () => {
    const asked = drawStrip();
    const close = screen.getByRole('button', { name: 'Close Lamps' });
    close.focus();
    fireEvent.keyDown(close, { key: 'Enter' });
    fireEvent.keyDown(close, { key: 'ArrowLeft' });
    expect(asked).toEqual([]);
    expect(document.activeElement).toBe(close);
  });
});

describe('a tab into a window of its own', () => {
  it('the continuous document’s tab opens in a window of its own from its menu, as torn off', async () => {
    const asked = drawStrip(true);
    const continuous = tab('Continuous document');
    act(() => continuous.focus());
    fireEvent.keyDown(continuous, { key: 'F10', shiftKey: true });
    fireEvent.contextMenu(continuous);
    const menu = await screen.findByRole('menu');
    const row = within(menu).getByRole('menuitem', { name: 'Open Document in New Window' });
    act(() => row.focus());
    fireEvent.keyDown(row, { key: 'Enter' });
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull());
    expect(asked).toEqual(['tear continuous']);
  });
});
