import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { type CardNote, parseCardNotes } from './bodyFormat';
import { addRawNote, editorNoteAt, noteIdAt, rawNoteAt, withEditedNote } from './cardNotes';
import { editorWith } from './testEditors';

describe('a note added to the raw text', () => {
  it.each([
    ['the first footnote of a body without notes', 'She left.', [9, 9], 'footnote', 'At dawn.', 'She left.[^1]\n\n[^1]: At dawn.', 13],
    [
      'the next number after the highest footnote',
      'A[^1] b[^4].\n\n[^1]: One.\n[^4]: Four.',
      [12, 12],
      'footnote',
      'Five',
      'A[^1] b[^4].[^5]\n\n[^1]: One.\n[^4]: Four.\n[^5]: Five',
      16,
    ],
    ['the first reference', 'Quote.', [5, 5], 'reference', 'Book, p. 3', 'Quote[@ref].\n\n[@ref]: Book, p. 3', 11],
    [
      'the first free reference id, the footnotes apart',
      'X[@ref] y[^1] z[@ref3].\n\n[@ref]: A\n[^1]: B\n[@ref3]: C',
      [0, 0],
      'reference',
      'D',
      '[@ref2]X[@ref] y[^1] z[@ref3].\n\n[@ref]: A\n[^1]: B\n[@ref3]: C\n[@ref2]: D',
      7,
    ],
    ['a selection replaced by the marker', 'Old word here.', [4, 8], 'footnote', 'Note', 'Old [^1] here.\n\n[^1]: Note', 8],
    [
      'a caret in the notes block put back at the end of the body',
      'Body.\n\n[^1]: One.',
      [14, 14],
      'footnote',
      'Two',
      'Body.[^2]\n\n[^1]: One.\n[^2]: Two',
      9,
    ],
    ['a text of several lines kept on one', 'Body.', [5, 5], 'footnote', ' First\nsecond \r\n third ', 'Body.[^1]\n\n[^1]: First second third', 9],
  ] as const)('%s', (_name, text, [start, end], kind, noteText, expected, caret) => {
    const added = addRawNote(text, { start, end }, kind, noteText);
    expect(added.text).toBe(expected);
    expect(added.caret).toBe(caret);
  });

  it('keeps the notes in the order they were added through parse and join', () => {
    let text = 'One two three.';
    text = addRawNote(text, { start: 3, end: 3 }, 'footnote', 'a').text;
    text = addRawNote(text, { start: 0, end: 0 }, 'reference', 'b').text;
    text = addRawNote(text, { start: 0, end: 0 }, 'footnote', 'c').text;
    const { body, notes } = parseCardNotes(text);
    expect(body).toBe('[^2][@ref]One[^1] two three.');
    expect(notes).toEqual([
      { id: '1', kind: 'footnote', text: 'a' },
      { id: 'ref', kind: 'reference', text: 'b' },
      { id: '2', kind: 'footnote', text: 'c' },
    ]);
  });
});

describe('the note a caret is on', () => {
  const notes: CardNote[] = [
    { id: '1', kind: 'footnote', text: 'One' },
    { id: 'ref', kind: 'reference', text: 'Book' },
  ];
  // "See[^1] and[@ref], not[^9]." — [^1] spans 3..7, [@ref] 11..17, [^9] 22..26.
  const line = 'See[^1] and[@ref], not[^9].';
  it.each([
    ['before the marker', 2, 'footnote', null],
    ['at its start', 3, 'footnote', '1'],
    ['inside it', 5, 'footnote', '1'],
    ['right after it', 7, 'footnote', '1'],
    ['a reference marker', 14, 'reference', 'ref'],
    ['a reference marker asked as a footnote', 14, 'footnote', null],
    ['a marker the notes do not define', 24, 'footnote', null],
  ] as const)('%s', (_name, offset, kind, id) => {
    expect(noteIdAt(line, offset, kind, notes)).toBe(id);
  });

  it('in the raw text looks only at the body part and answers the note', () => {
    const text = `Intro.\n${line}\n\n[^1]: One\n[@ref]: Book`;
    expect(rawNoteAt(text, { start: 7 + 5, end: 7 + 5 }, 'footnote')).toEqual({ id: '1', kind: 'footnote', text: 'One' });
    expect(rawNoteAt(text, { start: text.indexOf('[^1]: One') + 2, end: text.length }, 'footnote')).toBeNull();
  });

  it('in the rich editor counts positions past a line break in the block', () => {
    const editor = editorWith('<p>Line one<br>and[^1] more</p>');
    // Position 1 opens the paragraph; "Line one" (8), the break (1), "and" (3) then the marker.
    const inMarker = 1 + 8 + 1 + 3 + 2;
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, inMarker)));
    expect(editorNoteAt(editor.state, 'footnote', notes)).toBe('1');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, 3)));
    expect(editorNoteAt(editor.state, 'footnote', notes)).toBeNull();
  });
});

it('an edited note changes only the definition of its kind and id', () => {
  const notes: CardNote[] = [
    { id: '1', kind: 'footnote', text: 'One' },
    { id: '1', kind: 'reference', text: 'Kept' },
  ];
  expect(withEditedNote(notes, 'footnote', '1', 'New\ntext')).toEqual([
    { id: '1', kind: 'footnote', text: 'New text' },
    { id: '1', kind: 'reference', text: 'Kept' },
  ]);
});
