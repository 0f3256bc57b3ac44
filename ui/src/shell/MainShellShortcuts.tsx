// The main window shell's shortcuts: each shortcut the action table handles is registered
// here, and its press goes to the table's key dispatcher with what the window holds at the
// press. A row declines (answers false) when its condition does not hold, so that the press
// goes on to the page as usual.
import type { KeyContext } from './menuTypes';
import { PRESSED_SHORTCUTS, pressKey } from './actions';
import { useShortcut } from '../kit/ShortcutBindings';
import type { ShortcutId } from '../kit/shortcuts';

export function MainShellShortcuts(p: KeyContext) {
  return (
    <>
      {PRESSED_SHORTCUTS.map((id) => (
        <Handler key={id} id={id} handler={() => pressKey(id, p)} />
      ))}
    </>
  );
}

function Handler({ id, handler }: { id: ShortcutId; handler: () => boolean | void }) {
  useShortcut(id, handler);
  return null;
}
