// Escape in a project window: it closes the dialog (or the panel) on top, else it leaves
// distraction-free mode while an editor is focused. Each row says whether what it closes is open,
// as the window's stores hold it, and how it closes; the first open one, in the table's order, goes.
import { type ActionContext, aiPanelAvailable } from './actionContext';
import { focusedEditor } from './editorStore';
import { type WindowDialogs, type WritingDialog, NO_DIALOGS, panelOpen, setDialog, setDistractionFree, setPanel, setWindow } from './windowStore';

type DismissContext = Pick<ActionContext, 'workspace' | 'window' | 'editor'>;

interface Dismissal {
  /** What the row closes. */
  name: string;
  open: (c: DismissContext) => boolean;
  close: (c: DismissContext) => void;
}

// A dialog of the window's store: open while it holds another value than its closed one, and of
// the kind given when one is (the board and filter dialogs hold several).
const dialog = (name: string, key: keyof WindowDialogs, kind?: string): Dismissal => ({
  name,
  open: (c) => {
    const held = c.window.get().dialogs[key];
    return held !== NO_DIALOGS[key] && (kind === undefined || (held as { kind?: string }).kind === kind);
  },
  close: (c) => setDialog(c.window, key, NO_DIALOGS[key]),
});

// A dialog that writes files: while it writes, Escape leaves it open, and counts as taken.
const writingDialog = (name: string, key: WritingDialog): Dismissal => ({
  ...dialog(name, key),
  close: (c) => {
    if (!c.window.get().dialogsWriting.has(key)) dialog(name, key).close(c);
  },
});

// Whether a modal dialog is drawn in the window, whoever holds it.
const modalDialogShown = () => typeof document !== 'undefined' && document.querySelector('[role="dialog"][aria-modal="true"]') !== null;

/** What Escape closes, topmost first. */
export const DISMISSALS: readonly Dismissal[] = [
  dialog('application settings', 'settings'),
  dialog('About', 'about'),
  dialog('report an issue', 'reportIssue'),
  dialog('word count', 'wordCount'),
  dialog('spelling check', 'spelling'),
  dialog('grammar settings', 'grammarSettings'),
  dialog('board settings', 'boardSettings'),
  dialog('project settings', 'projectSettings'),
  dialog('the new-card dialog', 'newCard'),
  dialog('the new-column dialog', 'newColumn'),
  dialog('the new-board dialog', 'board', 'new-board'),
  dialog('the new-timeline dialog', 'board', 'new-timeline'),
  dialog('the filter dialog', 'filter', 'editor'),
  writingDialog('publish', 'publish'),
  writingDialog('import', 'import'),
  {
    name: 'new project',
    open: (c) => c.window.get().newProject.open,
    close: (c) => setWindow(c.window, 'newProject', (values) => ({ ...values, open: false, error: null })),
  },
  // Beside a modal dialog drawn over it (one of the rows after it, or a view's own, such as a
  // board's Delete Card) the panel stays, and the press goes on to the dialog.
  {
    name: 'the AI panel',
    open: (c) => panelOpen(c.window.get(), 'ai') !== undefined && aiPanelAvailable(c) && !modalDialogShown(),
    close: (c) => setPanel(c.window, 'ai', undefined),
  },
  dialog('project find or replace', 'find'),
  dialog('rename board', 'board', 'rename'),
  dialog('delete board', 'board', 'delete'),
  dialog('rename filter', 'filter', 'rename'),
  dialog('delete filter', 'filter', 'delete'),
  dialog('snapshot', 'snapshot'),
  { name: 'distraction-free mode', open: (c) => c.window.get().distractionFree && focusedEditor(c.editor) !== null, close: (c) => setDistractionFree(c.window, false) },
];

/** Closes what is on top; false when there was nothing to close. */
export function dismissTop(c: DismissContext): boolean {
  const top = DISMISSALS.find((row) => row.open(c));
  top?.close(c);
  return top !== undefined;
}
