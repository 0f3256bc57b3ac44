import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { unavailable } from '../test/controls';
import type { BoardRecord } from '../native/records';
import { PublishDialog, type PublishDialogProps } from './PublishDialog';

afterEach(cleanup);

const board = {
  id: 'b1',
  name: 'Novel',
  role: 'story',
  columns: [
    { id: 'c1', name: 'One', placements: [] },
    { id: 'c2', name: 'Two', placements: [] },
  ],
  settings: { cardFaceFields: [], emphasizedFields: [], publish: { columns: ['c2'], includeFields: [], themeId: 'folio' } },
} as BoardRecord;

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

type Mock = ReturnType<typeof vi.fn>;
type BackendCalls = Record<'previewPublishHtml' | 'publishBoard' | 'chooseSaveFile', Mock>;

function open(overrides: Partial<PublishDialogProps> = {}, backend: Partial<BackendCalls> = {}) {
  const calls: BackendCalls = {
    // Previews stay unanswered unless a test answers them.
    previewPublishHtml: vi.fn(() => new Promise(() => {})),
    publishBoard: vi.fn(async () => [] as string[]),
    chooseSaveFile: vi.fn(async () => '/books/Novel' as string | null),
    ...backend,
  };
  const props: PublishDialogProps = {
    backend: calls as unknown as PublishDialogProps['backend'],
    board,
    catalog: [{ key: 'pov', label: 'Point of view' }],
    projectRoot: '/p',
    coverImage: null,
    historyEntry: 'op7',
    onSetCover: vi.fn(),
    onClearCover: vi.fn(),
    onSaveDefaults: vi.fn(),
    onClose: vi.fn(),
    onError: vi.fn(),
    onPublished: vi.fn(),
    ...overrides,
  };
  render(<PublishDialog {...props} />);
  return { props, calls, dialog: screen.getByRole('dialog', { name: 'Publish board' }) };
}

const lastOptions = (calls: BackendCalls) => calls.previewPublishHtml.mock.calls[calls.previewPublishHtml.mock.calls.length - 1][1];
const frameDocument = () => screen.getByTitle('Publish preview').getAttribute('srcdoc');
const pick = (dialog: HTMLElement, name: string, value: string) => fireEvent.change(within(dialog).getByRole('combobox', { name }), { target: { value } });

describe('the publish dialog’s preview', () => {
  it('previews on opening and after each change, showing only the latest answer', async () => {
    const first = deferred<string>();
    const second = deferred<string>();
    const answers = [first.promise, second.promise];
    const { calls, dialog } = open({}, { previewPublishHtml: vi.fn(() => answers.shift()!) });
    expect(calls.previewPublishHtml).toHaveBeenCalledTimes(1);
    expect(calls.previewPublishHtml.mock.calls[0]).toEqual([
      'b1',
      expect.objectContaining({ columns: ['c2'], themeId: 'folio', includeAssociatedImages: true }),
      'op7',
    ]);
    pick(dialog, 'Publishing theme', 'noir');
    expect(calls.previewPublishHtml).toHaveBeenCalledTimes(2);
    expect((calls.previewPublishHtml.mock.calls[1] as unknown[])[1]).toMatchObject({ themeId: 'noir' });
    await act(async () => second.resolve('<p>noir</p>'));
    await act(async () => first.resolve('<p>folio</p>'));
    expect(frameDocument()).toBe('<p>noir</p>');
  });

  it('shows a notice when the preview fails', async () => {
    open({}, { previewPublishHtml: vi.fn(async () => Promise.reject('Board not found.')) });
    await waitFor(() => expect(frameDocument()).toBe('<p>Preview unavailable</p>'));
  });

  it('resets the zoom to Fit for another device and zooms in steps', () => {
    const { dialog } = open();
    const fit = within(dialog).getByRole('button', { name: 'Fit preview' });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zoom in' }));
    fireEvent.click(within(dialog).getByRole('button', { name: 'Zoom in' }));
    expect(fit.textContent).toBe('150%');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Tablet' }));
    expect(fit.textContent).toBe('Fit');
    const frame = screen.getByTitle('Publish preview') as HTMLIFrameElement;
    expect([frame.style.width, frame.style.height]).toEqual(['820px', '1180px']);
    expect(frame.getAttribute('sandbox')).toBe('allow-same-origin');
    fireEvent.wheel(dialog.querySelector('[data-publish-stage]')!, { deltaY: 100, ctrlKey: true });
    expect(fit.textContent).toBe('75%');
  });
});

describe('publishing from the dialog', () => {
  it('does nothing at all when the save dialog is cancelled', async () => {
    const { props, calls, dialog } = open({}, { chooseSaveFile: vi.fn(async () => null) });
    fireEvent.click(within(dialog).getByRole('button', { name: 'Publish' }));
    await waitFor(() => expect(calls.chooseSaveFile).toHaveBeenCalledWith('Novel.docx', { name: 'Word document', extensions: ['docx'] }));
    expect(props.onSaveDefaults).not.toHaveBeenCalled();
    expect(calls.publishBoard).not.toHaveBeenCalled();
    expect(props.onClose).not.toHaveBeenCalled();
  });

  it('stores the defaults, writes the EPUB with its extension and stays open to show the warnings', async () => {
    const { props, calls, dialog } = open({}, { publishBoard: vi.fn(async () => ['Manuscript has no cards to publish.']) });
    pick(dialog, 'Format', 'epub');
    fireEvent.click(within(dialog).getByRole('button', { name: 'Publish' }));
    const panel = await within(dialog).findByRole('region', { name: 'Kindle checks' });
    expect(calls.chooseSaveFile).toHaveBeenCalledWith('Novel.epub', { name: 'EPUB', extensions: ['epub'] });
    const sent = (props.onSaveDefaults as ReturnType<typeof vi.fn>).mock.calls[0][0];
    expect(calls.publishBoard).toHaveBeenCalledWith('b1', sent, 'epub', '/books/Novel.epub', 'op7');
    expect(props.onPublished).toHaveBeenCalledWith('/books/Novel.epub');
    expect(within(panel).getByText('Kindle checks (warnings only — file was saved)')).toBeTruthy();
    expect(within(panel).getAllByRole('listitem').map((li) => li.textContent)).toEqual(['Manuscript has no cards to publish.']);
    expect(props.onClose).not.toHaveBeenCalled();
    expect(within(dialog).getByRole('button', { name: 'Done' })).toBeTruthy();
    pick(dialog, 'Format', 'docx');
    expect(within(dialog).queryByRole('region', { name: 'Kindle checks' })).toBeNull();
  });

  it('closes after a DOCX publish whatever it answers, and goes on when storing the defaults fails', async () => {
    const { props } = open({ onSaveDefaults: vi.fn(async () => Promise.reject('disk full')) }, { publishBoard: vi.fn(async () => ['odd']) });
    fireEvent.click(screen.getByRole('button', { name: 'Publish' }));
    await waitFor(() => expect(props.onClose).toHaveBeenCalledTimes(1));
    expect(props.onPublished).toHaveBeenCalledTimes(1);
    expect(props.onError).not.toHaveBeenCalled();
  });

  it('is busy while the file is written, and reports a failure while keeping the choices', async () => {
    const writing = deferred<string[]>();
    const { props, dialog } = open({}, { publishBoard: vi.fn(() => writing.promise) });
    pick(dialog, 'Publishing theme', 'rose');
    // Once the dialog has put the focus in its first field.
    await act(() => new Promise((settled) => requestAnimationFrame(settled)));
    within(dialog).getByRole('button', { name: 'Publish' }).focus();
    fireEvent.click(within(dialog).getByRole('button', { name: 'Publish' }));
    const publishing = await within(dialog).findByRole('button', { name: 'Publishing…' });
    for (const button of [publishing, within(dialog).getByRole('button', { name: 'Cancel' }), within(dialog).getByRole('button', { name: 'Close' })]) {
      expect(unavailable(button)).toBe(true);
    }
    expect(unavailable(within(dialog).getByRole('combobox', { name: 'Format' }))).toBe(true);
    expect(document.activeElement).toBe(publishing);
    expect((within(dialog).getByRole('button', { name: 'Zoom in' }) as HTMLButtonElement).disabled).toBe(false);
    expect((within(dialog).getByRole('button', { name: 'Choose cover image' }) as HTMLButtonElement).disabled).toBe(false);
    await act(async () => writing.reject('cannot write /books/Novel.docx: Permission denied'));
    expect(props.onError).toHaveBeenCalledWith('cannot write /books/Novel.docx: Permission denied');
    expect(props.onClose).not.toHaveBeenCalled();
    expect(props.onPublished).not.toHaveBeenCalled();
    expect((within(dialog).getByRole('combobox', { name: 'Publishing theme' }) as HTMLSelectElement).value).toBe('rose');
    expect(unavailable(within(dialog).getByRole('button', { name: 'Publish' }))).toBe(false);
  });
});

describe('the dialog’s choices', () => {
  it('adds fields in the order ticked and lists them in the summary', () => {
    const { calls, dialog } = open({ catalog: [{ key: 'pov', label: 'Point of view' }, { key: 'place', label: 'Place' }] });
    const chooser = within(dialog).getByRole('button', { name: 'Optional fields to include' });
    expect(chooser.textContent).toContain('No extra fields');
    fireEvent.click(chooser);
    const group = within(dialog).getByRole('group', { name: 'Optional card fields' });
    fireEvent.click(within(group).getByRole('checkbox', { name: 'Place' }));
    fireEvent.click(within(group).getByRole('checkbox', { name: 'Point of view' }));
    expect(chooser.textContent).toContain('2 extra fields');
    expect(lastOptions(calls)).toMatchObject({ includeFields: ['place', 'pov'] });
  });

  it('offers the field chooser only with a catalogue, and the images-in-TOC box only with associated images', () => {
    const { dialog } = open({ catalog: [] });
    expect(within(dialog).getByText('Card body is always included.')).toBeTruthy();
    expect(within(dialog).queryByRole('button', { name: 'Optional fields to include' })).toBeNull();
    const inToc = within(dialog).getByRole('checkbox', { name: 'Include associated images in figure/image table of contents' }) as HTMLInputElement;
    expect(inToc.disabled).toBe(false);
    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'Include associated card images' }));
    expect(inToc.disabled).toBe(true);
  });

  it('counts the included columns in the footer and sends a role for every column', () => {
    const { calls, dialog } = open();
    expect(within(dialog).getByText('1 of 2 columns · theme folio')).toBeTruthy();
    fireEvent.click(within(dialog).getByRole('checkbox', { name: 'One' }));
    pick(dialog, 'Structure role for Two', 'chapter');
    expect(within(dialog).getByText('2 of 2 columns · theme folio')).toBeTruthy();
    expect(lastOptions(calls)).toMatchObject({
      columns: ['c2', 'c1'],
      structureRoleByColumn: [
        { columnId: 'c1', role: 'none' },
        { columnId: 'c2', role: 'chapter' },
      ],
    });
  });
});
