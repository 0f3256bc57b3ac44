import { describe, expect, it } from 'vitest';
import { TextSelection } from '@tiptap/pm/state';
import { editorWith } from './testEditors';
import { richCaretAtEdge, sequenceMove } from './continuousMode';

/** The caret (or a selection of `select` characters) in the n-th text block, at an offset or its end. */
function caretIn(html: string, block: number, offset: number | 'end', select = 0) {
  const editor = editorWith(html);
  const { doc } = editor.state;
  const starts: { at: number; size: number }[] = [];
  doc.descendants((node, at) => {
    if (!node.isTextblock) return true;
    starts.push({ at: at + 1, size: node.content.size });
    return false;
  });
  const { at, size } = starts[block];
  const from = at + (offset === 'end' ? size : offset);
  editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(doc, from, from + select)));
  return editor.state;
}

describe('rich caret at the body edge', () => {
  it.each([
    ['the end of the last paragraph, going down', '<p>one</p><p>two</p>', 1, 'end', 0, 'down', true],
    ['the end of the first paragraph, going down', '<p>one</p><p>two</p>', 0, 'end', 0, 'down', false],
    ['inside the last paragraph, going down', '<p>one</p><p>two</p>', 1, 1, 0, 'down', false],
    ['the start of the first paragraph, going up', '<p>one</p><p>two</p>', 0, 0, 0, 'up', true],
    ['the start of the second paragraph, going up', '<p>one</p><p>two</p>', 1, 0, 0, 'up', false],
    ['a selection never counts', '<p>one</p>', 0, 0, 2, 'up', false],
    ['the end of a quoted last paragraph', '<p>one</p><blockquote><p>two</p></blockquote>', 1, 'end', 0, 'down', true],
    ['the start of a first list item', '<ul><li><p>one</p></li></ul><p>two</p>', 0, 0, 0, 'up', true],
    ['the start of a second list item', '<ul><li><p>one</p></li><li><p>two</p></li></ul>', 1, 0, 0, 'up', false],
  ])('%s', (_, html, block, offset, select, direction, expected) => {
    const state = caretIn(html as string, block as number, offset as number | 'end', select as number);
    expect(richCaretAtEdge(state, direction as 'up' | 'down')).toBe(expected);
  });

  it('an empty body is at both edges', () => {
    const state = editorWith('<p></p>').state;
    expect([richCaretAtEdge(state, 'up'), richCaretAtEdge(state, 'down')]).toEqual([true, true]);
  });
});

describe('arrow moves between the cards of the document', () => {
  const key = (name: string, mods: Partial<Record<'altKey' | 'shiftKey' | 'ctrlKey' | 'metaKey', boolean>> = {}) => ({
    key: name,
    altKey: false,
    shiftKey: false,
    ctrlKey: false,
    metaKey: false,
    ...mods,
  });
  const around = { previousId: 'a', nextId: 'c', navigating: false };
  it.each([
    ['a plain ArrowDown at the edge: the next card, caret at its start', key('ArrowDown'), true, around, { cardId: 'c', position: 'start' }],
    ['a plain ArrowUp at the edge: the previous card, caret at its end', key('ArrowUp'), true, around, { cardId: 'a', position: 'end' }],
    ['Alt+ArrowUp inside the text: the previous card, caret at its start', key('ArrowUp', { altKey: true }), false, around, { cardId: 'a', position: 'start' }],
    ['a plain arrow inside the text stays', key('ArrowDown'), false, around, null],
    ['no move while one runs', key('ArrowDown', { altKey: true }), true, { ...around, navigating: true }, null],
    ['no next card at the end', key('ArrowDown'), true, { ...around, nextId: null }, null],
    ['Shift+Alt selects instead', key('ArrowDown', { altKey: true, shiftKey: true }), true, around, null],
    ['other keys are left alone', key('ArrowLeft', { altKey: true }), true, around, null],
  ])('%s', (_, pressed, atEdge, surface, expected) => {
    expect(sequenceMove(pressed, () => atEdge as boolean, surface)).toEqual(expected);
  });
});
