// Footnotes and references of a card: the marker in the text and the definition in the notes
// block at the end of the body. A new note takes the next id of its kind; an existing one is
// edited in place.
import type { EditorState } from '@tiptap/pm/state';
import { type CardNote, joinCardNotes, nextNoteId, parseCardNotes } from './bodyFormat';

export type NoteKind = CardNote['kind'];

export const noteMarker = (kind: NoteKind, id: string) => `[${kind === 'reference' ? '@' : '^'}${id}]`;

/** A definition holds one line: breaks and the blanks around them become one space. */
export const oneLineNoteText = (text: string) => text.replace(/\s*[\r\n]+\s*/g, ' ').trim();

/**
 * The id of the marker of that kind the offset touches (inside it, or at either edge) in a
 * line of text, when the notes define it; else null.
 */
export function noteIdAt(text: string, offset: number, kind: NoteKind, notes: readonly CardNote[]): string | null {
  const marker = kind === 'reference' ? /\[@([^\]\s]+)\]/g : /\[\^([^\]\s]+)\]/g;
  for (const match of text.matchAll(marker)) {
    const start = match.index ?? 0;
    if (offset < start) break;
    if (offset > start + match[0].length) continue;
    const id = match[1];
    if (notes.some((note) => note.kind === kind && note.id === id)) return id;
  }
  return null;
}

/** The notes of a body after adding one: answers the new note too. */
export function withAddedNote(notes: readonly CardNote[], kind: NoteKind, text: string): { notes: CardNote[]; note: CardNote } {
  const note: CardNote = { id: nextNoteId(notes, kind), kind, text: oneLineNoteText(text) };
  return { notes: [...notes, note], note };
}

/** The notes with the text of the one of that kind and id replaced. */
export function withEditedNote(notes: readonly CardNote[], kind: NoteKind, id: string, text: string): CardNote[] {
  return notes.map((note) => (note.kind === kind && note.id === id ? { ...note, text: oneLineNoteText(text) } : note));
}

/** The body with its notes block replaced by the notes. */
export const withNotes = (body: string, notes: readonly CardNote[]) => joinCardNotes(parseCardNotes(body).body, notes);

/** The note of the kind the raw text's selection touches, in the body part only; else null. */
export function rawNoteAt(text: string, selection: { start: number; end: number }, kind: NoteKind): CardNote | null {
  const { body, notes } = parseCardNotes(text);
  if (selection.start > body.length) return null;
  const lineStart = body.lastIndexOf('\n', selection.start - 1) + 1;
  const lineEnd = body.indexOf('\n', selection.start);
  const line = body.slice(lineStart, lineEnd < 0 ? body.length : lineEnd);
  const id = noteIdAt(line, selection.start - lineStart, kind, notes);
  return id === null ? null : (notes.find((note) => note.kind === kind && note.id === id) ?? null);
}

/**
 * Adds a note to the raw text: the marker replaces the selection (or goes in at the caret) in
 * the body part, and the definition ends the notes block. A selection reaching into the block
 * is cut at the end of the body part. Answers the text and the caret after the marker.
 */
export function addRawNote(
  text: string,
  selection: { start: number; end: number },
  kind: NoteKind,
  noteText: string,
): { text: string; caret: number } {
  const { body, notes } = parseCardNotes(text);
  const start = Math.min(selection.start, body.length);
  const end = Math.max(start, Math.min(selection.end, body.length));
  const added = withAddedNote(notes, kind, noteText);
  const marker = noteMarker(kind, added.note.id);
  return { text: joinCardNotes(body.slice(0, start) + marker + body.slice(end), added.notes), caret: start + marker.length };
}

/** The id of the defined note of the kind whose marker the rich editor's caret touches; else null. */
export function editorNoteAt(state: EditorState, kind: NoteKind, notes: readonly CardNote[]): string | null {
  const { $from } = state.selection;
  if (!$from.parent.isTextblock) return null;
  // One character per position, so that offsets in the text are offsets in the block.
  let text = '';
  $from.parent.forEach((child) => {
    text += child.isText ? (child.text ?? '') : '\ufffc'.repeat(child.nodeSize);
  });
  return noteIdAt(text, $from.parentOffset, kind, notes);
}
