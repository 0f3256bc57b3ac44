// The bar that writes a footnote or a reference: the marker it puts in the text and the one
// line of its definition. Opened on a marker of a note that exists, it edits that note.
import { useEffect, useRef, useState } from 'react';
import type { NoteKind } from './cardNotes';
import { noteMarker } from './cardNotes';
import { EDITOR_BAR_FIELD, EditorBar } from './EditorBar';

export interface NoteBarState {
  kind: NoteKind;
  /** The id the note has (an edited note) or will take (a new one). */
  id: string;
  /** The text of the note being edited; null for a new note. */
  existing: string | null;
}

const NAMES: Record<NoteKind, string> = { footnote: 'Footnote', reference: 'Reference' };

export function NoteBar({ note, onSubmit, onClose }: { note: NoteBarState; onSubmit: (text: string) => void; onClose: () => void }) {
  const [text, setText] = useState(note.existing ?? '');
  const input = useRef<HTMLInputElement | null>(null);
  useEffect(() => input.current?.focus(), []);
  const name = NAMES[note.kind];
  return (
    <EditorBar
      field="noteBar"
      label={name}
      typed={text !== (note.existing ?? '')}
      submitLabel={note.existing === null ? `Add ${name.toLowerCase()}` : `Change ${name.toLowerCase()}`}
      canSubmit={text.trim() !== ''}
      onSubmit={() => onSubmit(text)}
      onClose={onClose}
    >
      <span className="font-mono text-[12px] text-ink" title={`The marker of this ${name.toLowerCase()}`}>
        {noteMarker(note.kind, note.id)}
      </span>
      <input
        ref={input}
        aria-label={`${name} text`}
        placeholder={`${name} text`}
        value={text}
        onChange={(event) => setText(event.target.value)}
        className={`${EDITOR_BAR_FIELD} min-w-0 flex-1`}
      />
    </EditorBar>
  );
}
