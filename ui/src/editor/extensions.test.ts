import { beforeAll, describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { editorWith, mountedEditorWith } from './testEditors';
import { withoutLayout } from '../test/noLayout';

/** Presses a key as the editor's keymaps see it; answers whether a keymap took it. */
function press(editor: Editor, key: string) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  return editor.view.someProp('handleKeyDown', (handle) => handle(editor.view, event)) ?? false;
}

/** Types text as the page's input would: the editor's text-input handlers first, then the insertion. */
function type(editor: Editor, text: string) {
  for (const char of text) {
    const { from, to } = editor.state.selection;
    const taken = editor.view.someProp('handleTextInput', (handle) => handle(editor.view, from, to, char, () => editor.state.tr));
    if (!taken) editor.view.dispatch(editor.state.tr.insertText(char, from, to));
  }
}

const caretAtEnd = (editor: Editor) =>
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.atEnd(editor.state.doc)));

describe('the editor keys', () => {
  it('starts a normal paragraph after a title heading and turns an empty heading into a paragraph', () => {
    const editor = editorWith('<h1 class="title">Chapter</h1>');
    caretAtEnd(editor);
    expect(press(editor, 'Enter')).toBe(true);
    expect(editor.getHTML()).toBe('<h1 class="title">Chapter</h1><p></p>');

    const middle = editorWith('<h1>Hello world</h1>');
    middle.view.dispatch(middle.state.tr.setSelection(TextSelection.create(middle.state.doc, 6)));
    press(middle, 'Enter');
    expect(middle.getHTML()).toBe('<h1>Hello</h1><p> world</p>');

    const empty = editorWith('<h2></h2>');
    caretAtEnd(empty);
    press(empty, 'Enter');
    expect(empty.getHTML()).toBe('<p></p>');
  });

  it('takes back one word and its separator per undo step', () => {
    const editor = editorWith('<p></p>');
    caretAtEnd(editor);
    type(editor, 'one two three');
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe('one two');
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe('one');
  });

  it('closes the undo step at a separator on the change the typing makes, with no change of its own', () => {
    const editor = editorWith('<p></p>');
    caretAtEnd(editor);
    const changes: boolean[] = [];
    editor.on('transaction', ({ transaction }) => changes.push(transaction.docChanged));
    type(editor, 'one two');
    // One change per character typed: the separator's close rides on its own insertion.
    expect(changes).toEqual(Array(7).fill(true));
    type(editor, ' ');
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe('one two');
    editor.commands.undo();
    expect(editor.state.doc.textContent).toBe('one');
  });

  it('moves a screenplay line through the elements with Tab and starts the following element with Enter', () => {
    const editor = editorWith('<p data-screenplay-element="character">ANNA</p>', true);
    caretAtEnd(editor);
    press(editor, 'Enter');
    const elements = () => [...editor.getHTML().matchAll(/data-screenplay-element="([a-z-]+)"/g)].map((m) => m[1]);
    expect(elements()).toEqual(['character', 'dialogue']);
    press(editor, 'Tab');
    expect(elements()).toEqual(['character', 'parenthetical']);
    press(editor, 'Tab');
    press(editor, 'Tab');
    expect(elements()).toEqual(['character', 'scene-heading']);
  });
});

/** A key press as the page delivers it to the editor; answers whether the browser was kept from inserting it. */
function keyPress(editor: Editor, char: string, init: KeyboardEventInit = {}) {
  const event = new KeyboardEvent('keypress', { key: char, charCode: char.charCodeAt(0), bubbles: true, cancelable: true, ...init });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('typed keys', () => {
  it('inserts a printable key at the caret and over a selection within a block, keeping the marks typed with', () => {
    const editor = editorWith('<p>Hello world</p>');
    caretAtEnd(editor);
    expect(keyPress(editor, '!')).toBe(true);
    expect(editor.getHTML()).toBe('<p>Hello world!</p>');

    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 7, 12)));
    expect(keyPress(editor, 'W')).toBe(true);
    expect(editor.getHTML()).toBe('<p>Hello W!</p>');
    expect(editor.state.selection.from).toBe(8);

    editor.commands.toggleBold();
    keyPress(editor, 'x');
    expect(editor.getHTML()).toBe('<p>Hello W<strong>x</strong>!</p>');
  });

  it('asks the text input handlers first, as for a key read from the page', () => {
    const editor = editorWith('<p></p>');
    caretAtEnd(editor);
    for (const char of '# Title') keyPress(editor, char);
    expect(editor.getHTML()).toBe('<h1>Title</h1>');
    // A separator typed this way still closes the undo step of the word before it.
    for (const char of ' one two') keyPress(editor, char);
    editor.commands.undo();
    expect(editor.getHTML()).toBe('<h1>Title one</h1>');
  });

  it.each([
    ['Enter', '\r', {}],
    ['a key with Ctrl', 'a', { ctrlKey: true }],
    ['a key with the system key', 'a', { metaKey: true }],
    ['a key within a composition', 'a', { isComposing: true }],
  ])('leaves %s to the browser and the keymaps', (_name, char, init) => {
    const editor = editorWith('<p>Hello</p>');
    caretAtEnd(editor);
    expect(keyPress(editor, char, init)).toBe(false);
    expect(editor.getHTML()).toBe('<p>Hello</p>');
  });

  it('takes a key with AltGr, which some layouts need for printable characters', () => {
    const editor = editorWith('<p>Hello</p>');
    caretAtEnd(editor);
    expect(keyPress(editor, '@', { ctrlKey: true, altKey: true })).toBe(true);
    expect(editor.getHTML()).toBe('<p>Hello@</p>');
  });
});

describe('the caret after a typed key', () => {
  beforeAll(withoutLayout);
  // The caret is placed in a task after the key or at the next frame, whichever comes first.
  const nextTask = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const domCaret = (editor: Editor) => {
    const selection = document.getSelection();
    return selection?.anchorNode ? editor.view.posAtDOM(selection.anchorNode, selection.anchorOffset) : null;
  };

  it('is placed in the page once the key is handled, where the editor holds it then', async () => {
    const editor = mountedEditorWith('<p>Hello</p>');
    editor.view.focus();
    caretAtEnd(editor);
    expect(domCaret(editor)).toBe(6);

    keyPress(editor, '!');
    expect(editor.getHTML()).toBe('<p>Hello!</p>');
    await nextTask();
    expect(domCaret(editor)).toBe(7);

    // A step placing the caret before the task runs is not undone by it.
    keyPress(editor, '?');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 2)));
    await nextTask();
    expect(domCaret(editor)).toBe(2);
    expect(editor.state.selection.head).toBe(2);
  });

  it('leaves the editor following the selection the author moves after it', async () => {
    const editor = mountedEditorWith('<p>Hello</p>');
    editor.view.focus();
    caretAtEnd(editor);
    keyPress(editor, '!');
    await nextTask();
    expect(domCaret(editor)).toBe(7);
    // A selection change the editor did not make, such as a click, is read as before.
    const at = editor.view.domAtPos(3);
    document.getSelection()?.setBaseAndExtent(at.node, at.offset, at.node, at.offset);
    document.dispatchEvent(new Event('selectionchange'));
    expect(editor.state.selection.head).toBe(3);
  });

  it('is not placed in an editor that lost the focus or was destroyed meanwhile', async () => {
    const editor = mountedEditorWith('<p>Hello</p>');
    const other = document.body.appendChild(document.createElement('input'));
    editor.view.focus();
    caretAtEnd(editor);
    keyPress(editor, '!');
    other.focus();
    await nextTask();
    expect(document.activeElement).toBe(other);

    const dom = editor.view.dom;
    editor.view.focus();
    keyPress(editor, '?');
    editor.destroy();
    other.focus();
    await nextTask();
    expect(document.activeElement).toBe(other);
    expect(dom.isConnected && dom.contains(document.getSelection()?.anchorNode ?? null)).toBe(false);
    other.remove();
  });
});
