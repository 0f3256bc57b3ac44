// A card's footnotes and references: the note bar opened on the note whose marker the caret is
// on (else on a new one), and the note written into the text and the card's notes block.
import type { Editor } from '@tiptap/core';
import { useCallback, useState } from 'react';
import { nextNoteId, parseCardNotes } from './bodyFormat';
import { addRawNote, editorNoteAt, type NoteKind, noteMarker, rawNoteAt, withAddedNote, withEditedNote, withNotes } from './cardNotes';
import type { NoteBarState } from './NoteBar';
import type { CardText } from './useCardText';

export function useCardNotes(editor: Editor | null, text: Pick<CardText, 'saves' | 'rawLive' | 'rawSelection' | 'rawArea' | 'setRawText'>) {
  const { saves, rawLive, rawSelection, rawArea, setRawText } = text;
  const [noteBar, setNoteBar] = useState<NoteBarState | null>(null);

  /** The note bar for a kind: the note whose marker the caret is on, else a new one. */
  const openNote = useCallback(
    (kind: NoteKind) => {
      const body = saves.current().body;
      const { notes } = parseCardNotes(body);
      let existing = null;
      if (rawLive.current.raw) existing = rawNoteAt(body, rawSelection.current, kind);
      else if (editor) {
        const id = editorNoteAt(editor.state, kind, notes);
        existing = notes.find((note) => note.kind === kind && note.id === id) ?? null;
      } else return;
      setNoteBar(existing ? { kind, id: existing.id, existing: existing.text } : { kind, id: nextNoteId(notes, kind), existing: null });
    },
    [editor, saves],
  );

  /** Writes the note of the bar: a new one puts its marker in the text and its definition in the notes block. */
  const writeNote = useCallback(
    (note: NoteBarState, text: string) => {
      setNoteBar(null);
      const body = saves.current().body;
      const { notes } = parseCardNotes(body);
      if (rawLive.current.raw) {
        const area = rawArea.current;
        if (note.existing !== null) {
          setRawText(withNotes(body, withEditedNote(notes, note.kind, note.id, text)), true);
          area?.focus();
          return;
        }
        const added = addRawNote(body, rawSelection.current, note.kind, text);
        setRawText(added.text, true);
        rawSelection.current = { start: added.caret, end: added.caret };
        requestAnimationFrame(() => {
          area?.focus();
          area?.setSelectionRange(added.caret, added.caret);
        });
        return;
      }
      if (!editor || editor.isDestroyed) return;
      if (note.existing !== null) {
        saves.setNotes(withEditedNote(notes, note.kind, note.id, text));
        editor.commands.focus();
        return;
      }
      // The definition first, so that the conversion the marker starts carries it.
      const added = withAddedNote(notes, note.kind, text);
      saves.setNotes(added.notes);
      editor
        .chain()
        .focus()
        .insertContentAt(editor.state.selection.to, { type: 'text', text: noteMarker(note.kind, added.note.id) })
        .run();
    },
    [editor, saves, setRawText],
  );

  return { noteBar, setNoteBar, openNote, writeNote };
}
