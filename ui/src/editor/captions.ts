// Captions: where a new caption goes (after the selected image, the image of the current block
// or the table around the caret), and replacing the caption already there.
import type { Editor } from '@tiptap/core';
import type { Node as ProseNode } from '@tiptap/pm/model';
import { NodeSelection, type EditorState } from '@tiptap/pm/state';

const holdsImage = (block: ProseNode) => {
  let found = false;
  block.forEach((child) => {
    if (child.type.name === 'image') found = true;
  });
  return found;
};

/** The position after the image or table a caption belongs to, or null. */
export function captionPlace(state: EditorState): number | null {
  const { selection } = state;
  if (selection instanceof NodeSelection && selection.node.type.name === 'image') {
    const $at = state.doc.resolve(selection.from);
    return $at.parent.isTextblock && $at.depth > 0 ? $at.after() : selection.to;
  }
  const { $from } = selection;
  if ($from.parent.isTextblock && $from.depth > 0 && holdsImage($from.parent)) return $from.after();
  for (let depth = $from.depth; depth > 0; depth--) {
    if ($from.node(depth).type.name === 'table') return $from.after(depth);
  }
  return null;
}

/** The caption being edited: the selected one, the one after the image or table, or the one around the caret. */
export function currentCaption(state: EditorState): { from: number; node: ProseNode } | null {
  const { selection } = state;
  if (selection instanceof NodeSelection && selection.node.type.name === 'caption') return { from: selection.from, node: selection.node };
  const place = captionPlace(state);
  if (place !== null) {
    const after = state.doc.nodeAt(place);
    if (after?.type.name === 'caption') return { from: place, node: after };
  }
  const { $from } = selection;
  if ($from.parent.type.name === 'caption') return { from: $from.before(), node: $from.parent };
  return null;
}

/** Inserts a caption with the label and text where it belongs, or replaces the caption there. */
export function placeCaption(editor: Editor, label: string, text: string): boolean {
  const { state } = editor;
  const type = state.schema.nodes.caption;
  if (!type) return false;
  const node = type.create({ label: label.trim() || 'figure' }, text.trim() ? state.schema.text(text.trim()) : undefined);
  const tr = state.tr;
  const existing = currentCaption(state);
  const place = captionPlace(state);
  if (existing) tr.replaceWith(existing.from, existing.from + existing.node.nodeSize, node);
  else if (place !== null) tr.insert(place, node);
  else if (state.selection.empty) tr.replaceSelectionWith(node);
  else {
    const { $to } = state.selection;
    tr.insert($to.depth > 0 ? $to.after(1) : $to.pos, node);
  }
  editor.view.dispatch(tr.scrollIntoView());
  return true;
}
