// The editor's context menu: the clipboard, the selected image, splitting at the caret and commenting.
import { useRef, useState, type ReactNode } from 'react';
import type { MentionPosting } from './mentions';
import { ClipboardRows } from './ClipboardRows';
import type { Editor } from '@tiptap/core';
import { NodeSelection } from '@tiptap/pm/state';
import { copySelection, cutSelection, pasteText, selectedText } from './clipboard';
import {
  ContextMenuDivider,
  ContextMenuPanel,
  ContextMenuRoot,
  ContextMenuRow,
  ContextMenuSubmenu,
  ContextMenuSubmenuPanel,
  ContextMenuSubmenuRow,
  ContextMenuTrigger,
} from '../kit/ContextMenu';
import type { Board } from '../native/types';

interface MenuState {
  selected: string;
  image: boolean;
  canSplit: boolean;
  canComment: boolean;
  mention: MentionPosting | null;
  canCreate: boolean;
}


export function EditorContextMenu({
  editor,
  canSplit,
  onSplit,
  onCaption,
  canAddComment,
  onAddComment,
  mentionAt,
  onDismissMention,
  createBoards,
  canCreateFromSelection,
  onCreateFromSelection,
  leading,
  children,
}: {
  editor: Editor | null;
  canSplit: () => boolean;
  onSplit: () => void;
  onCaption?: () => void;
  canAddComment?: () => boolean;
  onAddComment?: () => void;
  /** The mention of a tracked card under the pointer, if any. */
  mentionAt?: (target: Element) => MentionPosting | null;
  onDismissMention?: (mention: MentionPosting) => void;
  /** The notes and tasks boards (with a column) a card of the selection can go to. */
  createBoards?: { notes: Board[]; tasks: Board[] };
  canCreateFromSelection?: () => boolean;
  onCreateFromSelection?: (boardId: string) => void;
  /** Items shown first, above the clipboard (the spelling items of the word under the pointer). */
  leading?: ReactNode;
  children: ReactNode;
}) {
  const [state, setState] = useState<MenuState>({ selected: '', image: false, canSplit: false, canComment: false, mention: null, canCreate: false });
  const pressed = useRef<MentionPosting | null>(null);
  const open = (opened: boolean) => {
    if (!opened || !editor) return;
    const selection = editor.state.selection;
    setState({
      selected: selectedText(editor),
      image: selection instanceof NodeSelection && selection.node.type.name === 'image',
      canSplit: canSplit(),
      canComment: !!canAddComment?.(),
      mention: pressed.current,
      canCreate: !!canCreateFromSelection?.(),
    });
  };
  return (
    <ContextMenuRoot onOpenChange={open} modal={false}>
      <ContextMenuTrigger asChild>
        <div
          onContextMenuCapture={(event) => {
            pressed.current = mentionAt?.(event.target as Element) ?? null;
          }}
        >
          {children}
        </div>
      </ContextMenuTrigger>
      <ContextMenuPanel className="text-sm">
        {leading}
        <ClipboardRows
          selected={!!state.selected}
          onCut={() => editor && void cutSelection(editor)}
          onCopy={() => editor && void copySelection(editor)}
          onPaste={() => editor && void pasteText(editor)}
        />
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
        {state.canCreate && onCreateFromSelection && createBoards && (
          <>
            {(
              [
                ['Create note', createBoards.notes],
                ['Create task', createBoards.tasks],
              ] as [string, Board[]][]
            )
              .filter(([, boards]) => boards.length > 0)
              .map(([label, boards]) => (
                <ContextMenuSubmenu key={label}>
                  <ContextMenuSubmenuRow>{label}</ContextMenuSubmenuRow>
                  <ContextMenuSubmenuPanel className="text-sm">
                    {boards.map((board) => (
                      <ContextMenuRow key={board.id} onSelect={() => onCreateFromSelection(board.id)}>
                        {board.name}
                      </ContextMenuRow>
                    ))}
                  </ContextMenuSubmenuPanel>
                </ContextMenuSubmenu>
              ))}
          </>
        )}
        {state.mention && onDismissMention && (
          <>
            <ContextMenuDivider />
            <ContextMenuRow onSelect={() => state.mention && onDismissMention(state.mention)}>Mark as false positive</ContextMenuRow>
          </>
        )}
      </ContextMenuPanel>
    </ContextMenuRoot>
  );
}
