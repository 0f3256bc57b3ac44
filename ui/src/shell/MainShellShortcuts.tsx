// The main window shell's handlers of the named shortcuts. Each declines (answers false)
// when its condition does not hold, so that the press goes on to the page as usual. The
// shortcuts of the action table run their rows; the rest act on the editor, the undo
// history and the tabs directly.
import type { EditorSession } from '../editor/CardEditor';
import type { MenuActions, MenuEditorSession, MenuState } from './menuModel';
import { SHORTCUT_ACTIONS, pressAction } from './actions';
import { useShortcut } from '../kit/ShortcutBindings';
import type { ShortcutId } from '../kit/shortcuts';

export type ShellEditorSession = EditorSession & MenuEditorSession;

export interface MainShellShortcutProps {
  projectOpen: boolean;
  boardShown: boolean;
  tabsShown: boolean;
  screenplayEffective: boolean;
  editor: () => ShellEditorSession | null;
  focusSearch: () => void;
  dismiss: () => boolean;
  menuState: MenuState;
  menuActions: MenuActions;
  undo: (redo: boolean) => void;
  newCardStaying: () => void;
  cycleTab: (step: 1 | -1) => void;
  closeEditorTab: () => void;
}

const typingInField = () => {
  const focused = document.activeElement;
  return focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement;
};

/** Every shortcut the main window handles, each with its handler. */
export function shellShortcutTable(p: MainShellShortcutProps): [ShortcutId, () => boolean | void][] {
  const withEditor = (act: (editor: ShellEditorSession) => boolean | void) => () => {
    const editor = p.editor();
    if (!editor) return false;
    return act(editor);
  };
  const formatting = (act: (editor: ShellEditorSession) => boolean | void) =>
    withEditor((editor) => (editor.canFormat() ? act(editor) : false));
  const runFormat = (id: string) => (editor: ShellEditorSession) => editor.runFormat(id);
  // A clipboard command goes to the editor only when it offers one, and never from a text field.
  const clipboard = (name: 'cut' | 'copy' | 'paste') =>
    withEditor((editor) => {
      const operation = editor[name];
      if (!operation || typingInField()) return false;
      operation();
    });

  return [
    ...SHORTCUT_ACTIONS.map(([shortcut, action]): [ShortcutId, () => boolean | void] => [shortcut, () => pressAction(action, p.menuState, p.menuActions)]),
    ['global.search.focus', p.focusSearch],
    ['global.escape.dismiss', p.dismiss],
    ['edit.undo', () => (p.projectOpen ? p.undo(false) : false)],
    ['edit.redo', () => (p.projectOpen ? p.undo(true) : false)],
    ['edit.cut', clipboard('cut')],
    ['edit.copy', clipboard('copy')],
    ['edit.paste', clipboard('paste')],
    ['edit.select-all', withEditor((editor) => (typingInField() ? false : editor.selectAll()))],
    ['edit.find', withEditor((editor) => (editor.openFind ? editor.openFind('find') : false))],
    ['edit.find-replace', withEditor((editor) => (editor.openFind ? editor.openFind('replace') : false))],
    ['view.distraction-free', withEditor((editor) => (editor.toggleDistractionFree ? editor.toggleDistractionFree() : false))],
    ['editor.toggle-markdown', withEditor((editor) => editor.toggleMarkdownView())],
    ['format.bold', formatting(runFormat('bold'))],
    ['format.italic', formatting(runFormat('italic'))],
    ['format.underline', formatting(runFormat('underline'))],
    ['format.bulleted-list', formatting((editor) => (p.screenplayEffective ? false : runFormat('bulleted-list')(editor)))],
    ['format.numbered-list', formatting((editor) => (p.screenplayEffective ? false : runFormat('numbered-list')(editor)))],
    ['format.insert-link', formatting((editor) => (editor.openInsertLink ? editor.openInsertLink() : false))],
    ['project.new-card-stay', () => (p.boardShown ? p.newCardStaying() : false)],
    ['edit.split-card', withEditor((editor) => void editor.splitCard('switch'))],
    ['edit.split-card-stay', withEditor((editor) => void editor.splitCard('stay'))],
    ['tabs.next', () => (p.tabsShown ? p.cycleTab(1) : false)],
    ['tabs.previous', () => (p.tabsShown ? p.cycleTab(-1) : false)],
    ['tabs.close-editor', () => (p.tabsShown ? p.closeEditorTab() : false)],
  ];
}

export function MainShellShortcuts(p: MainShellShortcutProps) {
  return (
    <>
      {shellShortcutTable(p).map(([id, handler]) => (
        <Handler key={id} id={id} handler={handler} />
      ))}
    </>
  );
}

function Handler({ id, handler }: { id: ShortcutId; handler: () => boolean | void }) {
  useShortcut(id, handler);
  return null;
}
