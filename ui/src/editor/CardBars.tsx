// The bars under a card's header: the caption, the link to an address, the note being written
// and find and replace. A closed note bar gives the focus back to the text; a closed find bar
// takes its matches' highlight away.
import type { Editor } from '@tiptap/core';
import type { MutableRefObject } from 'react';
import { CaptionBar } from './CaptionBar';
import type { FindTarget } from './find';
import { FindBar, type FindMode } from './FindBar';
import { findMatchKey } from './findHighlight';
import { LinkBar } from './LinkBar';
import { NoteBar, type NoteBarState } from './NoteBar';

export function CardBars({
  editor,
  raw,
  rawArea,
  captionOpen,
  onCloseCaption,
  linkBarOpen,
  onCloseLinkBar,
  noteBar,
  onWriteNote,
  onCloseNote,
  findMode,
  findTarget,
  onCloseFind,
}: {
  editor: Editor | null;
  raw: boolean;
  rawArea: MutableRefObject<HTMLTextAreaElement | null>;
  captionOpen: boolean;
  onCloseCaption: () => void;
  linkBarOpen: boolean;
  onCloseLinkBar: () => void;
  noteBar: NoteBarState | null;
  onWriteNote: (note: NoteBarState, text: string) => void;
  onCloseNote: () => void;
  findMode: FindMode | null;
  findTarget: FindTarget;
  onCloseFind: () => void;
}) {
  return (
    <>
      {captionOpen && editor && !raw && <CaptionBar editor={editor} onClose={onCloseCaption} />}
      {linkBarOpen && editor && !raw && <LinkBar editor={editor} onClose={onCloseLinkBar} />}
      {noteBar && (editor || raw) && (
        <NoteBar
          key={`${noteBar.kind}:${noteBar.id}`}
          note={noteBar}
          onSubmit={(text) => onWriteNote(noteBar, text)}
          onClose={() => {
            onCloseNote();
            if (raw) rawArea.current?.focus();
            else editor?.commands.focus();
          }}
        />
      )}
      {findMode && (
        <FindBar
          target={findTarget}
          mode={findMode}
          onClose={() => {
            onCloseFind();
            if (editor) editor.view.dispatch(editor.state.tr.setMeta(findMatchKey, null));
          }}
        />
      )}
    </>
  );
}
