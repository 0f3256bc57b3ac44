import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { readCardBody, writeCardBody } from './bodyFormat';
import { proseExtensions, screenplayExtensions } from './extensions';
import { canRunFormatCommand, caretInTable, insertTable, runFormatCommand } from './formatCommands';

let editor: Editor | null = null;
afterEach(() => editor?.destroy());

/** A prose editor holding a card body, with the word "word" (or everything) selected, or the caret after it. */
function editorOn(body: string, select: 'word' | 'all' | 'after' = 'word') {
  editor = new Editor({ extensions: proseExtensions(), content: readCardBody(body, false) });
  if (select === 'all') editor.commands.selectAll();
  else {
    let at = -1;
    editor.state.doc.descendants((node, pos) => {
      if (at < 0 && node.isText && node.text!.includes('word')) at = pos + node.text!.indexOf('word');
    });
    editor.commands.setTextSelection(select === 'after' ? at + 4 : { from: at, to: at + 4 });
  }
  return editor;
}

const stored = (e: Editor) => writeCardBody(e.getHTML()).trim();

// Each Format item applied to a small card body gives the body the card's file then holds.
const CASES: [id: string, body: string, expected: string][] = [
  ['bold', 'A word here', 'A **word** here'],
  ['italic', 'A word here', 'A _word_ here'],
  ['underline', 'A word here', 'A <u>word</u> here'],
  ['strikethrough', 'A word here', 'A <s>word</s> here'],
  ['highlight', 'A word here', 'A ==word== here'],
  ['superscript', 'A word here', 'A <sup>word</sup> here'],
  ['subscript', 'A word here', 'A <sub>word</sub> here'],
  ['increase-font-size', 'A word here', 'A <span style="font-size: 1.125em">word</span> here'],
  ['decrease-font-size', 'A word here', 'A <span style="font-size: 0.875em">word</span> here'],
  ['style-normal', '## A word', 'A word'],
  ['style-title', 'A word', '# A word {.title}'],
  ['heading-1', 'A word', '# A word'],
  ['heading-2', 'A word', '## A word'],
  ['heading-3', 'A word', '### A word'],
  ['heading-4', 'A word', '#### A word'],
  ['heading-5', 'A word', '##### A word'],
  ['heading-6', 'A word', '###### A word'],
  ['block-quote', 'A word', '> A word'],
  ['code', 'A word', '```\nA word\n```'],
  ['bulleted-list', 'A word', '*   A word'],
  ['numbered-list', 'A word', '1.  A word'],
  ['task-list', 'A word', '- [ ] A word'],
  ['remove-link', 'A [word](https://example.org) here', 'A word here'],
  // The rule goes in after the caret's line, with an empty line after it for the caret.
  ['horizontal-rule', 'A word', 'A word\n\n* * *\n\n&nbsp;'],
  ['clear-formatting', '## A **word** <u>here</u> [link](https://example.org)', 'A word here [link](https://example.org)'],
];

describe('format commands', () => {
  it.each(CASES)('%s on %j stores %j', (id, body, expected) => {
    const e = editorOn(body, id === 'clear-formatting' ? 'all' : id === 'horizontal-rule' ? 'after' : 'word');
    expect(runFormatCommand(e, id)).toBe(true);
    expect(stored(e)).toBe(expected);
  });

  it('tables: inserted with a header row, edited only with the caret in them, stored as a GFM table', () => {
    const e = editorOn('A word');
    e.commands.setTextSelection(e.state.doc.content.size - 1);
    expect(caretInTable(e)).toBe(false);
    expect(canRunFormatCommand(e, 'table-add-row')).toBe(false);
    expect(insertTable(e, 2, 2)).toBe(true);
    expect(caretInTable(e)).toBe(true);
    expect(runFormatCommand(e, 'table-add-column')).toBe(true);
    expect(runFormatCommand(e, 'table-add-row')).toBe(true);
    expect(stored(e)).toBe('A word\n\n| &nbsp; | &nbsp; | &nbsp; |\n| --- | --- | --- |\n| &nbsp; | &nbsp; | &nbsp; |\n| &nbsp; | &nbsp; | &nbsp; |');
    expect(runFormatCommand(e, 'table-remove-row')).toBe(true);
    expect(runFormatCommand(e, 'table-remove-column')).toBe(true);
    expect(stored(e)).toBe('A word\n\n| &nbsp; | &nbsp; |\n| --- | --- |\n| &nbsp; | &nbsp; |');
    expect(runFormatCommand(e, 'table-delete')).toBe(true);
    expect(stored(e)).toBe('A word');
  });

  it('a style the paragraph already has stays on offer, another level too', () => {
    const e = editorOn('## A word');
    expect(canRunFormatCommand(e, 'heading-2')).toBe(true);
    expect(canRunFormatCommand(e, 'heading-3')).toBe(true);
    runFormatCommand(e, 'heading-2');
    expect(stored(e)).toBe('## A word');
  });

  it('Remove Link can apply only with the caret in a link; unknown names answer false', () => {
    expect(canRunFormatCommand(editorOn('A word here'), 'remove-link')).toBe(false);
    editor!.destroy();
    expect(canRunFormatCommand(editorOn('A [word](https://example.org)'), 'remove-link')).toBe(true);
    expect(runFormatCommand(editor!, 'no-such-format')).toBe(false);
  });

  it('a screenplay card: headings cannot apply, marks and clearing still do', () => {
    editor = new Editor({ extensions: screenplayExtensions(), content: '<p data-element="action">A word here</p>' });
    editor.commands.setTextSelection({ from: 3, to: 7 });
    expect(runFormatCommand(editor, 'heading-2')).toBe(false);
    expect(canRunFormatCommand(editor, 'heading-2')).toBe(false);
    expect(runFormatCommand(editor, 'underline')).toBe(true);
    expect(editor.getHTML()).toContain('<u>word</u>');
    expect(runFormatCommand(editor, 'clear-formatting')).toBe(true);
    expect(editor.getHTML()).not.toContain('<u>');
  });
});
