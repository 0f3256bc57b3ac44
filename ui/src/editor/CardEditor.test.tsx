import { afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { act, cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { type ReactElement, useState } from 'react';
import { CardEditor, type CardEditorProps, type EditorSession } from './CardEditor';
import { type ChromeKey, DistractionFreeAllowances, allowedAfterSwitch, toggledAllowance } from '../kit/distractionFree';
import type { Backend } from '../native/backend';
import type { Card, Project } from '../native/types';
import type { Editor } from '@tiptap/core';
import { withoutLayout } from '../test/noLayout';
import { flushAllDrafts } from '../kit/draftFlushes';
import { SAVE_PATHS, type SavePath, keptOverOutsideMessage } from './surfaceSaves';
import { CARD_SURFACES, type CardSurface } from './cardEditorTypes';
import { watchWorkspace } from '../test/workspace';

configure({ asyncUtilTimeout: 10000 });
afterEach(cleanup);
beforeAll(withoutLayout);

const project: Project = {
  name: 'Novel',
  boards: [],
  cards: [
    { id: 'c1', title: 'Opening', body: '' },
    { id: 'c2', title: 'Anna Lee', body: '' },
  ],
};

/**
 * Shows the first card with `extra` props; `around` may place the editor (given its further props) inside a host.
 */
function setup(
  body: string,
  extra: Partial<CardEditorProps> = {},
  around?: (editor: (extra: Partial<CardEditorProps>) => ReactElement) => ReactElement,
) {
  const calls: { command: string; args: unknown[] }[] = [];
  const record =
    (command: string, answer: unknown) =>
    (...args: unknown[]) => {
      calls.push({ command, args });
      return Promise.resolve(answer);
    };
  const backend = {
    loadCardBody: record('load_card_body', body),
    persistCardDraft: record('persist_card_draft', { canUndo: true, canRedo: false }),
    updateCard: record('update_card', { kind: 'project-open', root: '/p', project, history: { canUndo: true, canRedo: false } }),
    workspaceState: record('workspace_state', { kind: 'no-project-open' }),
    setCardImage: record('set_card_image', { kind: 'project-open', root: '/p', project, history: { canUndo: true, canRedo: false } }),
    clearCardImage: record('clear_card_image', { kind: 'project-open', root: '/p', project, history: { canUndo: true, canRedo: false } }),
    storeCardAttachment: (fileName: string, bytes: number[]) => record('store_card_attachment', `attachments/${fileName}`)(fileName, bytes),
  } as unknown as Backend;
  const host = {
    onNavigateCard: vi.fn(),
    onSplitCard: vi.fn(async () => 'c3'),
    onProjectUndo: vi.fn(async () => {}),
    onError: vi.fn(),
  };
  const editor = (more: Partial<CardEditorProps>) => (
    <CardEditor backend={backend} project={project} projectRoot="/p" card={project.cards[0]} surface="tab" autofocus={false} {...host} {...extra} {...more} />
  );
  const taken = watchWorkspace();
  render(around ? around(editor) : editor({}));
  return { calls, host, taken };
}

describe('the card surface', () => {
  it.each([
    ['a chosen picture is sent as the card image', 'a.png', 'image/png', null, 'set_card_image'],
    ['a file that is no picture is not sent', 'a.txt', 'text/plain', null, null],
    ['the card image is cleared', null, null, 'Clear associated image', 'clear_card_image'],
  ])('the card image dialog: %s', async (_name, fileName, type, button, command) => {
    let session: EditorSession | null = null;
    const withImage = { ...project, cards: [{ ...project.cards[0], cardImage: 'images/old.png' }, project.cards[1]] } as Project;
    const { calls, taken } = setup('Meet', {}, (editor) => editor({ card: withImage.cards[0], project: withImage, onRegisterEditorSession: (s) => (session = s) }));
    await screen.findByText('Meet');
    act(() => session!.associateImage());
    const dialog = await screen.findByRole('dialog', { name: 'Associated image' });
    if (fileName) {
      const input = dialog.querySelector('input[type="file"]') as HTMLInputElement;
      const file = new File([new Uint8Array([1, 2, 3])], fileName, { type: type! });
      fireEvent.change(input, { target: { files: [file] } });
    }
    if (button) fireEvent.click(within(dialog).getByRole('button', { name: button }));
    if (command) {
      await waitFor(() => expect(screen.queryByRole('dialog', { name: 'Associated image' })).toBeNull());
      const call = calls.find((c) => c.command === command)!;
      expect(call.args).toEqual(command === 'set_card_image' ? ['c1', fileName, [1, 2, 3]] : ['c1']);
      expect(taken).toHaveBeenCalled();
    } else {
      expect(calls.some((c) => c.command.endsWith('card_image'))).toBe(false);
      expect(screen.getByRole('dialog', { name: 'Associated image' })).toBeTruthy();
    }
  });

  it('in the continuous document is named for it, shows the column line and leaves by the arrows at the body\'s edges', async () => {
    const moves: [string, string][] = [];
    const continuous = {
      columnLine: <span data-column-line>Act One · Story</span>,
      previousId: 'c0',
      nextId: 'c2',
      onSequenceNavigate: (card: string, position: 'start' | 'end') => void moves.push([card, position]),
      navigating: false,
      autofocus: null,
    };
    const { calls } = setup('', { surface: 'continuous', continuous, card: { ...project.cards[0], body: '' } });
    const surface = await screen.findByRole('region', { name: 'Continuous: Opening' });
    expect(within(surface).getByText('Act One · Story').closest('[data-continuous-header]')).toBeTruthy();
    const body = await within(surface).findByLabelText('Card body');
    // An empty body stands at both edges: down goes to the start of the next card, up to the end
    // of the previous one, Alt+ArrowUp to its start; Shift selects instead.
    fireEvent.keyDown(body, { key: 'ArrowDown' });
    fireEvent.keyDown(body, { key: 'ArrowUp' });
    fireEvent.keyDown(body, { key: 'ArrowUp', altKey: true });
    fireEvent.keyDown(body, { key: 'ArrowDown', shiftKey: true });
    expect(moves).toEqual([['c2', 'start'], ['c0', 'end'], ['c0', 'start']]);
    // The card came with its body: the page shows at once, and the body is still read once.
    expect(calls.filter((call) => call.command === 'load_card_body')).toHaveLength(1);
    fireEvent.click(within(surface).getByRole('button', { name: 'Next card' }));
    expect(moves[moves.length - 1]).toEqual(['c2', 'start']);
  });

  it('sends the words typed just before it is closed, before their conversion was due', async () => {
    const { calls } = setup('Meet');
    await screen.findByText('Meet');
    const body = document.querySelector('.ProseMirror') as HTMLElement & { editor?: Editor };
    act(() => {
      body.editor!.commands.insertContentAt(body.editor!.state.doc.content.size - 1, ' the keeper at dusk');
    });
    // Closed at once, as Ctrl+W does after the last key.
    cleanup();
    await waitFor(() => {
      const sent = calls.filter((call) => call.command === 'update_card' || call.command === 'persist_card_draft');
      expect(sent[sent.length - 1]?.args[2]).toBe('Meet the keeper at dusk');
    });
  });

  it('sends the words typed key by key just before it is closed, their separators and the caret scrolling still pending', async () => {
    const { calls } = setup('Meet');
    await screen.findByText('Meet');
    const body = document.querySelector('.ProseMirror') as HTMLElement & { editor?: Editor };
    const view = body.editor!.view;
    act(() => {
      body.editor!.commands.focus('end');
      // Each key as the page's input gives it: the text-input handlers, then the insertion that scrolls to the caret.
      for (const char of ' the keeper at dusk') {
        const { from, to } = view.state.selection;
        const insertion = () => view.state.tr.insertText(char, from, to).scrollIntoView();
        if (!view.someProp('handleTextInput', (handle) => handle(view, from, to, char, insertion))) view.dispatch(insertion());
      }
    });
    // Closed at once, before the next frame.
    cleanup();
    await waitFor(() => {
      const sent = calls.filter((call) => call.command === 'update_card' || call.command === 'persist_card_draft');
      expect(sent[sent.length - 1]?.args[2]).toBe('Meet the keeper at dusk');
    });
  });

  it('edits the card\'s field values in the Fields panel and saves them when an editor is left', async () => {
    const fields = [
      { key: 'pov', label: 'Point of view', kind: { type: 'text' } },
      { key: 'act', label: 'Act', kind: { type: 'number' } },
      { key: 'props', label: 'Props', kind: { type: 'list' } },
      { key: 'done', label: 'Done', kind: { type: 'flag' } },
      { key: 'state', label: 'State', kind: { type: 'select', options: ['Draft', 'Final'] } },
    ];
    const withFields = { ...project, fields, cards: [{ ...project.cards[0], fields: { pov: 'Anna', act: 1 } }, project.cards[1]] } as Project;
    const { calls } = setup('Meet', {}, (editor) => editor({ project: withFields, card: withFields.cards[0] }));
    fireEvent.click(await screen.findByRole('button', { name: 'Fields' }));
    const panel = screen.getByRole('complementary', { name: 'Fields' });
    const pov = within(panel).getByLabelText('Point of view') as HTMLInputElement;
    expect(pov.value).toBe('Anna');
    const act = within(panel).getByLabelText('Act') as HTMLInputElement;
    fireEvent.focus(act);
    fireEvent.change(act, { target: { value: '' } });
    fireEvent.blur(act);
    const list = within(panel).getByLabelText('Props') as HTMLInputElement;
    fireEvent.focus(list);
    fireEvent.change(list, { target: { value: 'rope, lamp,' } });
    expect(list.value).toBe('rope, lamp,');
    fireEvent.blur(list);
    expect(list.value).toBe('rope, lamp');
    fireEvent.click(within(panel).getByLabelText('Done'));
    fireEvent.change(within(panel).getByLabelText('State'), { target: { value: 'Final' } });
    fireEvent.blur(within(panel).getByLabelText('State'));
    await waitFor(() => {
      const saves = calls.filter((call) => call.command === 'update_card' || call.command === 'persist_card_draft');
      expect(saves[saves.length - 1]?.args[3]).toEqual({ pov: 'Anna', props: ['rope', 'lamp'], done: true, state: 'Final' });
    });
  });

  it('shows in the Fields panel the fields that fit the card, and the others when asked', async () => {
    const fields = [
      { key: 'done', label: 'Completed step', kind: { type: 'flag' } },
      { key: 'role', label: 'Role', kind: { type: 'text' } },
      { key: 'wound', label: 'Wound', kind: { type: 'text' } },
    ];
    const lessons = {
      id: 'b1',
      name: 'Lessons',
      columns: [{ id: 'k1', name: 'Start', placements: [{ card: 'c1' }] }],
      settings: { cardFaceFields: ['done'], emphasizedFields: [], publish: { columns: [], includeFields: [] } },
    };
    const withFields = { ...project, fields, boards: [lessons] } as unknown as Project;
    setup('Meet', {}, (editor) => editor({ project: withFields, card: withFields.cards[0] }));
    fireEvent.click(await screen.findByRole('button', { name: 'Fields' }));
    const panel = screen.getByRole('complementary', { name: 'Fields' });
    expect(within(panel).getByLabelText('Completed step')).toBeTruthy();
    expect(within(panel).queryByLabelText('Role')).toBeNull();
    expect(within(panel).queryByLabelText('Wound')).toBeNull();
    fireEvent.click(within(panel).getByRole('button', { name: 'Show all fields (2 more)' }));
    expect(within(panel).getByLabelText('Wound')).toBeTruthy();
    fireEvent.click(within(panel).getByRole('button', { name: 'Show only the fields of this card' }));
    expect(within(panel).queryByLabelText('Wound')).toBeNull();
  });

  it('in distraction-free mode hides its bar and plain-draws links until the author lets them back in', async () => {
    let session: EditorSession | null = null;
    function Window({ editor }: { editor: (extra: Partial<CardEditorProps>) => ReactElement }) {
      // The window's mode and the chrome it lets back in, as a window holds them.
      const [on, setOn] = useState(false);
      const [allowed, setAllowed] = useState<ReadonlySet<ChromeKey>>(new Set());
      const allowances = { distractionFree: on, allowed, toggle: (key: ChromeKey) => setAllowed((held) => toggledAllowance(held, key)) };
      const switchMode = (next: boolean) => {
        setOn(next);
        setAllowed((held) => allowedAfterSwitch(next, held));
      };
      return (
        <DistractionFreeAllowances value={allowances}>
          <button type="button" onClick={() => allowances.toggle('toolbar')}>
            Let the toolbar in
          </button>
          {editor({ distractionFree: on, onDistractionFreeChange: switchMode, onRegisterEditorSession: (s) => (session = s) })}
        </DistractionFreeAllowances>
      );
    }
    setup('Meet [[Anna Lee|Anna]] today.', {}, (editor) => <Window editor={editor} />);
    const surface = await screen.findByRole('region', { name: 'Card: Opening' });
    await screen.findByRole('toolbar', { name: 'Formatting' });
    act(() => session!.toggleDistractionFree());
    expect(session!.distractionFree).toBe(true);
    expect(screen.queryByRole('toolbar', { name: 'Formatting' })).toBeNull();
    expect(screen.queryByRole('button', { name: 'Markdown view' })).toBeNull();
    expect(surface.className).toContain('editor-quiet-links');
    fireEvent.click(screen.getByRole('button', { name: 'Let the toolbar in' }));
    await screen.findByRole('toolbar', { name: 'Formatting' });
    act(() => session!.setDistractionFree(false));
    expect(session!.distractionFree).toBe(false);
    expect(surface.className).not.toContain('editor-quiet-links');
    // Entering the mode again lets nothing in.
    act(() => session!.toggleDistractionFree());
    expect(screen.queryByRole('toolbar', { name: 'Formatting' })).toBeNull();
  });

  it.each([
    ['Meet [[Anna Lee|Anna]] today.', 'Anna', true],
    ['Meet [[anna lee|Anna]] today.', 'Anna', false],
  ])('a click on the link in %j shows its menu; Open is offered: %s', async (body, label, opens) => {
    const { host } = setup(body);
    const link = await screen.findByText(label);
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    act(() => {
      link.dispatchEvent(click);
    });
    expect(click.defaultPrevented).toBe(true);
    const menu = await screen.findByRole('menu', { name: 'Wiki-link' });
    const open = within(menu).getByRole('menuitem', { name: 'Open' }) as HTMLButtonElement;
    expect(open.disabled).toBe(!opens);
    expect(host.onNavigateCard).not.toHaveBeenCalled();
    fireEvent.click(open);
    if (opens) await waitFor(() => expect(host.onNavigateCard).toHaveBeenCalledWith('c2'));
    else expect(host.onNavigateCard).not.toHaveBeenCalled();
  });

  it('offers cards while "[[" is typed in the Markdown view and puts the chosen link in place of the query', async () => {
    setup('Meet');
    await screen.findByText('Meet');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    area.focus();
    fireEvent.change(area, { target: { value: 'Meet [[an' } });
    const picker = await screen.findByRole('dialog', { name: 'Wiki-link picker' });
    const options = within(picker).getAllByRole('option').map((option) => option.textContent);
    expect(options).toEqual(['Anna Lee', 'Create “an”']);
    fireEvent.change(within(picker).getByPlaceholderText('Optional'), { target: { value: ' Anna ' } });
    fireEvent.keyDown(area, { key: 'Enter' });
    await waitFor(() => expect(area.value).toBe('Meet [[Anna Lee|Anna]]'));
    expect(screen.queryByRole('dialog', { name: 'Wiki-link picker' })).toBeNull();
    // A closing bracket ends the query; Escape keeps the typed text and the picker stays closed.
    fireEvent.change(area, { target: { value: 'Meet [[Op' } });
    await screen.findByRole('dialog', { name: 'Wiki-link picker' });
    fireEvent.keyDown(area, { key: 'Escape' });
    expect(screen.queryByRole('dialog', { name: 'Wiki-link picker' })).toBeNull();
    fireEvent.change(area, { target: { value: 'Meet [[Ope' } });
    expect(screen.queryByRole('dialog', { name: 'Wiki-link picker' })).toBeNull();
    expect(area.value).toBe('Meet [[Ope');
  });

  it('expands a "/" trigger in the Markdown view, and one undo brings the typed query back', async () => {
    const textExpansions = [
      { trigger: 'cap', replacement: 'the captain' },
      { trigger: 'Capt', replacement: 'Captain Reed' },
    ];
    setup('Meet', { textExpansions });
    await screen.findByText('Meet');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    area.focus();
    fireEvent.change(area, { target: { value: 'Meet /CA' } });
    const picker = await screen.findByRole('dialog', { name: 'Text expansions' });
    expect(within(picker).getAllByRole('option').map((option) => option.textContent)).toEqual(['capthe captain', 'CaptCaptain Reed']);
    fireEvent.change(area, { target: { value: 'Meet /capx' } });
    await screen.findByText('No matching expansions.');
    // With nothing listed, Enter is the editor's own.
    expect(fireEvent.keyDown(area, { key: 'Enter' })).toBe(true);
    fireEvent.change(area, { target: { value: 'Meet /cap' } });
    await waitFor(() => expect(within(screen.getByRole('dialog', { name: 'Text expansions' })).getAllByRole('option')).toHaveLength(2));
    fireEvent.keyDown(area, { key: 'ArrowDown' });
    fireEvent.keyDown(area, { key: 'ArrowDown' });
    fireEvent.keyDown(area, { key: 'ArrowUp' });
    fireEvent.keyDown(area, { key: 'Tab' });
    await waitFor(() => expect(area.value).toBe('Meet the captain'));
    expect(screen.queryByRole('dialog', { name: 'Text expansions' })).toBeNull();
    fireEvent.keyDown(area, { key: 'z', code: 'KeyZ', ctrlKey: true });
    expect(area.value).toBe('Meet /cap');
  });

  it('edits the raw text with its own undo, apart from the project undo', async () => {
    const { host, calls } = setup('First line.');
    await screen.findByText('First line.');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    expect(area.value).toBe('First line.');
    fireEvent.change(area, { target: { value: 'First line. Second.' } });
    fireEvent.keyDown(area, { key: 'z', code: 'KeyZ', ctrlKey: true });
    expect(area.value).toBe('First line.');
    fireEvent.keyDown(area, { key: 'z', code: 'KeyZ', ctrlKey: true });
    await waitFor(() => expect(host.onProjectUndo).toHaveBeenCalledWith(false));
    fireEvent.change(area, { target: { value: 'Raw edit.' } });
    await waitFor(() => expect(calls.some((c) => c.command === 'persist_card_draft' && c.args[2] === 'Raw edit.')).toBe(true));
  });

  it('splits the raw text at the caret', async () => {
    const { host } = setup('Before after');
    await screen.findByText('Before after');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    area.focus();
    area.setSelectionRange(6, 6);
    fireEvent.keyDown(area, { key: '.', code: 'Period', ctrlKey: true, shiftKey: true });
    await waitFor(() => expect(host.onSplitCard).toHaveBeenCalledWith('c1', 'Before', ' after', 'stay'));
    await waitFor(() => expect(area.value).toBe('Before'));
  });

  it('finds in the raw text: "previous" on a fresh search selects the last match, and replaces all', async () => {
    setup('One and one and ONE.');
    await screen.findByText('One and one and ONE.');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    fireEvent.keyDown(area, { key: 'h', code: 'KeyH', ctrlKey: true });
    const find = await screen.findByRole('searchbox', { name: 'Find' });
    fireEvent.change(find, { target: { value: 'one' } });
    fireEvent.keyDown(find, { key: 'Enter', shiftKey: true });
    expect([area.selectionStart, area.selectionEnd]).toEqual([16, 19]);
    expect(screen.getByText('3 of 3')).toBeTruthy();
    fireEvent.keyDown(find, { key: 'Enter' });
    expect(area.selectionStart).toBe(0);
    fireEvent.change(screen.getByRole('textbox', { name: 'Replace with' }), { target: { value: 'two' } });
    fireEvent.click(screen.getByRole('button', { name: 'Replace all' }));
    expect(area.value).toBe('two and two and two.');
  });
});

describe('the note bar', () => {
  const drafts = (calls: { command: string; args: unknown[] }[]) =>
    calls.filter((call) => call.command === 'persist_card_draft').map((call) => call.args[2] as string);

  it('adds a footnote at the caret of the rich editor and its definition after the notes there are', async () => {
    let session: EditorSession | null = null;
    const { calls } = setup('She left.\n\n[^1]: First.', { onRegisterEditorSession: (s) => (session = s) });
    await screen.findByText('She left.');
    // The notes block is not shown in the page.
    expect(screen.queryByText(/First\./)).toBeNull();
    // The caret after "left.": the editor behind the page's element, as the author's click would place it.
    const page = document.querySelector('.ProseMirror') as HTMLElement & { editor: Editor };
    act(() => void page.editor.commands.setTextSelection(10));
    act(() => session!.openNote('footnote'));
    const bar = await screen.findByRole('form', { name: 'Footnote' });
    expect(within(bar).getByText('[^2]')).toBeTruthy();
    const add = within(bar).getByRole('button', { name: 'Add footnote' }) as HTMLButtonElement;
    expect(add.disabled).toBe(true);
    fireEvent.change(within(bar).getByRole('textbox', { name: 'Footnote text' }), { target: { value: 'At dawn.' } });
    fireEvent.click(add);
    expect(screen.queryByRole('form', { name: 'Footnote' })).toBeNull();
    await waitFor(() => expect(drafts(calls).slice(-1)[0]).toBe('She left.[^2]\n\n[^1]: First.\n[^2]: At dawn.'), { timeout: 8000 });
  });

  it('in the Markdown view puts a reference in place of the selection, and edits it on its marker', async () => {
    let session: EditorSession | null = null;
    const { calls } = setup('Quote this.', { onRegisterEditorSession: (s) => (session = s) });
    await screen.findByText('Quote this.');
    fireEvent.click(screen.getByRole('button', { name: 'Markdown view' }));
    const area = (await screen.findByRole('textbox', { name: 'Card body (Markdown)' })) as HTMLTextAreaElement;
    area.focus();
    area.setSelectionRange(6, 10);
    fireEvent.select(area);
    act(() => session!.openNote('reference'));
    let bar = await screen.findByRole('form', { name: 'Reference' });
    expect(within(bar).getByText('[@ref]')).toBeTruthy();
    fireEvent.change(within(bar).getByRole('textbox', { name: 'Reference text' }), { target: { value: 'Book, p. 3' } });
    fireEvent.submit(bar);
    await waitFor(() => expect(area.value).toBe('Quote [@ref].\n\n[@ref]: Book, p. 3'));

    // On the marker the bar edits that reference; Escape leaves it unchanged.
    area.setSelectionRange(8, 8);
    fireEvent.select(area);
    act(() => session!.openNote('reference'));
    bar = await screen.findByRole('form', { name: 'Reference' });
    const text = within(bar).getByRole('textbox', { name: 'Reference text' }) as HTMLInputElement;
    expect(text.value).toBe('Book, p. 3');
    fireEvent.change(text, { target: { value: 'Book, p. 4' } });
    fireEvent.click(within(bar).getByRole('button', { name: 'Change reference' }));
    await waitFor(() => expect(area.value).toBe('Quote [@ref].\n\n[@ref]: Book, p. 4'));
    act(() => session!.openNote('footnote'));
    fireEvent.keyDown(await screen.findByRole('textbox', { name: 'Footnote text' }), { key: 'Escape' });
    expect(screen.queryByRole('form', { name: 'Footnote' })).toBeNull();
    await waitFor(() => expect(drafts(calls)).toContain('Quote [@ref].\n\n[@ref]: Book, p. 4'), { timeout: 8000 });
  });
});

describe('a match of Find in Project opened in the card', () => {
  it.each([
    ['the numbered occurrence in the title', { card: 'c1', field: 'title', query: 'N', occurrence: 1 }, [5, 6], true],
    ['the first when there are fewer', { card: 'c1', field: 'title', query: 'n', occurrence: 7 }, [3, 4], true],
    ['nothing in another field', { card: 'c1', field: 'mood', query: 'n', occurrence: 0 }, null, true],
    ['nothing for another card', { card: 'c2', field: 'title', query: 'n', occurrence: 0 }, null, false],
  ])('selects %s', async (_, focusMatch, range, handled) => {
    const onFocusHandled = vi.fn();
    setup('Body text.', { focusMatch, onFocusHandled });
    await screen.findByText('Body text.');
    const title = screen.getByRole('textbox', { name: 'Card title' }) as HTMLInputElement;
    if (handled) await waitFor(() => expect(onFocusHandled).toHaveBeenCalledTimes(1));
    else expect(onFocusHandled).not.toHaveBeenCalled();
    if (range) {
      expect(document.activeElement).toBe(title);
      expect([title.selectionStart, title.selectionEnd]).toEqual(range);
    } else expect(document.activeElement).not.toBe(title);
  });
});

describe('a line a link named, opened in the card', () => {
  const lines = 'Harbour.\n\nThe tide came in.\n\nLast line.';
  it.each([
    ['the start of that line', 3, 'The tide came in.', 0, false],
    ['after the words above an empty line', 2, 'Harbour.', 'Harbour.'.length, false],
    ['the start of the last line', 5, 'Last line.', 0, false],
    ['the start of the last line for a line past the end, which is stale', 9, 'Last line.', 0, true],
  ])('puts the caret at %s', async (_name, line, paragraph, offset, stale) => {
    const onBodyLineHandled = vi.fn();
    setup(lines, { bodyLineFocus: { card: 'c1', line }, onBodyLineHandled });
    await screen.findByText('Last line.');
    await waitFor(() => expect(onBodyLineHandled.mock.calls).toEqual([[stale]]));
    const editor = (document.querySelector('.ProseMirror') as HTMLElement & { editor: Editor }).editor;
    const { $from, empty } = editor.state.selection;
    expect([$from.parent.textContent, $from.parentOffset, empty]).toEqual([paragraph, offset, true]);
    await waitFor(() => expect(editor.isFocused).toBe(true));
  });

  it('leaves the card alone for a line of another card', async () => {
    const onBodyLineHandled = vi.fn();
    setup(lines, { bodyLineFocus: { card: 'c2', line: 3 }, onBodyLineHandled });
    await screen.findByText('Last line.');
    expect(onBodyLineHandled).not.toHaveBeenCalled();
    const editor = (document.querySelector('.ProseMirror') as HTMLElement & { editor: Editor }).editor;
    expect(editor.state.selection.$from.parent.textContent).toBe('Harbour.');
  });
});

const withField = {
  ...project,
  fields: [{ key: 'pov', label: 'Point of view', kind: { type: 'text' } }],
  cards: [{ ...project.cards[0], fields: { pov: 'Anna' } }, project.cards[1]],
} as Project;
// The page's tasks run out (the saves' promise chains), as they do between two of the author's actions.
const settle = async () => {
  for (let i = 0; i < 5; i++) await act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
};
/** What the editor hands its host: its session, its save and its draft flush. */
type Held = { session: EditorSession | null; save: (() => Promise<void>) | null; flush: (() => Promise<void>) | null };
/** The card with a field value, its host's hold of the editor's saves, and what was sent. */
function setupHeld(body: string) {
  const held: Held = { session: null, save: null, flush: null };
  const shown = setup(body, {
    project: withField,
    card: withField.cards[0],
    onRegisterEditorSession: (session) => (held.session = session),
    onRegisterSave: (save) => (held.save = save),
    onRegisterDraftFlush: (flush) => (held.flush = flush),
  });
  const sent = () => shown.calls.filter((call) => call.command !== 'load_card_body');
  return { ...shown, held, sent };
}

describe('a card only looked at', () => {
  // A body as another program wrote it: the editor's Markdown of it is not the same text.
  const READ = 'Meet [[Anna Lee|Anna]] today.  \nA hard break.\n\n<!-- kept -->\n\n~~~\ncode\n~~~';
  const LOOKS: [string, (held: Held) => Promise<void> | void][] = [
    ['the title clicked into and left', () => {
      const title = screen.getByLabelText('Card title');
      fireEvent.focus(title);
      fireEvent.blur(title);
    }],
    ['a field clicked into and left', async () => {
      fireEvent.click(screen.getByRole('button', { name: 'Fields' }));
      const pov = within(screen.getByRole('complementary', { name: 'Fields' })).getByLabelText('Point of view');
      fireEvent.focus(pov);
      fireEvent.blur(pov);
    }],
    ['a card link opened', async () => {
      act(() => {
        screen.getByText('Anna').dispatchEvent(new MouseEvent('click', { bubbles: true, cancelable: true }));
      });
      fireEvent.click(within(await screen.findByRole('menu', { name: 'Wiki-link' })).getByRole('menuitem', { name: 'Open' }));
    }],
    ['the Markdown view shown and left', async (held) => {
      await act(async () => held.session!.toggleMarkdownView());
      await screen.findByRole('textbox', { name: 'Card body (Markdown)' });
      await act(async () => held.session!.toggleMarkdownView());
    }],
    ['saved by the host (another card opened, the Save command)', (held) => act(() => held.save!())],
    ['its drafts flushed by the host (a project undo)', (held) => act(() => held.flush!())],
    ['the window closing', () => act(() => flushAllDrafts())],
    ['closed', () => cleanup()],
  ];
  it.each(LOOKS)('sends nothing when %s', async (_name, look) => {
    const { held, host, sent } = setupHeld(READ);
    await screen.findByText('Anna');
    await look(held);
    await settle();
    expect(sent()).toEqual([]);
    expect(host.onError).not.toHaveBeenCalledWith(expect.any(String));
  });
});

describe('what the author typed, with the focus still where it was typed', () => {
  // How each of the surface's saves is reached from the page.
  const TRIGGERS: Record<SavePath, [string, (held: Held) => unknown][]> = {
    draftFlush: [
      ['its drafts flushed by the host (a project undo)', (held) => held.flush!()],
      ['the window closing or the program quitting', () => flushAllDrafts()],
    ],
    saveNow: [['saved by the host (another card opened, the Save command)', (held) => held.save!()]],
    removal: [['closed (its tab, its modal, the view changed)', () => cleanup()]],
  };
  // What a save sends when something was typed.
  const SENDS: Record<SavePath, string[]> = {
    draftFlush: ['persist_card_draft'],
    saveNow: ['persist_card_draft', 'update_card'],
    removal: ['persist_card_draft', 'update_card'],
  };
  // The card as loaded, and each part as typed, the focus left in the part's input.
  const LOADED = { title: 'Opening', body: 'Meet', fields: { pov: 'Anna' } };
  const TYPED = { title: 'Closing time', body: 'Meet the keeper', fields: { pov: 'Ben' } };
  const TYPE: Record<keyof typeof TYPED, () => void> = {
    title: () => {
      const title = screen.getByLabelText('Card title');
      fireEvent.focus(title);
      fireEvent.change(title, { target: { value: TYPED.title } });
    },
    body: () => {
      const body = document.querySelector('.ProseMirror') as HTMLElement & { editor?: Editor };
      body.editor!.commands.insertContentAt(body.editor!.state.doc.content.size - 1, ' the keeper');
    },
    fields: () => {
      const pov = within(screen.getByRole('complementary', { name: 'Fields' })).getByLabelText('Point of view');
      fireEvent.focus(pov);
      fireEvent.change(pov, { target: { value: TYPED.fields.pov } });
    },
  };
  const PARTS = Object.keys(TYPE) as (keyof typeof TYPED)[];
  // Nothing, each part alone, and the body typed before the title is clicked into and typed.
  const EDITS: (keyof typeof TYPED)[][] = [[], ...PARTS.map((part) => [part]), ['body', 'title']];
  const CASES = SAVE_PATHS.flatMap((path) =>
    (TRIGGERS[path] ?? [[`${path} reached from the page`, () => undefined]]).flatMap(([trigger, run]) =>
      EDITS.map((edited) => [trigger, edited.join(' and ') || 'nothing', path, run, edited] as const),
    ),
  );

  it.each(CASES)('%s, with %s typed, sends it', async (_trigger, _what, path, run, edited) => {
    expect(TRIGGERS[path], `the page reaches the save ${path}`).toBeDefined();
    const { held, host, sent } = setupHeld(LOADED.body);
    await screen.findByText('Meet');
    fireEvent.click(screen.getByRole('button', { name: 'Fields' }));
    act(() => {
      for (const part of edited) TYPE[part]();
      void run(held);
    });
    await settle();
    const expected = Object.fromEntries(PARTS.map((part) => [part, edited.includes(part) ? TYPED[part] : LOADED[part]]));
    await waitFor(() => expect(sent().map((call) => call.command)).toEqual(edited.length === 0 ? [] : SENDS[path]));
    // Each save starts from the text last saved: the draft from the card as loaded, the update from the draft.
    for (const call of sent()) {
      expect(call.args).toEqual(['c1', expected.title, expected.body, expected.fields, call.command === 'persist_card_draft' ? LOADED : expected]);
    }
    expect(host.onError).not.toHaveBeenCalledWith(expect.any(String));
  });
});

describe('a card opened for writing', () => {
  const nextFrames = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => requestAnimationFrame(() => resolve()))));
  const bodyEditor = () => (document.querySelector('.ProseMirror') as HTMLElement & { editor: Editor }).editor;
  // Where the focus is between the editor's being made and its next frame, and where it ends.
  const CASES: [string, (() => void) | null, () => HTMLElement, number | null][] = [
    ['with the focus nowhere: the body takes it, the caret at the start', null, () => bodyEditor().view.dom, 1],
    ['with the author gone on to the title meanwhile: the title keeps it', () => screen.getByLabelText('Card title').focus(), () => screen.getByLabelText('Card title'), null],
  ];
  it.each(CASES)('%s', async (_name, meanwhile, holder, caret) => {
    const text = 'The lamp. The harbour';
    setup(text, { autofocus: true, card: { ...project.cards[0], body: text } });
    await screen.findByText('The lamp. The harbour');
    meanwhile?.();
    await nextFrames();
    expect(document.activeElement).toBe(holder());
    if (caret !== null) expect(bodyEditor().state.selection.from).toBe(caret);
  });
});

// What each surface is given besides the card; the continuous document hands the body it holds.
const SURFACE_PROPS: Record<CardSurface, (card: Card) => Partial<CardEditorProps>> = {
  tab: () => ({}),
  'card-window': () => ({}),
  continuous: (card) => ({
    continuous: { columnLine: null, previousId: null, nextId: null, onSequenceNavigate: () => {}, navigating: false, autofocus: null },
    card: { ...card, body: 'Meet' },
  }),
};

describe('a version of the card from elsewhere reaching it while the author writes', () => {
  const VIEWS = ['the rich editor', 'the Markdown view'] as const;
  const CASES = CARD_SURFACES.flatMap((surface) =>
    VIEWS.flatMap((view) => [true, false].map((typed) => [surface, view, typed ? 'with words typed' : 'untouched', typed] as const)),
  );
  const OUTSIDE = 'Meet the stranger at noon';

  it.each(CASES)('in %s, %s, %s', async (surface, view, _what, typed) => {
    expect(SURFACE_PROPS[surface], `the props of the surface ${surface}`).toBeDefined();
    let disk = 'Meet';
    const calls: { command: string; args: unknown[] }[] = [];
    const answer = (command: string, value: () => unknown) => (...args: unknown[]) => {
      calls.push({ command, args });
      return Promise.resolve(value());
    };
    const openState = () => ({ kind: 'project-open', root: '/p', project, history: { canUndo: true, canRedo: false } });
    const backend = {
      loadCardBody: answer('load_card_body', () => disk),
      persistCardDraft: answer('persist_card_draft', () => ({ canUndo: true, canRedo: false })),
      updateCard: answer('update_card', openState),
      workspaceState: answer('workspace_state', openState),
    } as unknown as Backend;
    const onError = vi.fn();
    let session: EditorSession | null = null;
    const shown = (card: Card) => (
      <CardEditor backend={backend} project={project} projectRoot="/p" card={card} surface={surface} autofocus={false}
        onNavigateCard={vi.fn()} onSplitCard={vi.fn(async () => null)} onProjectUndo={vi.fn(async () => {})} onError={onError}
        onRegisterEditorSession={(s) => (session = s)} {...SURFACE_PROPS[surface](card)} />
    );
    const { rerender } = render(shown(project.cards[0]));
    await screen.findByText('Meet');
    const markdown = view === 'the Markdown view';
    if (markdown) {
      await act(async () => session!.toggleMarkdownView());
      await screen.findByRole('textbox', { name: 'Card body (Markdown)' });
    }
    const area = () => screen.queryByRole('textbox', { name: 'Card body (Markdown)' }) as HTMLTextAreaElement | null;
    const rich = () => document.querySelector('.ProseMirror') as HTMLElement & { editor?: Editor };
    if (typed) {
      act(() => {
        if (markdown) fireEvent.change(area()!, { target: { value: 'Meet the keeper' } });
        else rich().editor!.commands.insertContentAt(rich().editor!.state.doc.content.size - 1, ' the keeper');
      });
    }
    // The file changed outside is read in: the project's state gives the card another summary.
    disk = OUTSIDE;
    rerender(shown({ ...project.cards[0], bodyExcerpt: OUTSIDE, bodyWordCount: 5 }));
    await settle();
    const seen = () => (markdown ? area()!.value : rich().textContent);
    const drafts = () => calls.filter((call) => call.command === 'persist_card_draft').map((call) => call.args[2]);
    if (typed) {
      await waitFor(() => expect(drafts()).toContain('Meet the keeper'));
      expect(seen()).toBe('Meet the keeper');
      expect(onError).toHaveBeenCalledWith(keptOverOutsideMessage('Opening'));
      expect(onError.mock.calls[onError.mock.calls.length - 1]).toEqual([keptOverOutsideMessage('Opening')]);
    } else {
      await waitFor(() => expect(seen()).toBe(OUTSIDE));
      expect(drafts()).toEqual([]);
      expect(onError).not.toHaveBeenCalledWith(expect.any(String));
    }
  });
});

// What a drag does in the body, done with the keys.
describe('files and images of the body by the keys', () => {
  const bodyEditor = () => (document.querySelector('.ProseMirror') as HTMLElement & { editor: Editor }).editor;
  const drafts = (calls: { command: string; args: unknown[] }[]) => calls.filter((call) => call.command === 'persist_card_draft').map((call) => call.args[2] as string);
  /** A clipboard of the page's own: what a cut writes, a paste reads. */
  const clipboard = (files: File[] = []) => {
    const held = new Map<string, string>();
    return { files, items: [], types: [] as string[], clearData: () => held.clear(), setData: (type: string, text: string) => void held.set(type, text), getData: (type: string) => held.get(type) ?? '' };
  };

  it('takes pasted files at the caret as it takes dropped ones', async () => {
    const { calls } = setup('She left.');
    await screen.findByText('She left.');
    act(() => void bodyEditor().commands.setTextSelection(10));
    const file = new File(['plan'], 'plan.txt', { type: 'text/plain' });
    fireEvent.paste(bodyEditor().view.dom, { clipboardData: clipboard([file]) });
    await waitFor(() => expect(calls.filter((call) => call.command === 'store_card_attachment').map((call) => call.args[0])).toEqual(['plan.txt']));
    await waitFor(() => expect(drafts(calls).slice(-1)[0]).toMatch(/^She left\.[\s\S]*plan\.txt/));
  });

  it('moves an image of the body by cut and paste', async () => {
    const { calls } = setup('One ![](images/lamp.png) two.\n\nThree.');
    await screen.findByText(/Three\./);
    const editor = bodyEditor();
    let image = -1;
    editor.state.doc.descendants((node, pos) => void (node.type.name === 'image' && (image = pos)));
    expect(image).toBeGreaterThan(0);
    const data = clipboard();
    act(() => void editor.commands.setNodeSelection(image));
    fireEvent.cut(editor.view.dom, { clipboardData: data });
    act(() => void editor.commands.setTextSelection(editor.state.doc.content.size - 1));
    fireEvent.paste(editor.view.dom, { clipboardData: data });
    await waitFor(() => expect(drafts(calls).slice(-1)[0]).toBe('One two.\n\nThree.![](images/lamp.png)'));
  });
});

describe('the author\u2019s own save meeting a version of the card from elsewhere', () => {
  const fields = [{ key: 'pov', label: 'Point of view', kind: { type: 'text' } }];
  const withPov = { ...project, fields, cards: [{ ...project.cards[0], fields: { pov: 'Anna' } }, project.cards[1]] } as Project;
  const CASES = CARD_SURFACES.flatMap((surface) => [[surface, 'other parts', false], [surface, 'the same part', true]] as const);

  it.each(CASES)('in %s, changed elsewhere in %s', async (surface, _what, sameBody) => {
    expect(SURFACE_PROPS[surface], `the props of the surface ${surface}`).toBeDefined();
    const calls: { command: string; args: unknown[] }[] = [];
    const answer = (command: string, value: (...args: unknown[]) => unknown) => (...args: unknown[]) => {
      calls.push({ command, args });
      return Promise.resolve(value(...args));
    };
    const openState = () => ({ kind: 'project-open', root: '/p', project: withPov, history: { canUndo: true, canRedo: false } });
    // Another program changed the title and a field (or the body too): the draft writes only the body.
    const backend = {
      loadCardBody: answer('load_card_body', () => 'Meet'),
      persistCardDraft: answer('persist_card_draft', (_card, _title, body, _fields) => ({
        canUndo: true,
        canRedo: false,
        changedElsewhere: sameBody
          ? { card: { title: 'Opening', body, fields: { pov: 'Anna' } }, kept: ['body'] }
          : { card: { title: 'Opening at dawn', body, fields: { pov: 'Ben' } }, kept: [] },
      })),
      updateCard: answer('update_card', openState),
      workspaceState: answer('workspace_state', openState),
    } as unknown as Backend;
    const onError = vi.fn();
    render(
      <CardEditor backend={backend} project={withPov} projectRoot="/p" card={withPov.cards[0]} surface={surface} autofocus={false}
        onNavigateCard={vi.fn()} onSplitCard={vi.fn(async () => null)} onProjectUndo={vi.fn(async () => {})} onError={onError}
        {...SURFACE_PROPS[surface](withPov.cards[0])} />,
    );
    await screen.findByText('Meet');
    fireEvent.click(await screen.findByRole('button', { name: 'Fields' }));
    const rich = document.querySelector('.ProseMirror') as HTMLElement & { editor?: Editor };
    act(() => {
      rich.editor!.commands.insertContentAt(rich.editor!.state.doc.content.size - 1, ' the keeper');
    });
    await waitFor(() => expect(calls.some((call) => call.command === 'persist_card_draft')).toBe(true));
    await settle();
    const title = screen.getByRole('textbox', { name: 'Card title' }) as HTMLInputElement;
    const pov = within(screen.getByRole('complementary', { name: 'Fields' })).getByLabelText('Point of view') as HTMLInputElement;
    expect(rich.textContent).toBe('Meet the keeper');
    if (sameBody) {
      expect(onError.mock.calls[onError.mock.calls.length - 1]).toEqual([keptOverOutsideMessage('Opening')]);
      expect([title.value, pov.value]).toEqual(['Opening', 'Anna']);
    } else {
      await waitFor(() => expect([title.value, pov.value]).toEqual(['Opening at dawn', 'Ben']));
      expect(onError).not.toHaveBeenCalledWith(expect.any(String));
    }
  });
});
