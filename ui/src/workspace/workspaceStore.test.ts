import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { resetBridgeForTests } from '../native/bridge';
import type { WorkspaceState } from '../native/types';
import { installFakeHost } from '../test/fakeHost';
import { createWorkspaceStore } from './workspaceStore';

const opened = (title: string, canUndo = true): WorkspaceState =>
  ({
    kind: 'project-open',
    root: '/p',
    project: { id: 'p', name: 'Novel', boards: [], cards: [{ id: 'a', title, body: '' }, { id: 'b', title: 'Bee', body: '' }], fields: [] },
    history: { canUndo, canRedo: !canUndo },
  }) as unknown as WorkspaceState;

const cardsOf = (state: WorkspaceState | null) => (state as { project: { cards: object[] } }).project.cards;

/** A store with a counting listener and a backend answering from the given table. */
function storeWith(answers: Partial<Record<'workspaceState' | 'undoProject' | 'redoProject', () => Promise<WorkspaceState>>> = {}) {
  const store = createWorkspaceStore();
  const heard = vi.fn();
  store.subscribe(heard);
  return { store, heard, backend: answers as unknown as Backend };
}

afterEach(() => {
  delete window.__norviHost;
  resetBridgeForTests();
});

describe('the workspace store', () => {
  it.each([
    ['a first state', [opened('Ay')], 1],
    ['the same content twice', [opened('Ay'), opened('Ay')], 1],
    ['a changed card', [opened('Ay'), opened('Ay!')], 2],
    ['a changed history only', [opened('Ay', true), opened('Ay', false)], 2],
    ['no project after a project', [opened('Ay'), { kind: 'no-project-open' } as WorkspaceState], 2],
  ])('tells its listeners once per change: %s', (_, states, expected) => {
    const { store, heard } = storeWith();
    states.forEach(store.set);
    expect(heard).toHaveBeenCalledTimes(expected);
    expect(store.current()).toEqual(states[states.length - 1]);
  });

  it("keeps an unchanged card's object when another card changes", () => {
    const { store } = storeWith();
    store.set(opened('Ay'));
    const [a, b] = cardsOf(store.current());
    store.set(opened('Ay!'));
    const [a2, b2] = cardsOf(store.current());
    expect(b2).toBe(b);
    expect(a2).not.toBe(a);
  });

  it('stops telling a listener that unsubscribed', () => {
    const { store, heard } = storeWith();
    const other = vi.fn();
    const stop = store.subscribe(other);
    store.set(opened('Ay'));
    stop();
    store.set(opened('Ay!'));
    expect(heard).toHaveBeenCalledTimes(2);
    expect(other).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['a refresh takes the answer', 'refresh', { workspaceState: () => Promise.resolve(opened('Read again')) }, 'Read again', 2],
    ['a failed refresh keeps the state', 'refresh', { workspaceState: () => Promise.reject('gone') }, 'Ay', 1],
    ['undo takes its answer', 'undo', { undoProject: () => Promise.resolve(opened('Undone', false)) }, 'Undone', 2],
    ['redo takes its answer', 'redo', { redoProject: () => Promise.resolve(opened('Redone', true)) }, 'Redone', 2],
  ] as const)('%s', async (_, action, answers, title, told) => {
    const { store, heard, backend } = storeWith(answers);
    store.set(opened('Ay'));
    if (action === 'refresh') await store.refresh(backend);
    else await store.stepHistory(backend, action === 'redo');
    expect((cardsOf(store.current())[0] as { title: string }).title).toBe(title);
    expect(heard).toHaveBeenCalledTimes(told);
  });

  it('a failed undo leaves the state and rejects for its caller', async () => {
    const { store, heard, backend } = storeWith({ undoProject: () => Promise.reject('Nothing to undo') });
    store.set(opened('Ay'));
    await expect(store.stepHistory(backend, false)).rejects.toBe('Nothing to undo');
    expect(heard).toHaveBeenCalledTimes(1);
  });

  it('reads the state again on "workspace-refresh" until stopped, ignoring an answer that comes after', async () => {
    const host = installFakeHost({});
    let answer!: (state: WorkspaceState) => void;
    const reads = vi.fn(() => new Promise<WorkspaceState>((resolve) => (answer = resolve)));
    const { store, heard } = storeWith();
    const stop = store.followRefreshes({ workspaceState: reads } as unknown as Backend);
    await vi.waitFor(() => expect(host.connections()).toBe(1));
    host.send('workspace-refresh', '{}');
    expect(reads).toHaveBeenCalledTimes(1);
    answer(opened('From another window'));
    await vi.waitFor(() => expect(heard).toHaveBeenCalledTimes(1));
    host.send('workspace-refresh', '{}');
    stop();
    answer(opened('Too late'));
    await Promise.resolve();
    expect((cardsOf(store.current())[0] as { title: string }).title).toBe('From another window');
    host.send('workspace-refresh', '{}');
    expect(reads).toHaveBeenCalledTimes(2);
  });
});
