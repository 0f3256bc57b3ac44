// The window's spelling service: the project's spelling state, the application's spelling
// settings, the issues ignored for this session, and the checks of a field's text against the
// window's dictionary. Every window is its own page, so one store serves the page; the
// provider binds it to the window's backend, project and preferences, and components reach it
// with `useSpelling`.
import { changeStoredState } from '../native/storedState';
import { type ReactNode, useEffect } from 'react';
import { createStore, useStore } from '../kit/store';
import type { Backend } from '../native/backend';
import { subscribeAppPreferencesChanged, type AppPreferences } from '../native/preferences';
import type { Project } from '../native/types';
import {
  checkText,
  completeAppSettings,
  completeProjectState,
  fieldSwitches,
  type FieldCheckSettings,
  type Issue,
  ignoredInProject,
  knownWords,
  type SessionIgnore,
  type SpellingAppSettings,
  type SpellingProjectState,
  spellingCandidates,
  wordForm,
} from './checks';
import { type Dictionary, preloadDictionary, windowDictionary } from './dictionary';

export interface SpellingStoreState {
  projectState: SpellingProjectState;
  appSettings: SpellingAppSettings;
  ignoredOccurrences: SessionIgnore[];
  /** The titles and aliases of the project's tracked cards. */
  mentionTerms: string[];
  /** Raised whenever something that changes the checks' outcome changed. */
  version: number;
}

const defaultState = (): SpellingStoreState => ({
  projectState: completeProjectState(null),
  appSettings: completeAppSettings(null),
  ignoredOccurrences: [],
  mentionTerms: [],
  version: 0,
});

const store = createStore(defaultState());
let backend: Backend | null = null;
let projectRoot: string | null = null;
let onPreferencesStored: ((preferences: AppPreferences) => void) | null = null;

const update = (change: Partial<SpellingStoreState>) => store.update((state) => ({ ...state, ...change, version: state.version + 1 }));

/** A backend call whose failure, even a synchronous one, arrives as a rejection. */
const ask = <T,>(call: () => Promise<T>): Promise<T> => Promise.resolve().then(call);

/** The titles and aliases of the cards placed on a notes or tasks board. */
export function trackedTerms(project: Project | null): string[] {
  if (!project) return [];
  const tracked = new Set<string>();
  for (const board of project.boards) {
    if (board.role !== 'notes' && board.role !== 'tasks') continue;
    for (const column of board.columns ?? []) for (const placement of column.placements ?? []) tracked.add(placement.card);
    const items = Array.isArray(board.timeline) ? board.timeline : (board.timeline?.items ?? []);
    for (const item of items) if (typeof item.cardId === 'string') tracked.add(item.cardId);
  }
  const terms: string[] = [];
  if (tracked.size === 0) return terms;
  for (const card of project.cards) {
    if (!tracked.has(card.id)) continue;
    terms.push(card.title);
    const aliases = card.fields?.aliases;
    if (Array.isArray(aliases)) terms.push(...aliases.filter((alias): alias is string => typeof alias === 'string'));
  }
  return terms.map((term) => term.trim()).filter(Boolean);
}

function adoptPreferences(next: AppPreferences | null) {
  update({ appSettings: completeAppSettings(next?.spelling) });
}

/** Loads the project's spelling state again (the defaults, and no session ignores, without a project). */
export async function refreshSpelling(): Promise<void> {
  const root = projectRoot;
  if (!root || !backend) {
    update({ projectState: completeProjectState(null), ignoredOccurrences: [] });
    return;
  }
  const from = backend;
  try {
    const answer = await ask(() => from.getSpellingState());
    if (projectRoot === root) update({ projectState: completeProjectState(answer) });
  } catch {
    // Missing lists count as empty.
  }
}

/** Stores what `change` makes of the project's lists; a failure leaves the lists as they were. */
async function changeProjectState(change: (current: SpellingProjectState) => SpellingProjectState) {
  const target = backend;
  if (!target) return;
  const changed = await changeStoredState(store.get().projectState, (current) => completeProjectState(change(current)), {
    store: async (next, expected) => completeProjectState((await ask(() => target.setSpellingState(next, expected))) ?? next),
    read: async () => completeProjectState(await ask(() => target.getSpellingState())),
    current: () => backend === target,
  });
  if (changed) update({ projectState: changed.state });
}

async function storeAppSettings(next: SpellingAppSettings) {
  const target = backend;
  if (!target) return;
  try {
    const stored: AppPreferences = await ask(() => target.updateAppPreferences({ spelling: next }));
    adoptPreferences(stored);
    onPreferencesStored?.(stored);
  } catch {
    // The previous settings stay in place.
  }
}

export interface CheckRequest {
  fieldKey: string;
  text: string;
  offset?: number;
  spelling: boolean;
  mechanics: boolean;
  suggestions: boolean;
}

/** The issues of a text under the given switches, with the window's dictionary and lists. */
export async function checkWith(request: CheckRequest, dictionary: Dictionary | null = null): Promise<Issue[]> {
  const { projectState, appSettings, mentionTerms, ignoredOccurrences } = store.get();
  const known = knownWords(appSettings.learnedWords, projectState.learnedWords, mentionTerms);
  const options = {
    fieldKey: request.fieldKey,
    spelling: request.spelling,
    mechanics: request.mechanics,
    suggestions: request.suggestions,
    offset: request.offset,
    known,
    project: projectState,
    sessionIgnores: ignoredOccurrences,
    checker: null as { correct: (word: string) => boolean; suggest: (word: string) => string[] } | null,
  };
  if (request.spelling && request.text) {
    const words = spellingCandidates(request.text, options).map((candidate) => candidate.straight);
    const lists = dictionary ?? (await windowDictionary().catch(() => null));
    if (lists && words.length > 0) {
      const unknown = await lists.lookup(words, known, request.suggestions);
      options.checker = { correct: (word) => !(word in unknown), suggest: (word) => unknown[word] ?? [] };
    } else if (lists) options.checker = { correct: () => true, suggest: () => [] };
  }
  return checkText(request.text, options);
}

export interface SpellingService extends SpellingStoreState {
  checkSpellingWhileTyping: boolean;
  checkMechanicsWhileTyping: boolean;
  refresh: () => Promise<void>;
  /** The issues shown while typing: the field's switches and the while-typing switches together. */
  checkField: (fieldKey: string, text: string, offset?: number) => Promise<Issue[]>;
  /** The issues the dialog lists: the field's own switches, with suggestions. */
  checkFieldForDialog: (fieldKey: string, text: string) => Promise<Issue[]>;
  suggestionsFor: (word: string) => Promise<string[]>;
  fieldEnabled: (fieldKey: string) => FieldCheckSettings;
  learnWord: (word: string) => Promise<void>;
  ignoreIssues: (issues: readonly Issue[]) => Promise<void>;
  ignoreOccurrence: (fieldKey: string, issues: readonly Issue[]) => void;
  unignoreWord: (word: string) => Promise<void>;
  unignoreIssue: (issue: { kind: string; word: string; message: string }) => Promise<void>;
  unignoreOccurrence: (entry: SessionIgnore) => void;
  /** Stores what `change` makes of the project's lists as they are stored. */
  changeProjectState: (change: (current: SpellingProjectState) => SpellingProjectState) => Promise<void>;
  setAppSettings: (next: SpellingAppSettings) => Promise<void>;
}

const sameOccurrence = (a: SessionIgnore, b: SessionIgnore) =>
  a.fieldKey === b.fieldKey && a.start === b.start && a.length === b.length && a.kind === b.kind && a.word === b.word && a.message === b.message;

export const spellingService: Omit<SpellingService, keyof SpellingStoreState | 'checkSpellingWhileTyping' | 'checkMechanicsWhileTyping'> = {
  refresh: refreshSpelling,
  checkField: (fieldKey, text, offset = 0) => {
    const switches = fieldSwitches(fieldKey, store.get().projectState, store.get().appSettings);
    const spelling = switches.spelling && store.get().appSettings.checkSpellingWhileTyping;
    const mechanics = switches.mechanics && store.get().appSettings.checkMechanicsWhileTyping;
    if (!spelling && !mechanics) return Promise.resolve([]);
    return checkWith({ fieldKey, text, offset, spelling, mechanics, suggestions: false });
  },
  checkFieldForDialog: (fieldKey, text) => {
    const switches = fieldSwitches(fieldKey, store.get().projectState, store.get().appSettings);
    if (!switches.spelling && !switches.mechanics) return Promise.resolve([]);
    return checkWith({ fieldKey, text, ...switches, suggestions: true });
  },
  suggestionsFor: async (word) => {
    const dictionary = await windowDictionary().catch(() => null);
    if (!dictionary) return [];
    const straight = word.replace(/[\u2018\u2019\u02BC]/g, "'");
    const unknown = await dictionary.lookup([straight], new Set(), true);
    return unknown[straight] ?? [];
  },
  fieldEnabled: (fieldKey) => fieldSwitches(fieldKey, store.get().projectState, store.get().appSettings),
  learnWord: async (word) => {
    const target = backend;
    if (!target || !projectRoot) return;
    try {
      update({ projectState: completeProjectState(await ask(() => target.learnSpellingWord(word))) });
    } catch {
      // The previous state stays in place.
    }
  },
  ignoreIssues: (issues) =>
    changeProjectState((current) => {
      const added = [...current.ignoredIssues];
      for (const issue of issues) {
        const entry = { word: issue.word, kind: issue.kind, message: issue.message };
        if (!ignoredInProject(entry, { ...current, ignoredWords: [], ignoredIssues: added })) added.push(entry);
      }
      return { ...current, ignoredIssues: added };
    }),
  ignoreOccurrence: (fieldKey, issues) => {
    const list = [...store.get().ignoredOccurrences];
    for (const issue of issues) {
      const entry: SessionIgnore = { fieldKey, start: issue.start, length: issue.length, kind: issue.kind, word: issue.word, message: issue.message };
      if (!list.some((held) => sameOccurrence(held, entry))) list.push(entry);
    }
    update({ ignoredOccurrences: list });
  },
  unignoreWord: (word) =>
    changeProjectState((current) => ({ ...current, ignoredWords: current.ignoredWords.filter((entry) => wordForm(entry) !== wordForm(word)) })),
  unignoreIssue: (issue) =>
    changeProjectState((current) => ({
      ...current,
      ignoredIssues: current.ignoredIssues.filter(
        (entry) => !(entry.kind === issue.kind && entry.message === issue.message && wordForm(entry.word) === wordForm(issue.word)),
      ),
    })),
  unignoreOccurrence: (entry) => update({ ignoredOccurrences: store.get().ignoredOccurrences.filter((held) => !sameOccurrence(held, entry)) }),
  changeProjectState,
  setAppSettings: storeAppSettings,
};

/** The window's spelling service. */
export function useSpelling(): SpellingService {
  const current = useStore(store);
  return {
    ...current,
    checkSpellingWhileTyping: current.appSettings.checkSpellingWhileTyping,
    checkMechanicsWhileTyping: current.appSettings.checkMechanicsWhileTyping,
    ...spellingService,
  };
}

/** The store's current state (for callbacks outside rendering). */
export const spellingState = store.get;

/**
 * Binds the window's spelling store: the backend, the project (its spelling state is read again
 * when another project opens or the project closes), and the window's preferences when the
 * window keeps them (else the store reads them itself and follows changes from other windows).
 */
export function SpellingProvider({
  backend: windowBackend,
  project,
  projectRoot: root,
  preferences: windowPreferences,
  onPreferencesChange,
  children,
}: {
  backend: Backend;
  project: Project | null;
  projectRoot: string | null;
  preferences?: AppPreferences | null;
  onPreferencesChange?: (preferences: AppPreferences) => void;
  children?: ReactNode;
}) {
  const ownPreferences = windowPreferences === undefined;
  useEffect(() => {
    backend = windowBackend;
  }, [windowBackend]);
  // Only a window with a project checks text: the home page does without the dictionary.
  const hasProject = project !== null;
  useEffect(() => {
    if (hasProject) preloadDictionary();
  }, [hasProject]);
  useEffect(() => {
    onPreferencesStored = onPreferencesChange ?? null;
  }, [onPreferencesChange]);
  useEffect(() => {
    if (!ownPreferences) return;
    const load = () => ask(() => windowBackend.getAppPreferences()).then(adoptPreferences, () => {});
    void load();
    return subscribeAppPreferencesChanged(() => void load());
  }, [windowBackend, ownPreferences]);
  useEffect(() => {
    if (windowPreferences) adoptPreferences(windowPreferences);
  }, [windowPreferences]);
  useEffect(() => {
    projectRoot = root;
    void refreshSpelling();
  }, [root]);
  const terms = trackedTerms(project).join('\n');
  useEffect(() => {
    update({ mentionTerms: terms ? terms.split('\n') : [] });
  }, [terms]);
  return <>{children}</>;
}

/** Forgets the store (tests). */
export function resetSpellingForTests() {
  store.reset(defaultState());
  backend = null;
  projectRoot = null;
  onPreferencesStored = null;
}
