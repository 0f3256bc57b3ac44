// The window's grammar highlighting state of its project: read when a project opens and again
// whenever the window receives a new state of the project; the default without one. Every
// window is its own page, so one store serves the page.
import { type ReactNode, useEffect } from 'react';
import { createStore, sameJson, useStore } from '../kit/store';
import type { Backend } from '../native/backend';
import { changeStoredState } from '../native/storedState';
import type { Project } from '../native/types';
import { completeGrammarState, defaultGrammarState, type GrammarHighlightingState } from './categories';

// An equal state keeps its identity, so that editors do not start over for nothing.
const store = createStore<GrammarHighlightingState>(defaultGrammarState(), { equal: sameJson });
let backend: Backend | null = null;
let root: string | null = null;
let loads = 0;
const adopt = store.set;

const ask = <T,>(call: () => Promise<T>): Promise<T> => Promise.resolve().then(call);

// The state as the native side keeps it: the categories' switches.
const switchesOf = (state: GrammarHighlightingState) => ({
  enabled: state.enabled,
  categories: Object.fromEntries(Object.entries(state.categories).filter((entry): entry is [string, boolean] => typeof entry[1] === 'boolean')),
});

async function load() {
  const target = backend;
  const mine = ++loads;
  if (!target || !root) {
    adopt(defaultGrammarState());
    return;
  }
  try {
    const answer = await ask(() => target.getGrammarHighlightingState());
    if (mine === loads) adopt(completeGrammarState(answer));
  } catch {
    if (mine === loads) adopt(defaultGrammarState());
  }
}

/**
 * Shows what `change` makes of the state at once and stores it over the stored state; the answer
 * replaces it (a failure leaves it shown).
 */
export async function changeGrammarState(change: (current: GrammarHighlightingState) => GrammarHighlightingState): Promise<void> {
  loads++;
  const held = store.get();
  adopt(change(held));
  const target = backend;
  const project = root;
  if (!target || !project) return;
  const changed = await changeStoredState(held, change, {
    store: async (next, expected) => completeGrammarState(await ask(() => target.setGrammarHighlightingState(next, switchesOf(expected)))),
    read: async () => completeGrammarState(await ask(() => target.getGrammarHighlightingState())),
    current: () => backend === target && root === project,
  });
  if (changed?.stored) adopt(changed.state);
}

export const toggleGrammarHighlighting = () => changeGrammarState((current) => ({ ...current, enabled: !current.enabled }));

/** The page's grammar state as it is now. */
export const grammarState = store.get;

/** Adds a listener to the page's grammar state; the returned function takes it away. */
export const subscribeGrammarState = store.subscribe;

export function useGrammarState(): GrammarHighlightingState {
  return useStore(store);
}

/** Binds the window's grammar state to its backend and project. */
export function GrammarStateProvider({
  backend: windowBackend,
  project,
  projectRoot,
  children,
}: {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  children?: ReactNode;
}) {
  useEffect(() => {
    backend = windowBackend;
    root = projectRoot;
    void load();
  }, [windowBackend, projectRoot, project]);
  return <>{children}</>;
}

/** Forgets the store (tests). */
export function resetGrammarStateForTests() {
  store.reset(defaultGrammarState());
  backend = null;
  root = null;
}
