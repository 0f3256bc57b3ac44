// A window's stored session while it shows no project: a window that starts so is cleared without
// its views being told of any change (the welcome page is not drawn again for it as it first
// shows), and a window whose project went keeps none of its tabs or recent cards.
import { renderHook } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { type BoardSession, defaultBoardSession } from '../native/uiSession';
import { createWindowStore } from './windowStore';
import { useStoredSession } from './useStoredSession';

const noBackend = new Proxy({} as Backend, {
  get: (_, name) => () => Promise.reject(new Error(`no project is open: ${String(name)} was not expected`)),
});

const tabs: BoardSession = { ...defaultBoardSession(), openCardIds: ['c1'] };

const showNoProject = (windowStore: ReturnType<typeof createWindowStore>) =>
  renderHook(() => useStoredSession({ backend: noBackend, windowStore, project: null, projectRoot: null, mainStrip: true }));

describe('the stored session of a window without a project', () => {
  it('tells the views of a fresh window of no change', () => {
    const windowStore = createWindowStore();
    const told = vi.fn();
    windowStore.subscribe(told);
    showNoProject(windowStore);
    expect(told).not.toHaveBeenCalled();
  });

  it('leaves nothing of the project that went', () => {
    const windowStore = createWindowStore('project', { sessions: { 'board:s': tabs }, recentCards: ['c1', 'c2'] });
    showNoProject(windowStore);
    expect(windowStore.get().sessions).toEqual({});
    expect(windowStore.get().recentCards).toEqual([]);
  });
});
