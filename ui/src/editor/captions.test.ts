import { describe, expect, it } from 'vitest';
import type { Editor } from '@tiptap/core';
import { NodeSelection, TextSelection } from '@tiptap/pm/state';
import { editorWith } from './testEditors';
import { placeCaption } from './captions';
import { writeCardBody } from './bodyFormat';

const positionOf = (editor: Editor, predicate: (name: string, text: string) => boolean) => {
  let found = -1;
  editor.state.doc.descendants((node, pos) => {
    if (found < 0 && predicate(node.type.name, node.textContent)) found = pos;
  });
  return found;
};

describe('captions', () => {
  it('goes after the selected image and replaces the caption already there', () => {
    const editor = editorWith('<p><img src="attachments/map.png" alt="Map"></p><p>After.</p>');
    const image = positionOf(editor, (name) => name === 'image');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, image)));
    placeCaption(editor, 'figure', 'The island');
    expect(writeCardBody(editor.getHTML())).toBe('![Map](attachments/map.png)\n\n<caption label="figure">The island</caption>\n\nAfter.');
    editor.view.dispatch(editor.state.tr.setSelection(NodeSelection.create(editor.state.doc, image)));
    placeCaption(editor, 'map', 'The whole island');
    expect(writeCardBody(editor.getHTML())).toBe('![Map](attachments/map.png)\n\n<caption label="map">The whole island</caption>\n\nAfter.');
    expect(editor.getHTML()).toContain('data-caption-label="Map."');
  });

  it('goes after the table around the caret, and at the caret elsewhere', () => {
    const editor = editorWith('<table><tbody><tr><td><p>cell</p></td></tr></tbody></table><p>Text here</p>');
    const cell = positionOf(editor, (name, text) => name === 'paragraph' && text === 'cell');
    editor.view.dispatch(editor.state.tr.setSelection(TextSelection.create(editor.state.doc, cell + 2)));
    placeCaption(editor, 'table', 'Numbers');
    expect(writeCardBody(editor.getHTML())).toBe('| cell |\n| --- |\n\n<caption label="table">Numbers</caption>\n\nText here');
    expect(editor.getHTML()).toContain('data-caption-label="Table."');
  });
});
