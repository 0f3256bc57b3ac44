import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { unavailable } from '../test/controls';
import { useState } from 'react';
import { ImportDialog, type ImportDialogProps } from './ImportDialog';
import type { DocxSplitOption, ImportPlan } from './importRules';
import { useShellImportDialog, type ShellImportDialogInput } from './ShellImportDialog';
import type { Backend } from '../native/backend';
import { watchWorkspace } from '../test/workspace';

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

const planOf = (title: string, cardTitles: string[], extra: Partial<ImportPlan> = {}): ImportPlan => ({
  source: 'docx',
  title,
  boards: [{ name: 'Story', columns: [{ name: 'Story', cards: cardTitles.map((t) => ({ title: t, body: '' })) }] }],
  warnings: [],
  skipped: [],
  ...extra,
});

type Mock = ReturnType<typeof vi.fn>;

function open(mode: ImportDialogProps['mode'], backend: Record<string, Mock> = {}, onApply: Mock = vi.fn(async () => {})) {
  const calls: Record<string, Mock> = {
    previewImport: vi.fn(async () => planOf('Draft', ['One'])),
    chooseImportSource: vi.fn(async () => '/books/draft.docx'),
    chooseFolder: vi.fn(async () => '/projects'),
    suggestedNewProjectParent: vi.fn(async () => '/suggested'),
    ...backend,
  };
  const onClose = vi.fn();
  render(<ImportDialog backend={calls as unknown as ImportDialogProps['backend']} mode={mode} onApply={onApply as ImportDialogProps['onApply']} onClose={onClose} />);
  const title = mode === 'file' ? 'Import File' : 'Import New Project';
  return { calls, onApply, onClose, dialog: screen.getByRole('dialog', { name: title }) };
}

const button = (dialog: HTMLElement, name: string) => within(dialog).getByRole('button', { name });
const choose = (dialog: HTMLElement, name = 'Choose source') => act(async () => fireEvent.click(button(dialog, name)));
const pick = (dialog: HTMLElement, name: string, value: string) =>
  act(async () => fireEvent.change(within(dialog).getByRole('combobox', { name }), { target: { value } }));
const splitShown = (dialog: HTMLElement) => (within(dialog).getByRole('combobox', { name: 'Split document' }) as HTMLSelectElement).value;

describe('choosing and previewing a source', () => {
  it('adopts a Word document’s suggested split and previews again with it', async () => {
    const previewImport = vi.fn(async (_path: string, _kind: string, split: DocxSplitOption) =>
      planOf('Draft', split === 'heading2' ? ['Scene 1', 'Scene 2'] : ['Chapter 1'], { suggestedDocxSplit: 'heading2' }),
    );
    const { dialog } = open('new-project', { previewImport });
    await choose(dialog);
    expect(previewImport.mock.calls).toEqual([
      ['/books/draft.docx', 'docx', 'heading1'],
      ['/books/draft.docx', 'docx', 'heading2'],
    ]);
    expect(splitShown(dialog)).toBe('heading2');
    expect(within(dialog).getByRole('list', { name: 'Import preview' }).textContent).toContain('Scene 2');
    expect(dialog.querySelector('[data-import-summary]')!.textContent).toBe('1 board · 1 column · 2 cards');

    // A split chosen afterwards previews once more and keeps the author's choice.
    await pick(dialog, 'Split document', 'pageBreak');
    expect(previewImport).toHaveBeenCalledTimes(3);
    expect(previewImport.mock.calls[2]).toEqual(['/books/draft.docx', 'docx', 'pageBreak']);
    expect(splitShown(dialog)).toBe('pageBreak');
  });

  it('names the project after the file when the plan is titled "Imported", and leaves a typed name alone', async () => {
    const previewImport = vi.fn(async () => planOf('Imported', ['One']));
    const chooseImportSource = vi.fn().mockResolvedValueOnce('/books/sea-story.md').mockResolvedValueOnce('/books/other.md');
    const { dialog } = open('new-project', { previewImport, chooseImportSource });
    await pick(dialog, 'Source type', 'ulysses');
    expect(chooseImportSource).not.toHaveBeenCalled();
    // The Markdown kind of a new project chooses a folder.
    await act(async () => fireEvent.click(button(dialog, 'Choose source')));
    expect(chooseImportSource).toHaveBeenCalledWith('ulysses', 'new-project');
    const nameField = within(dialog).getByRole('textbox', { name: 'Project name' }) as HTMLInputElement;
    expect(nameField.value).toBe('sea-story');
    fireEvent.change(nameField, { target: { value: 'My Sea' } });
    await choose(dialog);
    expect(nameField.value).toBe('My Sea');
  });

  it('changing the kind removes the preview and the chosen path; the split option stays', async () => {
    const { dialog } = open('new-project');
    await pick(dialog, 'Split document', 'singleCard');
    await choose(dialog);
    expect(within(dialog).getByRole('region', { name: 'Review the import' })).toBeTruthy();
    await pick(dialog, 'Source type', 'epub');
    expect(within(dialog).queryByRole('region', { name: 'Review the import' })).toBeNull();
    expect(dialog.querySelector('[data-import-source]')!.textContent).toBe('No source selected');
    expect(within(dialog).queryByRole('combobox', { name: 'Split document' })).toBeNull();
    await pick(dialog, 'Source type', 'docx');
    expect(splitShown(dialog)).toBe('singleCard');
  });

  // The control the author pressed waits with the focus while the preview is read, and takes
  // nothing meanwhile; whatever the preview answers, the focus is still there after it.
  it.each([
    ['Choose source', 'answers', (dialog: HTMLElement) => fireEvent.click(button(dialog, 'Choose source'))],
    ['Choose source', 'fails', (dialog: HTMLElement) => fireEvent.click(button(dialog, 'Choose source'))],
    ['Split document', 'answers', (dialog: HTMLElement) => fireEvent.change(within(dialog).getByRole('combobox', { name: 'Split document' }), { target: { value: 'heading2' } })],
  ])('the focus stays on %s while its preview is read, and after it %s', async (name, outcome, press) => {
    const previews: { settle: (plan: ImportPlan | null) => void }[] = [];
    const previewImport = vi.fn(
      () => new Promise<ImportPlan>((resolve, reject) => previews.push({ settle: (plan) => (plan ? resolve(plan) : reject(new Error('not a zip archive'))) })),
    );
    const { dialog, calls } = open('file', { previewImport });
    if (name === 'Split document') {
      await choose(dialog);
      await act(async () => previews.shift()!.settle(planOf('Draft', ['One'])));
    }
    const control = within(dialog).getByRole(name === 'Split document' ? 'combobox' : 'button', { name });
    control.focus();
    await act(async () => press(dialog));
    expect(previewImport).toHaveBeenCalledTimes(name === 'Split document' ? 2 : 1);
    expect(unavailable(control)).toBe(true);
    expect(document.activeElement).toBe(control);
    await act(async () => fireEvent.click(button(dialog, 'Choose source')));
    expect(calls.chooseImportSource).toHaveBeenCalledTimes(1);
    await act(async () => previews.shift()!.settle(outcome === 'answers' ? planOf('Draft', ['One', 'Two']) : null));
    expect(unavailable(control)).toBe(false);
    expect(document.activeElement).toBe(control);
  });

  it('a failed preview shows its message and keeps Import disabled; a cancelled chooser changes nothing', async () => {
    const previewImport = vi.fn(async () => {
      throw new Error('cannot import /books/draft.docx: not a zip archive');
    });
    const chooseImportSource = vi.fn().mockResolvedValueOnce(null).mockResolvedValueOnce('/books/draft.docx');
    const { dialog } = open('file', { previewImport, chooseImportSource });
    await choose(dialog);
    expect(previewImport).not.toHaveBeenCalled();
    await choose(dialog);
    expect(within(dialog).getByRole('alert').textContent).toBe('cannot import /books/draft.docx: not a zip archive');
    expect((button(dialog, 'Import') as HTMLButtonElement).disabled).toBe(true);
    expect(dialog.querySelector('[data-import-hint]')!.textContent).toBe('Select a source to continue');
  });

  it('offers the folder chooser for HTML beside the file chooser', async () => {
    const { dialog, calls } = open('file');
    expect(within(dialog).queryByRole('button', { name: 'Choose HTML folder instead' })).toBeNull();
    await pick(dialog, 'Source type', 'html');
    await choose(dialog, 'Choose HTML folder instead');
    expect(calls.chooseFolder).toHaveBeenCalledTimes(1);
    expect(calls.previewImport).toHaveBeenCalledWith('/projects', 'html', 'heading1');
  });

  it('labels the Markdown kind of mode "file" as one file', async () => {
    const { dialog, calls } = open('file');
    const kinds = within(dialog).getByRole('combobox', { name: 'Source type' }) as HTMLSelectElement;
    expect([...kinds.options].find((o) => o.value === 'ulysses')!.textContent).toBe('Markdown (.md)');
    await pick(dialog, 'Source type', 'ulysses');
    await choose(dialog);
    expect(calls.chooseImportSource).toHaveBeenCalledWith('ulysses', 'file');
  });
});

describe('the review', () => {
  const warnings = (n: number) => Array.from({ length: n }, (_, i) => `Warning ${i + 1}`);

  it.each([
    [8, false],
    [9, true],
  ])('with %i warnings the toggle is shown: %s', async (n, toggle) => {
    const { dialog } = open('file', { previewImport: vi.fn(async () => planOf('Book', ['One'], { warnings: warnings(n) })) });
    await choose(dialog);
    expect(within(dialog).getByText(`${n} warnings`)).toBeTruthy();
    expect(within(within(dialog).getByRole('list', { name: 'Warnings' })).getAllByRole('listitem')).toHaveLength(n);
    expect(within(dialog).queryByRole('button', { name: 'Show all' }) !== null).toBe(toggle);
    if (!toggle) return;
    fireEvent.click(button(dialog, 'Show all'));
    expect(button(dialog, 'Show less').getAttribute('aria-expanded')).toBe('true');
  });

  it('lists the boards, columns and cards in plan order and the skipped items with their reasons', async () => {
    const plan: ImportPlan = {
      source: 'obsidian',
      title: 'Vault',
      boards: [
        { name: 'Story', columns: [{ name: 'Act I', cards: [{ title: 'Dawn' }, { title: 'Dusk' }] }, { name: 'Act II', cards: [] }] },
        { name: 'Notes', columns: [{ name: 'Notes', cards: [{ title: 'Places' }] }] },
      ],
      skipped: [{ path: 'img/map.png', reason: 'unsupported attachment' }],
    };
    const { dialog } = open('file', { previewImport: vi.fn(async () => plan) });
    await choose(dialog);
    const items = within(within(dialog).getByRole('list', { name: 'Import preview' })).getAllByRole('listitem');
    expect(items.map((li) => li.querySelector('.truncate')!.textContent)).toEqual(['Story', 'Act I', 'Dawn', 'Dusk', 'Act II', 'Notes', 'Notes', 'Places']);
    expect(within(dialog).getByText('Skipped 1 item')).toBeTruthy();
    expect(within(within(dialog).getByRole('list', { name: 'Skipped items' })).getByRole('listitem').textContent).toBe(
      'img/map.png: unsupported attachment',
    );
    expect(dialog.querySelector('[data-import-hint]')!.textContent).toBe('3 cards ready to import');
  });
});

describe('importing', () => {
  it('a new project needs a destination and a name, then hands over the plan and the trimmed name', async () => {
    const plan = planOf('Draft', ['One', 'Two']);
    const { dialog, onApply, onClose } = open('new-project', {
      previewImport: vi.fn(async () => plan),
      suggestedNewProjectParent: vi.fn(async () => ''),
    });
    await choose(dialog);
    const importButton = button(dialog, 'Import') as HTMLButtonElement;
    expect(dialog.querySelector('[data-import-hint]')!.textContent).toBe('Choose where to save the project');
    expect(importButton.disabled).toBe(true);
    await act(async () => fireEvent.click(button(dialog, 'Choose destination folder')));
    expect((within(dialog).getByRole('textbox', { name: 'Project folder' }) as HTMLInputElement).value).toBe('/projects');
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Project name' }), { target: { value: '  ' } });
    expect(dialog.querySelector('[data-import-hint]')!.textContent).toBe('Enter a project name');
    fireEvent.change(within(dialog).getByRole('textbox', { name: 'Project name' }), { target: { value: ' Harbour ' } });
    expect(importButton.disabled).toBe(false);
    await act(async () => fireEvent.submit(dialog));
    expect(onApply).toHaveBeenCalledWith(plan, '/projects', 'Harbour');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('starts in the suggested folder', async () => {
    const { dialog } = open('new-project');
    await choose(dialog);
    expect((within(dialog).getByRole('textbox', { name: 'Project folder' }) as HTMLInputElement).value).toBe('/suggested');
  });

  it('while importing the buttons wait; a failure is shown and the dialog stays open with its choices', async () => {
    let fail!: (reason: unknown) => void;
    const onApply = vi.fn(() => new Promise((_, reject) => (fail = reject)));
    const { dialog, onClose } = open('new-project', {}, onApply);
    await choose(dialog);
    button(dialog, 'Import').focus();
    await act(async () => fireEvent.click(button(dialog, 'Import')));
    expect(button(dialog, 'Importing…')).toBeTruthy();
    for (const name of ['Cancel', 'Close', 'Importing…', 'Choose destination folder']) {
      expect(unavailable(button(dialog, name))).toBe(true);
    }
    fireEvent.click(button(dialog, 'Cancel'));
    await act(async () => fail(new Error('/suggested/Draft already exists')));
    expect(within(dialog).getByRole('alert').textContent).toBe('/suggested/Draft already exists');
    expect(unavailable(button(dialog, 'Import'))).toBe(false);
    // The pressed button kept the focus throughout.
    expect(document.activeElement).toBe(button(dialog, 'Import'));
    expect((within(dialog).getByRole('textbox', { name: 'Project name' }) as HTMLInputElement).value).toBe('Draft');
    expect(onClose).not.toHaveBeenCalled();
  });
});

// The shell's apply step, through the hook as the main shell hosts it.
function ShellHost(props: Omit<ShellImportDialogInput, 'mode' | 'onModeChange'> & { mode: 'new-project' | 'file' }) {
  const { mode, ...input } = props;
  // The window's hold of the dialog: what it imports while open.
  const [open, setOpen] = useState<'new-project' | 'file' | null>(null);
  const hosted = useShellImportDialog({ ...input, mode: open, onModeChange: setOpen });
  return (
    <>
      <button type="button" onClick={() => setOpen(mode)}>
        open
      </button>
      {hosted.element}
    </>
  );
}

describe('the shell’s apply step', () => {
  const openState = { kind: 'project-open' as const, root: '/p/Draft', project: { name: 'Draft', boards: [], cards: [] }, history: { canUndo: false, canRedo: false } };

  function host(mode: 'new-project' | 'file', backend: Record<string, Mock>, input: Partial<Omit<ShellImportDialogInput, 'mode' | 'onModeChange'>> = {}) {
    const calls: Record<string, Mock> = {
      previewImport: vi.fn(async () => planOf('Draft', [])),
      chooseImportSource: vi.fn(async () => '/books/draft.docx'),
      chooseFolder: vi.fn(async () => '/p'),
      suggestedNewProjectParent: vi.fn(async () => '/p'),
      recordNewProjectParent: vi.fn(async () => null),
      applyImportNewProject: vi.fn(async () => ({ workspace: openState, skipped: [], importedCards: 0 })),
      applyImportFile: vi.fn(async () => ({ workspace: openState, skipped: [], importedCards: 0 })),
      ...backend,
    };
    const props = {
      backend: calls as unknown as Backend,
      projectOpen: false,
      board: null,
      onNewProjectOpened: vi.fn(),
      rereadRecents: vi.fn(),
      onWritingChange: vi.fn(),
      ...input,
    };
    const taken = watchWorkspace();
    render(<ShellHost mode={mode} {...props} />);
    fireEvent.click(screen.getByRole('button', { name: 'open' }));
    return { calls, props, taken };
  }

  it('shows "Copying files" at 0 of 1 for a plan without cards, then opens the new project in this window', async () => {
    let finish!: (value: unknown) => void;
    const applyImportNewProject = vi.fn(() => new Promise((resolve) => (finish = resolve)));
    const { calls, props } = host('new-project', { applyImportNewProject });
    const dialog = screen.getByRole('dialog', { name: 'Import New Project' });
    await choose(dialog);
    await act(async () => fireEvent.click(button(dialog, 'Import')));
    const progress = screen.getByRole('dialog', { name: 'Copying files' });
    expect(progress.textContent).toContain('Copied 0 of 1 files');
    expect(progress.textContent).toContain('Draft');
    // The window hears that the import is being written (its Escape leaves the dialog open), and then that it is done.
    expect(props.onWritingChange).toHaveBeenLastCalledWith(true);
    await waitFor(() => expect(applyImportNewProject).toHaveBeenCalledWith('/p', 'Draft', expect.objectContaining({ title: 'Draft' })));
    await act(async () => finish({ workspace: openState, skipped: [], importedCards: 0 }));
    expect(props.onWritingChange).toHaveBeenLastCalledWith(false);
    expect(calls.recordNewProjectParent).toHaveBeenCalledWith('/p');
    expect(props.onNewProjectOpened).toHaveBeenCalledWith(openState);
    expect(props.rereadRecents).toHaveBeenCalled();
    expect(screen.queryByRole('dialog', { name: 'Copying files' })).toBeNull();
    expect(screen.queryByRole('dialog', { name: 'Import New Project' })).toBeNull();
  });

  it('a window that shows a project keeps its own state; a failed import removes the layer and reaches the dialog', async () => {
    const applyImportNewProject = vi
      .fn()
      .mockRejectedValueOnce(new Error('/p/Draft already exists'))
      .mockResolvedValueOnce({ workspace: { kind: 'project-open', root: '/mine' }, skipped: [], importedCards: 0 });
    const { props, taken } = host('new-project', { applyImportNewProject }, { projectOpen: true });
    const dialog = screen.getByRole('dialog', { name: 'Import New Project' });
    await choose(dialog);
    await act(async () => fireEvent.click(button(dialog, 'Import')));
    await waitFor(() => expect(within(dialog).getByRole('alert').textContent).toBe('/p/Draft already exists'));
    expect(screen.queryByRole('dialog', { name: 'Copying files' })).toBeNull();
    expect(props.onWritingChange).toHaveBeenLastCalledWith(false);
    await act(async () => fireEvent.click(button(dialog, 'Import')));
    await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Import New Project' })).toBeNull());
    expect(props.onNewProjectOpened).not.toHaveBeenCalled();
    expect(taken).not.toHaveBeenCalled();
  });

  it.each([
    ['the board shown and its first column', { id: 'b1', name: 'Story', columns: [{ id: 'c1', name: 'One' }] }, ['b1', 'c1']],
    ['no board and no column when none is shown', null, ['', '']],
  ])('a file import sends %s and adopts the answer', async (_, board, target) => {
    const { calls, taken } = host('file', {}, { projectOpen: true, board });
    const dialog = screen.getByRole('dialog', { name: 'Import File' });
    await choose(dialog);
    await act(async () => fireEvent.click(button(dialog, 'Import')));
    expect(calls.applyImportFile).toHaveBeenCalledWith(expect.objectContaining({ title: 'Draft' }), ...target);
    expect(taken).toHaveBeenCalledWith(openState);
    expect(screen.queryByRole('dialog', { name: 'Copying files' })).toBeNull();
  });
});
