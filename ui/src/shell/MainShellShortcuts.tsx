// The main window shell's handlers of the named shortcuts. Each declines (answers false)
// when its condition does not hold, so that the press goes on to the page as usual.
import type { EditorSession } from '../editor/CardEditor';
import type { MenuEditorSession } from './menuModel';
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
  save: () => void;
  openAppSettings: () => void;
  undo: (redo: boolean) => void;
  toggleAiPanel: () => boolean | void;
  newCard: (mode: 'switch' | 'stay') => void;
  cycleTab: (step: 1 | -1) => void;
  closeEditorTab: () => void;
}

const typingInField = () => {
  const focused = document.activeElement;
  return focused instanceof HTMLInputElement || focused instanceof HTMLTextAreaElement;
};

export function MainShellShortcuts(p: MainShellShortcutProps) {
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

  const table: [ShortcutId, () => boolean | void][] = [
    ['global.search.focus', p.focusSearch],
    ['global.escape.dismiss', p.dismiss],
    ['file.save', () => (p.projectOpen ? p.save() : false)],
    ['file.application-settings', p.openAppSettings],
    ['edit.undo', () => (p.projectOpen ? p.undo(false) : false)],
    ['edit.redo', () => (p.projectOpen ? p.undo(true) : false)],
    ['edit.cut', clipboard('cut')],
    ['edit.copy', clipboard('copy')],
    ['edit.paste', clipboard('paste')],
    ['edit.select-all', withEditor((editor) => (typingInField() ? false : editor.selectAll()))],
    ['edit.find', withEditor((editor) => (editor.openFind ? editor.openFind('find') : false))],
    ['edit.find-replace', withEditor((editor) => (editor.openFind ? editor.openFind('replace') : false))],
    ['view.distraction-free', withEditor((editor) => (editor.toggleDistractionFree ? editor.toggleDistractionFree() : false))],
    ['view.ai-panel', p.toggleAiPanel],
    ['editor.toggle-markdown', withEditor((editor) => editor.toggleMarkdownView())],
    ['format.bold', formatting(runFormat('bold'))],
    ['format.italic', formatting(runFormat('italic'))],
    ['format.underline', formatting(runFormat('underline'))],
    ['format.bulleted-list', formatting((editor) => (p.screenplayEffective ? false : runFormat('bulleted-list')(editor)))],
    ['format.numbered-list', formatting((editor) => (p.screenplayEffective ? false : runFormat('numbered-list')(editor)))],
    ['format.insert-link', formatting((editor) => (editor.openInsertLink ? editor.openInsertLink() : false))],
    ['project.new-card', () => (p.boardShown ? p.newCard('switch') : false)],
    ['project.new-card-stay', () => (p.boardShown ? p.newCard('stay') : false)],
    ['edit.split-card', withEditor((editor) => void editor.splitCard('switch'))],
    ['edit.split-card-stay', withEditor((editor) => void editor.splitCard('stay'))],
    ['tabs.next', () => (p.tabsShown ? p.cycleTab(1) : false)],
    ['tabs.previous', () => (p.tabsShown ? p.cycleTab(-1) : false)],
    ['tabs.close-editor', () => (p.tabsShown ? p.closeEditorTab() : false)],
  ];
  return (
    <>
      {table.map(([id, handler]) => (
        <Handler key={id} id={id} handler={handler} />
      ))}
    </>
  );
}

function Handler({ id, handler }: { id: ShortcutId; handler: () => boolean | void }) {
  useShortcut(id, handler);
  return null;
}
