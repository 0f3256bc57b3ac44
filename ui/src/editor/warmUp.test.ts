import { expect, it } from 'vitest';
import { Editor } from '@tiptap/core';
import { bodyEditorWarmUps } from './BodyEditor';
import { proseExtensions } from './extensions';

it('the editor warm-up leaves the page as it found it, and later editors read bodies as before', () => {
  const page = () => ({ head: document.head.innerHTML, body: document.body.innerHTML });
  const before = page();
  for (const step of bodyEditorWarmUps) step();
  expect(page()).toEqual(before);
  const editor = new Editor({ extensions: proseExtensions(), content: '<h1>Title</h1><p>One <em>two</em></p><ul><li><p>item</p></li></ul>' });
  expect(editor.getHTML()).toBe('<h1>Title</h1><p>One <em>two</em></p><ul><li><p>item</p></li></ul>');
  editor.destroy();
});
