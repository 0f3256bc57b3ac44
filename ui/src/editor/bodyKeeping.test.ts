// Bodies another program wrote, through the first real edit: what the author wrote stays, and
// what the writer spells its own way still means the same.
import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { TextSelection } from '@tiptap/pm/state';
import { readCardBody, writeCardBody } from './bodyFormat';
import { editorWith, mountedEditorWith } from './testEditors';

/** A key press as the page delivers it to the editor. */
function keyPress(editor: Editor, char: string) {
  editor.view.dom.dispatchEvent(new KeyboardEvent('keypress', { key: char, charCode: char.charCodeAt(0), bubbles: true, cancelable: true }));
}

/** A key as the editor's keymaps see it; answers whether a keymap took it. */
function press(editor: Editor, key: string) {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  return editor.view.someProp('handleKeyDown', (handle) => handle(editor.view, event)) ?? false;
}

const caretAt = (editor: Editor, at: number) => editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, at)));

// Every body opens with this paragraph, where the one edit is typed.
const INTRO = 'Intro.';
const EDITED = 'Intro.X';

/** The body read into the editor, one letter typed at the end of its first paragraph, written back. */
function afterOneEdit(body: string, breaks: boolean): string {
  const editor = mountedEditorWith(readCardBody(body, breaks, null));
  caretAt(editor, 1 + INTRO.length);
  keyPress(editor, 'X');
  return writeCardBody(editor.getHTML(), breaks);
}

/** What the editor holds for a body: two bodies that read into the same document mean the same. */
const meaning = (body: string, breaks: boolean) => editorWith(readCardBody(body, breaks, null)).getHTML();

describe('a body another program wrote, after the first edit', () => {
  // [construct, the rest of the body after the first paragraph, lines breaking as breaks,
  //  what the writer writes for it (absent: the text as written)]
  const kept: [string, string, boolean, string?][] = [
    ['a comment as a block of its own', '<!-- note to self -->\n\nMore.', true],
    ['a comment within a line', 'Some <!-- hidden --> words.', true],
    ['a comment of several lines', '<!--\nline a\n\nline b\n-->\n\nMore.', true],
    ['an empty comment', 'A<!---->B and <!-->', true],
    ['a comment in a list item', '*   one <!-- todo -->\n*   two', true],
    ['a comment of several lines in a quote', '> <!--\n> a\n> -->\n> said', true],
    ['a comment holding what reads as Markdown', '<!-- ==mark== [[Anna]] <callout> **b** # h -->', true],
    ['a comment with a project reading lines as Markdown', 'Some <!-- hidden --> words.', false],
    ['a comment in code stays the code', '```\n<!-- in code -->\n```', true],
    ['a comment never closed stays text', '<!-- open\n\nMore.', true],
    ['a footnote marker with a name', 'Said[^note] and[^my_note].', true],
    ['an inline footnote', 'Said^[the note] so.', true],
  ];
  it.each(kept)('%s is kept', (_name, rest, breaks) => {
    expect(afterOneEdit(`${INTRO}\n\n${rest}`, breaks)).toBe(`${EDITED}\n\n${rest}`);
  });

  const respelled: [string, string, boolean, string][] = [
    ['a break of two trailing spaces', 'Line one  \nLine two', true, 'Line one\nLine two'],
    ['a break of a backslash', 'Line one\\\nLine two', true, 'Line one\nLine two'],
    ['a break of two trailing spaces, lines read as Markdown', 'Line one  \nLine two', false, 'Line one\\\nLine two'],
    ['a break of a backslash, lines read as Markdown', 'A **b**\\\nc', false, 'A **b**\\\nc'],
    ['a comment breaking into a paragraph, lines read as Markdown', 'Text\n<!-- c -->\nMore', false, 'Text <!-- c --> More'],
    ['a fence of tildes', '~~~\ncode\n~~~', true, '```\ncode\n```'],
    ['bullets of "-"', '- one\n- two', true, '*   one\n*   two'],
    ['bullets of "+"', '+ one\n+ two', true, '*   one\n*   two'],
    ['numbers with ")"', '1) one\n2) two', true, '1.  one\n2.  two'],
    ['a heading underlined', 'Title\n=====', true, '# Title'],
    ['emphasis of "*" and "__"', 'A *soft* and __strong__ word.', true, 'A _soft_ and **strong** word.'],
    ['strike-through of "~~"', 'A ~~gone~~ word.', true, 'A <s>gone</s> word.'],
    ['a link by reference', 'See [site][s].\n\n[s]: https://example.com', true, 'See [site](https://example.com).'],
    ['an address in angle brackets', 'Go <https://example.com> now.', true, 'Go [https://example.com](https://example.com) now.'],
    ['a rule of dashes', '---', true, '* * *'],
  ];
  it.each(respelled)('%s is spelled the writer\'s way and means the same', (_name, rest, breaks, written) => {
    const saved = afterOneEdit(`${INTRO}\n\n${rest}`, breaks);
    expect(saved).toBe(`${EDITED}\n\n${written}`);
    expect(meaning(saved, breaks)).toBe(meaning(`${EDITED}\n\n${rest}`, breaks));
  });
});

describe('a comment in the editor', () => {
  const BODY = 'Before <!-- note --> after.';
  // The comment stands right after "Before " in the paragraph.
  const AFTER_COMMENT = 1 + 'Before '.length + 1;

  it('shows its text as it is and takes no typing inside it', () => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    const shown = editor.view.dom.querySelector('.html-comment') as HTMLElement;
    expect(shown.textContent).toBe('<!-- note -->');
    expect(shown.contentEditable).toBe('false');
  });

  it('is typed around, the letters on each side of it', () => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    caretAt(editor, AFTER_COMMENT - 1);
    keyPress(editor, 'a');
    caretAt(editor, AFTER_COMMENT + 1);
    keyPress(editor, 'b');
    expect(writeCardBody(editor.getHTML())).toBe('Before a<!-- note -->b after.');
  });

  it.each([
    ['Backspace', AFTER_COMMENT],
    ['Delete', AFTER_COMMENT - 1],
  ])('goes as a whole with %s and comes back with undo', (key, at) => {
    const editor = mountedEditorWith(readCardBody(BODY, true, null));
    caretAt(editor, at);
    expect(press(editor, key)).toBe(true);
    expect(writeCardBody(editor.getHTML())).toBe('Before after.');
    editor.commands.undo();
    expect(writeCardBody(editor.getHTML())).toBe(BODY);
  });

  it('is copied and pasted with its text', () => {
    const source = mountedEditorWith(readCardBody(BODY, true, null));
    const slice = source.state.doc.slice(2, AFTER_COMMENT + 2);
    const { dom } = source.view.serializeForClipboard(slice);
    const target = mountedEditorWith('<p>Here: </p>');
    caretAt(target, 7);
    // The page's paste, through the editor's paste handlers (the test page has no clipboard events).
    target.view.pasteHTML(dom.innerHTML, new Event('paste') as ClipboardEvent);
    expect(writeCardBody(target.getHTML())).toMatch(/^Here:\s+efore <!-- note --> a$/);
  });
});
