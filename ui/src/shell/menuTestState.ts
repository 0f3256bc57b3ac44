// The window state the menu tests start from: nothing open, every setting at its default.
import { defaultShortcutBindings, formatShortcut, type ShortcutId } from '../kit/shortcuts';
import type { MenuState } from './menuTypes';

export const accelerators = (mac: boolean) => {
  const bindings = defaultShortcutBindings(mac);
  return (id: ShortcutId) => formatShortcut(bindings[id], mac);
};

export const menuStateFor = (over: Partial<MenuState> = {}): MenuState => ({
  projectOpen: false,
  boardOpen: false,
  kanbanBoardOpen: false,
  cardOpen: false,
  editorActive: false,
  formatEnabled: false,
  screenplayEffective: false,
  screenplayMode: false,
  distractionFree: false,
  canUndo: false,
  canRedo: false,
  showEditorToolbar: true,
  listView: false,
  continuousDocumentOpen: false,
  aiOpen: false,
  aiPanelAvailable: false,
  referencesOpen: false,
  referencesAllowed: true,
  checkSpellingWhileTyping: true,
  checkMechanicsWhileTyping: true,
  grammarHighlightingEnabled: false,
  canSplitCard: false,
  canCreateFromSelection: false,
  canAddComment: false,
  omitFile: false,
  disableBoardChromeView: false,
  recents: [],
  createNoteBoards: [],
  createTaskBoards: [],
  cardNavigation: null,
  projectWindows: [{ label: 'main', title: 'Norvi' }],
  editorSession: null,
  accelerator: accelerators(false),
  ...over,
});

/** An object whose every member records its name (and arguments) when called, but for the given answers. */
export const recording = (calls: string[], prefix: string, answers: Record<string, unknown> = {}) =>
  new Proxy({} as Record<string, unknown>, {
    get: (_, name: string) => (name in answers ? answers[name] : (...args: unknown[]) => void calls.push([`${prefix}${name}`, ...args].join(' '))),
    has: () => true,
  });
