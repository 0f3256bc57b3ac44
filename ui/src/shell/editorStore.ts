// The focused card editor of a window: its session, which the menus, the palette and the
// shortcuts act on at the moment they run, and its save. One store per window; the editor
// registers itself through the window's host. The refs the window's hooks hand around are views
// of the same store.
import type { EditorSession } from '../editor/CardEditor';
import { type Store, createStore, storeRef } from '../kit/store';
import type { ShellEditorSession } from './menuTypes';

/** What the focused editor can do at its caret, as the window last asked it. */
export interface EditorCapabilities {
  canSplitCard: boolean;
  canAddComment: boolean;
  canCreateFromSelection: boolean;
}

export const NO_CAPABILITIES: EditorCapabilities = { canSplitCard: false, canAddComment: false, canCreateFromSelection: false };

export interface EditorFocus {
  /** The focused editor's session; null while no card editor is registered. */
  session: EditorSession | null;
  /** Saves the focused editor's card; null while none is registered. */
  save: (() => Promise<void>) | null;
  /** Writes the focused editor's draft out before the project's history steps; null while none is registered. */
  flushDraft: (() => Promise<void>) | null;
  /** What the focused editor can do now; nothing while none is registered. */
  capabilities: EditorCapabilities;
  /** Whether the focused editor's format commands apply (not in its Markdown source), as it last registered. */
  formatEnabled: boolean;
  /** Whether the focused editor's card is formatted as a screenplay, as it last registered. */
  screenplay: boolean;
}

export type EditorStore = Store<EditorFocus>;

export const createEditorStore = (): EditorStore => createStore<EditorFocus>({ session: null, save: null, flushDraft: null, capabilities: NO_CAPABILITIES, formatEnabled: false, screenplay: false });

/** Takes the focused editor's session (null when it goes) with what the menus read of it: an editor registers itself on every drawing. */
export function registerEditorSession(store: EditorStore, session: EditorSession | null): void {
  const formatEnabled = session?.canFormat() ?? false;
  const screenplay = session?.screenplay() === true;
  store.update((held) =>
    held.session === session && held.formatEnabled === formatEnabled && held.screenplay === screenplay ? held : { ...held, session, formatEnabled, screenplay },
  );
}

/** The focused editor as the shell's actions reach it. */
export const focusedEditor = (store: Pick<EditorStore, 'get'>): ShellEditorSession | null => store.get().session as ShellEditorSession | null;

/** One member of the store as a ref: reading it reads the store, assigning it writes the store. */
export const editorRef = <K extends keyof EditorFocus>(store: EditorStore, key: K) => storeRef(store, key);
