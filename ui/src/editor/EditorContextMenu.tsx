// The editor's context menu: the clipboard, the selected image, splitting at the caret and commenting.
import { useState, type ReactNode } from 'react';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { copySelection, cutSelection, pasteText, selectedText } from './clipboard';
import { ContextMenuDivider, ContextMenuPanel, ContextMenuRoot, ContextMenuRow, ContextMenuTrigger } from '../kit/ContextMenu';

interface MenuState {
  selected: string;
  image: boolean;
  canSplit: boolean;
  canComment: boolean;
}


export function EditorContextMenu({
  editor,
  canSplit,
  onSplit,
  onCaption,
  canAddComment,
  onAddComment,
  children,
}: {
  editor: Editor | null;
  canSplit: () => boolean;
  onSplit: () => void;
  onCaption?: () => void;
  canAddComment?: () => boolean;
  onAddComment?: () => void;
  children: ReactNode;
}) {
  const [state, setState] = useState<MenuState>({ selected: '', image: false, canSplit: false, canComment: false });
  const open = (opened: boolean) => {
    if (!opened || !editor) return;
    const selection = editor.state.selection;
    setState({
      selected: selectedText(editor),
      image: selection instanceof NodeSelection && selection.node.type.name === 'image',
      canSplit: canSplit(),
      canComment: !!canAddComment?.(),
    });
  };
  return (
    <ContextMenuRoot onOpenChange={open} modal={false}>
      <ContextMenuTrigger asChild>
        <div>{children}</div>
      </ContextMenuTrigger>
      <ContextMenuPanel className="text-sm">
        <ContextMenuRow disabled={!state.selected} onSelect={() => editor && void cutSelection(editor)}>
          Cut
        </ContextMenuRow>
        <ContextMenuRow disabled={!state.selected} onSelect={() => editor && void copySelection(editor)}>
          Copy
        </ContextMenuRow>
        <ContextMenuRow onSelect={() => editor && void pasteText(editor)}>Paste</ContextMenuRow>
        {state.image && (
          <>
            <ContextMenuDivider />
            {onCaption && <ContextMenuRow onSelect={onCaption}>Caption…</ContextMenuRow>}
            <ContextMenuRow onSelect={() => editor?.chain().focus().deleteSelection().run()}>Delete image</ContextMenuRow>
          </>
        )}
        <ContextMenuDivider />
        <ContextMenuRow disabled={!state.canSplit} onSelect={onSplit}>
          Split card here
        </ContextMenuRow>
        {state.canComment && onAddComment && <ContextMenuRow onSelect={onAddComment}>Add comment</ContextMenuRow>}
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}
