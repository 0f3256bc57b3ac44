// The bars under a card's header: the caption, the link to an address, the note being written
// and find and replace, each one row of the table below. A bar takes the focus as it opens and,
// closed (its button, Cancel, Escape), gives it back to the card's text; a closed find bar
// takes its matches' highlight away.
import type { Editor } from '@tiptap/core';
import { Fragment, type MutableRefObject, type ReactNode, useRef } from 'react';
import type { FocusPlace } from '../kit/focusReturn';
import { SideFocus } from '../kit/sideFocus';
import { CaptionBar } from './CaptionBar';
import type { FindTarget } from './find';
import { FindBar, type FindMode } from './FindBar';
import { findMatchKey } from './findHighlight';
import { LinkBar } from './LinkBar';
import { NoteBar, type NoteBarState } from './NoteBar';

export interface CardBarsProps {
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
}

interface CardBarRow {
  id: string;
  /** Whether the bar is open and can be shown with the text as the editor shows it now. */
  shown: (p: CardBarsProps) => boolean;
  draw: (p: CardBarsProps) => ReactNode;
}

/** The bars, in the order they stand under the header; a bar is added by adding its row. */
export const CARD_BARS: readonly CardBarRow[] = [
  {
    id: 'caption',
    shown: (p) => p.captionOpen && !!p.editor && !p.raw,
    draw: (p) => <CaptionBar editor={p.editor!} onClose={p.onCloseCaption} />,
  },
  {
    id: 'link',
    shown: (p) => p.linkBarOpen && !!p.editor && !p.raw,
    draw: (p) => <LinkBar editor={p.editor!} onClose={p.onCloseLinkBar} />,
  },
  {
    id: 'note',
    shown: (p) => !!p.noteBar && (!!p.editor || p.raw),
    draw: (p) => <NoteBar key={`${p.noteBar!.kind}:${p.noteBar!.id}`} note={p.noteBar!} onSubmit={(text) => p.onWriteNote(p.noteBar!, text)} onClose={p.onCloseNote} />,
  },
  {
    id: 'find',
    shown: (p) => p.findMode !== null,
    draw: (p) => (
      <FindBar
        target={p.findTarget}
        mode={p.findMode!}
        onClose={() => {
          p.onCloseFind();
          if (p.editor) p.editor.view.dispatch(p.editor.state.tr.setMeta(findMatchKey, null));
        }}
      />
    ),
  },
];

/** Where a closed bar gives the focus: the text as the editor shows it, the rich text with its selection put back. */
export function cardTextPlace({ editor, raw, rawArea }: Pick<CardBarsProps, 'editor' | 'raw' | 'rawArea'>): FocusPlace | null {
  if (raw) return rawArea.current;
  if (!editor || editor.isDestroyed) return null;
  return { element: editor.view.dom as HTMLElement, focus: () => editor.view.focus() };
}

export function CardBars(props: CardBarsProps) {
  // Asked once the bar has gone: the text as it is shown then (the Markdown view may have
  // taken the rich text's place, which closed the bar).
  const latest = useRef(props);
  latest.current = props;
  const home = useRef(() => cardTextPlace(latest.current)).current;
  return (
    <>
      {CARD_BARS.map((row) => (
        <Fragment key={row.id}>{row.shown(props) && <SideFocus home={home}>{row.draw(props)}</SideFocus>}</Fragment>
      ))}
    </>
  );
}
