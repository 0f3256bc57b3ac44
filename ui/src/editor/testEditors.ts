// Real editors for the tests of this folder, destroyed after each test.
import { afterEach } from 'vitest';
import { Editor } from '@tiptap/core';
import { CORE_EXTENSIONS_LEFT_OUT, proseExtensions, screenplayExtensions } from './extensions';

const editors: Editor[] = [];
afterEach(() => editors.splice(0).forEach((editor) => editor.destroy()));

/** A headless editor of a prose (or screenplay) card holding the HTML. */
export function editorWith(html: string, screenplay = false): Editor {
  const editor = new Editor({
    extensions: screenplay ? screenplayExtensions() : proseExtensions(),
    enableCoreExtensions: CORE_EXTENSIONS_LEFT_OUT,
    content: html,
  });
  editors.push(editor);
  return editor;
}

/** An editor of a prose card holding the HTML, drawn into the page so that it can take the focus (its
 * tests lay nothing out: `withoutLayout`). */
export function mountedEditorWith(html: string): Editor {
  const element = document.body.appendChild(document.createElement('div'));
  const editor = new Editor({ element, extensions: proseExtensions(), enableCoreExtensions: CORE_EXTENSIONS_LEFT_OUT, content: html });
  editors.push(editor);
  afterEach(() => element.remove());
  return editor;
}
