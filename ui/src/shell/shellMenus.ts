// The main window's action context: its stores, what the menus show that no store holds, and the
// commands its hooks still carry out. The menus, the palette and the shortcuts run against it.
import type { WindowStore } from './windowStore';
import type { Backend } from '../native/backend';
import type { ShortcutId } from '../kit/shortcuts';
import type { MenuActions, MenuState } from './menuModel';
import type { ActionContext } from './actionContext';
import { workspaceStore } from '../workspace/workspaceStore';
import type { useShellDialogs } from './ShellDialogs';
import type { useShellEditor } from './shellEditor';

export interface ShellMenuContext {
  backend: Backend;
  windowStore: WindowStore;
  accelerator: (id: ShortcutId) => string;
  editor: ReturnType<typeof useShellEditor>;
  shellDialogs: ReturnType<typeof useShellDialogs>;
}

/** What the window's menus, palette and shortcuts are drawn from and run against. */
export function shellMenus(c: ShellMenuContext): ActionContext {
  const { backend } = c;
  const { windowStore, accelerator } = c;
  const { shellDialogs } = c;
  const menuState: MenuState = { accelerator };
  const menuActions: MenuActions = {
    onNewCard: () => void shellDialogs.newCard('switch'),
  };

  return { workspace: workspaceStore, window: windowStore, editor: c.editor.editorStore, native: backend, state: menuState, actions: menuActions };
}
