import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import { useRef, useState } from 'react';
import { readCardBody } from './bodyFormat';
import { CARD_BARS, CardBars, type CardBarsProps } from './CardBars';
import { documentFindTarget } from './find';
import { proseExtensions } from './extensions';

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  editor?.destroy();
  editor = null;
  document.body.replaceChildren();
});

// How each bar is opened, and the button of its own that closes it. A bar added to the table
// without a line here fails below by its id.
const OPENINGS: Record<string, { open: Partial<CardBarsProps>; closeButton: string }> = {
  caption: { open: { captionOpen: true }, closeButton: 'Cancel' },
  link: { open: { linkBarOpen: true }, closeButton: 'Cancel' },
  note: { open: { noteBar: { kind: 'footnote', id: '1', existing: null } }, closeButton: 'Cancel' },
  find: { open: { findMode: 'find' }, closeButton: 'Close find' },
};

const closed = (editor: Editor | null, raw: boolean): Omit<CardBarsProps, 'rawArea'> => ({
  editor,
  raw,
  captionOpen: false,
  onCloseCaption: () => {},
  linkBarOpen: false,
  onCloseLinkBar: () => {},
  noteBar: null,
  onWriteNote: () => {},
  onCloseNote: () => {},
  findMode: null,
  findTarget: documentFindTarget(() => editor?.view ?? null, () => {}),
  onCloseFind: () => {},
});

// The bars of a card whose text (the rich editor's, or the Markdown box's) has the focus; the
// bar given opens once `open` is set, and every bar's closing closes it.
function Card({ id, open, raw }: { id: string; open: boolean; raw: boolean }) {
  const rawArea = useRef<HTMLTextAreaElement | null>(null);
  const [shut, setShut] = useState(false);
  const close = () => setShut(true);
  const props = { ...closed(editor, raw), rawArea, onCloseCaption: close, onCloseLinkBar: close, onCloseNote: close, onCloseFind: close };
  return (
    <>
      <CardBars {...props} {...(open && !shut ? OPENINGS[id].open : {})} />
      {raw && <textarea aria-label="Markdown" ref={rawArea} />}
    </>
  );
}

function cardWith(id: string, raw: boolean) {
  const mount = document.body.appendChild(document.createElement('div'));
  editor = new Editor({ element: mount, extensions: proseExtensions(), content: readCardBody('A lamp here', false) });
  const view = render(<Card id={id} open={false} raw={raw} />);
  const text = raw ? (screen.getByLabelText('Markdown') as HTMLElement) : (editor.view.dom as HTMLElement);
  text.focus();
  view.rerender(<Card id={id} open raw={raw} />);
  return text;
}

const ways = CARD_BARS.flatMap((row) => [true, false].flatMap((raw) => ['Escape', 'its button'].map((how) => ({ id: row.id, raw, how }))));

describe('the bars of a card editor', () => {
  it.each(CARD_BARS.map((row) => row.id))('%s is opened in the tests', (id) => {
    expect(OPENINGS[id]).toBeDefined();
  });

  it.each(ways.filter(({ id, raw }) => OPENINGS[id] && CARD_BARS.find((row) => row.id === id)!.shown({ ...closed(null, raw), editor: {} as Editor, rawArea: { current: null }, ...OPENINGS[id].open })))(
    '$id, shown with the Markdown view $raw, gives the focus back to the text when closed with $how',
    async ({ id, raw, how }) => {
      const text = cardWith(id, raw);
      await vi.waitFor(() => expect(document.activeElement?.closest('form, [role="search"]')).not.toBeNull(), settling);
      if (how === 'Escape') fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
      else act(() => screen.getByRole('button', { name: OPENINGS[id].closeButton }).click());
      await vi.waitFor(() => expect(document.activeElement).toBe(text), settling);
    },
  );
});
