import { afterEach, describe, expect, it, vi } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { Editor } from '@tiptap/core';
import { readCardBody, writeCardBody } from './bodyFormat';
import { proseExtensions } from './extensions';
import { LinkBar } from './LinkBar';

let editor: Editor | null = null;
afterEach(() => {
  cleanup();
  editor?.destroy();
});

function barOn(body: string, selection: { from: number; to: number } | number) {
  editor = new Editor({ extensions: proseExtensions(), content: readCardBody(body, false) });
  editor.commands.setTextSelection(selection);
  const onClose = vi.fn();
  render(<LinkBar editor={editor} onClose={onClose} />);
  return onClose;
}

const submit = (address: string, text?: string) => {
  fireEvent.change(screen.getByLabelText('Link address'), { target: { value: address } });
  if (text !== undefined) fireEvent.change(screen.getByLabelText('Link text'), { target: { value: text } });
  fireEvent.submit(screen.getByRole('form', { name: 'Link' }));
};

const stored = () => writeCardBody(editor!.getHTML()).trim();

describe('the link bar', () => {
  it.each([
    ['links the selected words', 'A lamp here', { from: 3, to: 7 }, ' https://example.org ', undefined, 'A [lamp](https://example.org) here'],
    ['puts new words in at the caret', 'A here', 3, 'https://example.org', 'lamp', 'A [lamp](https://example.org)here'],
    ['shows the address when no words are given', 'A here', 3, 'mailto:a@b.org', '', 'A [mailto:a@b.org](mailto:a@b.org)here'],
  ])('%s', (_name, body, selection, address, text, expected) => {
    const onClose = barOn(body, selection);
    submit(address, text);
    expect(onClose).toHaveBeenCalled();
    expect(stored()).toBe(expected);
  });

  it('changes the link at the caret, showing its address first', () => {
    barOn('A [lamp](https://old.org) here', 4);
    expect(screen.getByLabelText('Link address')).toHaveProperty('value', 'https://old.org');
    expect(screen.queryByLabelText('Link text')).toBeNull();
    submit('https://new.org');
    expect(stored()).toBe('A [lamp](https://new.org) here');
  });

  it('refuses an address the card cannot keep and leaves the text alone', () => {
    const onClose = barOn('A lamp here', { from: 3, to: 7 });
    submit('javascript:alert(1)');
    expect(screen.getByRole('alert').textContent).toBe('That address cannot be linked.');
    expect(onClose).not.toHaveBeenCalled();
    expect(stored()).toBe('A lamp here');
  });
});
