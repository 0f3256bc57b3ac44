// The window the menu tests start from: nothing open, every setting at its default, fresh stores.
import type { Backend } from '../native/backend';
import { defaultShortcutBindings, formatShortcut, type ShortcutId } from '../kit/shortcuts';
import { createWorkspaceStore } from '../workspace/workspaceStore';
import type { ActionContext } from './actionContext';
import { createEditorStore } from './editorStore';
import type { MenuActions, MenuEditorSession, MenuState } from './menuTypes';
import { type WindowKind, type WindowState, createWindowStore } from './windowStore';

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
  accelerator: accelerators(false),
  ...over,
});

/** An object whose every member records its name (and arguments) when called, but for the given answers. */
export const recording = (calls: string[], prefix: string, answers: Record<string, unknown> = {}) =>
  new Proxy({} as Record<string, unknown>, {
    get: (_, name: string) => (name in answers ? answers[name] : (...args: unknown[]) => void calls.push([`${prefix}${name}`, ...args].join(' '))),
    has: () => true,
  });

export interface TestWindow {
  /** What the window shows beside its stores. */
  state?: Partial<MenuState>;
  /** The commands the window's hooks carry out. */
  actions?: MenuActions;
  /** The focused editor's session; none when absent. */
  editor?: MenuEditorSession | null;
  kind?: WindowKind;
  window?: Partial<WindowState>;
  native?: Backend;
}

/** A window's action context over fresh stores; the native layer answers every call with a promise that never settles unless given. */
export function contextFor(w: TestWindow = {}): ActionContext {
  const window = createWindowStore(w.kind ?? 'project');
  if (w.window) window.set({ ...window.get(), ...w.window });
  const editor = createEditorStore();
  if (w.editor) editor.set({ ...editor.get(), session: w.editor as never });
  return {
    workspace: createWorkspaceStore(),
    window,
    editor,
    native: w.native ?? (new Proxy({}, { get: () => () => new Promise(() => {}) }) as Backend),
    state: menuStateFor(w.state),
    actions: w.actions ?? {},
  };
}
