// The clipboard commands of the rich editor. A failing clipboard is ignored: nothing is
// copied, nothing pasted.
import type { Editor } from '@tiptap/core';

export const selectedText = (editor: Editor) => {
  const { from, to } = editor.state.selection;
  return editor.state.doc.textBetween(from, to, '\n', '\n');
};

export async function copySelection(editor: Editor): Promise<boolean> {
  const text = selectedText(editor);
  if (!text) return false;
  try {
    await navigator.clipboard.writeText(text);
    return true;
  } catch {
    return false;
  }
}

export async function cutSelection(editor: Editor): Promise<void> {
  if (await copySelection(editor)) editor.chain().focus().deleteSelection().run();
}

export async function pasteText(editor: Editor): Promise<void> {
  let text = '';
  try {
    text = await navigator.clipboard.readText();
  } catch {
    return;
  }
  if (!text) return;
  editor.commands.focus();
  editor.view.pasteText(text);
}
