// Escape in a project window: it closes the dialog (or the panel) on top, else it leaves
// distraction-free mode while an editor is focused. Each row says whether what it closes is open,
// as the window's stores hold it, and how it closes; the first open one, in the table's order, goes.
import { type ActionContext, aiPanelAvailable } from './actionContext';
import { focusedEditor } from './editorStore';
import { type WindowDialogs, type WritingDialog, NO_DIALOGS, panelOpen, setDialog, setDistractionFree, setPanel, setWindow } from './windowStore';

type DismissContext = Pick<ActionContext, 'workspace' | 'window' | 'editor'>;

interface Dismissal {
  open: (c: DismissContext) => boolean;
  close: (c: DismissContext) => void;
}

// A dialog of the window's store: open while it holds another value than its closed one.
const dialog = (key: keyof WindowDialogs): Dismissal => ({
  open: (c) => c.window.get().dialogs[key] !== NO_DIALOGS[key],
  close: (c) => setDialog(c.window, key, NO_DIALOGS[key]),
});

// A dialog that writes files: while it writes, Escape leaves it open, and counts as taken.
const writingDialog = (key: WritingDialog): Dismissal => ({
  open: dialog(key).open,
  close: (c) => {
    if (!c.window.get().dialogsWriting.has(key)) dialog(key).close(c);
  },
});

/** What Escape closes, topmost first. */
export const DISMISSALS: readonly Dismissal[] = [
  dialog('settings'),
  dialog('about'),
  writingDialog('publish'),
  writingDialog('import'),
  dialog('reportIssue'),
  { open: (c) => c.window.get().newProject.open, close: (c) => setWindow(c.window, 'newProject', (values) => ({ ...values, open: false, error: null })) },
  { open: (c) => panelOpen(c.window.get(), 'ai') !== undefined && aiPanelAvailable(c), close: (c) => setPanel(c.window, 'ai', undefined) },
  dialog('find'),
  dialog('wordCount'),
  dialog('grammarSettings'),
  dialog('spelling'),
  dialog('projectSettings'),
  dialog('boardSettings'),
  dialog('newCard'),
  dialog('newColumn'),
  dialog('filter'),
  dialog('board'),
  dialog('snapshot'),
  { open: (c) => c.window.get().distractionFree && focusedEditor(c.editor) !== null, close: (c) => setDistractionFree(c.window, false) },
];

/** Closes what is on top; false when there was nothing to close. */
export function dismissTop(c: DismissContext): boolean {
  const top = DISMISSALS.find((row) => row.open(c));
  top?.close(c);
  return top !== undefined;
}
