import { fireEvent, render, screen } from '@testing-library/react';
import { useRef, useState } from 'react';
import { expect, it, vi } from 'vitest';
import type { Card } from '../native/types';
import { CardTitle } from './CardTitle';

function Title({ saves }: { saves: { typeTitle: (title: string) => void; setTitleFocused: (focused: boolean) => void } }) {
  const [titleText, setTitleText] = useState('Saved title');
  const titleInput = useRef<HTMLInputElement | null>(null);
  const body = useRef<HTMLDivElement | null>(null);
  const text = { titleText, setTitleText, titleInput, saves: saves as never, saveNow: () => Promise.resolve() };
  return (
    <>
      <CardTitle
        card={{ id: 'c', title: 'Saved title' } as Card}
        text={text}
        continuous={false}
        spelling={{ issues: [], ignoreOccurrence: () => {} } as never}
        onSynonyms={() => {}}
        onLeave={() => body.current?.focus()}
      />
      <div ref={body} tabIndex={-1} aria-label="Card body" />
    </>
  );
}

it('types the title as the author writes, and Escape puts the saved title back', () => {
  const saves = { typeTitle: vi.fn(), setTitleFocused: vi.fn() };
  render(<Title saves={saves} />);
  const input = screen.getByRole('textbox', { name: 'Card title' }) as HTMLInputElement;
  fireEvent.focus(input);
  fireEvent.change(input, { target: { value: 'Draft' } });
  expect(input.value).toBe('Draft');
  fireEvent.keyDown(input, { key: 'Escape' });
  expect(input.value).toBe('Saved title');
  expect(saves.typeTitle.mock.calls.map(([title]) => title)).toEqual(['Draft', 'Saved title']);
  expect(saves.setTitleFocused).toHaveBeenCalledWith(true);
});

it('leaves the title box on Enter for the card body, not for nothing', () => {
  const saves = { typeTitle: vi.fn(), setTitleFocused: vi.fn() };
  render(<Title saves={saves} />);
  const input = screen.getByRole('textbox', { name: 'Card title' });
  input.focus();
  fireEvent.keyDown(input, { key: 'Enter' });
  expect(document.activeElement).toBe(screen.getByLabelText('Card body'));
  expect(saves.setTitleFocused).toHaveBeenLastCalledWith(false);
});
