// The editor's context menu: the clipboard, the selected image and splitting at the caret.
import { useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { ContextMenuDivider, ContextMenuPanel, ContextMenuRoot, ContextMenuRow, ContextMenuTrigger } from '../kit/ContextMenu';

interface MenuState {
  selected: string;
  image: boolean;
  canSplit: boolean;
}

const selectedText = (editor: Editor) => {
  const { from, to } = editor.state.selection;
  return editor.state.doc.textBetween(from, to, '\n', '\n');
};

export function EditorContextMenu({
  editor,
  canSplit,
  onSplit,
  children,
}: {
  editor: Editor | null;
  canSplit: () => boolean;
  onSplit: () => void;
  children: ReactNode;
}) {
  const [state, setState] = useState<MenuState>({ selected: '', image: false, canSplit: false });
  const open = (opened: boolean) => {
    if (!opened || !editor) return;
    const selection = editor.state.selection;
    setState({
      selected: selectedText(editor),
      image: selection instanceof NodeSelection && selection.node.type.name === 'image',
      canSplit: canSplit(),
    });
  };
  // A failing clipboard is ignored: nothing is copied, nothing pasted.
  const copy = () => navigator.clipboard?.writeText(state.selected).catch(() => {});
  return (
    <ContextMenuRoot onOpenChange={open} modal={false}>
      <ContextMenuTrigger asChild>
        <div>{children}</div>
      </ContextMenuTrigger>
      <ContextMenuPanel className="text-sm">
        <ContextMenuRow disabled={!state.selected} onSelect={() => void copy()?.then(() => editor?.chain().focus().deleteSelection().run())}>
          Cut
        </ContextMenuRow>
        <ContextMenuRow disabled={!state.selected} onSelect={() => void copy()}>
          Copy
        </ContextMenuRow>
        <ContextMenuRow
          onSelect={() =>
            void navigator.clipboard
              ?.readText()
              .then((text) => {
                if (!text || !editor) return;
                editor.commands.focus();
                editor.view.pasteText(text);
              })
              .catch(() => {})
          }
        >
          Paste
        </ContextMenuRow>
        {state.image && (
          <>
            <ContextMenuDivider />
            <ContextMenuRow onSelect={() => editor?.chain().focus().deleteSelection().run()}>Delete image</ContextMenuRow>
          </>
        )}
        <ContextMenuDivider />
        <ContextMenuRow disabled={!state.canSplit} onSelect={onSplit}>
          Split card here
        </ContextMenuRow>
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}
