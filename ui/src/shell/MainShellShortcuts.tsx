// The main window shell's shortcuts: each shortcut the action table handles is registered
// here, and its press goes to the table's key dispatcher with what the window holds at the
// press. A row declines (answers false) when its condition does not hold, so that the press
// goes on to the page as usual. The window's first Tab stop, the link past its chrome to the
// board, sits here too while a board is shown.
import { type ActionContext, kanbanBoardOpen, listView } from './actionContext';
import { PRESSED_SHORTCUTS, pressKey } from './actions';
import { useShortcut } from '../kit/ShortcutBindings';
import { SkipLink } from '../kit/SkipLink';
import type { ShortcutId } from '../kit/shortcuts';
import { useWindowValue } from './windowStore';

export function MainShellShortcuts(p: { ctx: ActionContext }) {
  const boardShown = useWindowValue(p.ctx.window, () => kanbanBoardOpen(p.ctx) && !listView(p.ctx));
  return (
    <>
      {boardShown && <SkipLink label="Skip to board" />}
      {PRESSED_SHORTCUTS.map((id) => (
        <Handler key={id} id={id} handler={() => pressKey(id, p.ctx)} />
      ))}
    </>
  );
}

function Handler({ id, handler }: { id: ShortcutId; handler: () => boolean | void }) {
  useShortcut(id, handler);
  return null;
}
