import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { editorWith } from './testEditors';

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
