import { expect, it } from 'vitest';
import type { Backend } from '../native/backend';
import type { WorkspaceState } from '../native/types';
import { type UiSession, defaultBoardSession, emptyUiSession } from '../native/uiSession';
import { createWorkspaceStore } from '../workspace/workspaceStore';
import { createEditorStore } from './editorStore';
import { changeAiPanel, moveInSequence, toggleListView, updateBoardSession } from './windowSessions';
import { createWindowStore } from './windowStore';

const opened = (root: string) =>
  ({ kind: 'project-open', root, project: { id: 'p', name: 'Novel', cards: [], boards: [{ id: 'b1', name: 'Plot', kind: 'kanban', columns: [] }] }, history: { canUndo: false, canRedo: false } }) as unknown as WorkspaceState;

// A native side recording the changes of its stored session the window sends.
function storedSession() {
  const written: Partial<UiSession>[] = [];
  const native = {
    updateUiSession: async (changes: Partial<UiSession>) => {
      written.push(changes);
      return emptyUiSession();
    },
  } as unknown as Backend;
  return { native, written };
}

it("changes a board's session in the store at once and stores only the members the window holds", async () => {
  const host = storedSession();
  const workspace = createWorkspaceStore();
  workspace.set(opened('/w/Novel'));
  const window = createWindowStore('project', { selection: { kind: 'board', id: 'b1' }, recentCards: ['c1'] });
  const c = { workspace, window, native: host.native };

  toggleListView(c);
  expect(window.get().sessions.b1.boardDisplayMode).toBe('list');
  // What the card windows keep there (their places, the AI panel) is not the project window's to write.
  expect(host.written).toEqual([
    { sessions: { b1: { ...defaultBoardSession(), boardDisplayMode: 'list' } }, lastSelection: { kind: 'board', id: 'b1' }, recentOpenedCardIds: ['c1'] },
  ]);

  // A selection without tabs has no session to change.
  window.set({ ...window.get(), selection: { kind: 'home' } });
  updateBoardSession(c, window.get().selection, (s) => ({ ...s, boardZoom: 2 }));
  expect(host.written).toHaveLength(1);
});

it('writes nothing while no project is open', () => {
  const host = storedSession();
  const workspace = createWorkspaceStore();
  const window = createWindowStore('project', { selection: { kind: 'board', id: 'b1' } });
  toggleListView({ workspace, window, native: host.native });
  expect(window.get().sessions.b1.boardDisplayMode).toBe('list');
  expect(host.written).toEqual([]);
});

it.each([
  ['a card tab', { openCardIds: ['c1', 'c2'], activeTab: 'c1' }, { openCardIds: ['c3', 'c2'], activeTab: 'c3' }],
  ['the continuous document', { continuousDocumentOpen: true, activeTab: 'c2', continuousAnchorCardId: 'c1' }, { continuousAnchorCardId: 'c3', activeTab: 'continuous' }],
  ["the board's tab", { activeTab: 'board' }, {}],
])('moves %s along its sequence once the editor saved, one move at a time', async (_, before, after) => {
  const host = storedSession();
  const workspace = createWorkspaceStore();
  workspace.set(opened('/w/Novel'));
  const session = { ...defaultBoardSession(), ...before };
  const window = createWindowStore('project', { selection: { kind: 'board', id: 'b1' }, sessions: { b1: session } });
  let saved: () => void = () => {};
  const editor = createEditorStore();
  editor.set({ ...editor.get(), save: () => new Promise<void>((done) => (saved = done)) });
  const c = { workspace, window, native: host.native, editor };

  const moved = moveInSequence(c, 'c3');
  expect(moveInSequence(c, 'c2')).toBeUndefined();
  expect(window.get().sessions.b1).toBe(session);
  saved();
  await moved;
  expect(window.get().sessions.b1).toEqual({ ...session, ...after });
});

it('leaves the session as it was and shows why when the save fails', async () => {
  const workspace = createWorkspaceStore();
  workspace.set(opened('/w/Novel'));
  const session = { ...defaultBoardSession(), openCardIds: ['c1'], activeTab: 'c1' };
  const window = createWindowStore('project', { selection: { kind: 'board', id: 'b1' }, sessions: { b1: session } });
  const editor = createEditorStore();
  editor.set({ ...editor.get(), save: () => Promise.reject(new Error('The disk is full')) });
  await moveInSequence({ workspace, window, native: storedSession().native, editor }, 'c3');
  expect(window.get().sessions.b1).toBe(session);
  expect(window.get().error).toBe('The disk is full');
});

it.each([
  ['with a project open', '/w/Novel', [{ aiPanel: { width: 420, providerId: 'p2' } }]],
  ['without a project', null, []],
])("changes the AI panel's width and provider in the window's store, and stores only that member %s", (_, root, stored) => {
  const host = storedSession();
  const workspace = createWorkspaceStore();
  if (root) workspace.set(opened(root));
  const window = createWindowStore('project', { aiPanel: { width: 360, providerId: 'p2' }, recentCards: ['c1'] });
  changeAiPanel({ workspace, window, native: host.native }, { width: 420 });
  expect(window.get().aiPanel).toEqual({ width: 420, providerId: 'p2' });
  expect(host.written).toEqual(stored);
});
