import { afterEach, describe, expect, it } from 'vitest';
import { fireEvent, render, screen } from '@testing-library/react';
import { CommandPalette } from './CommandPalette';
import type { PaletteCommand } from './menuTypes';

const commands: PaletteCommand[] = Array.from({ length: 30 }, (_, i) => ({
  id: `command-${i}`,
  label: `Command ${i}`,
  run: () => {},
  disabled: false,
}));
const backend = { searchIndexStatus: async () => 'ready', searchCards: async () => [] };

describe('the command palette with the keyboard', () => {
  // The test page lays nothing out; its scrolling, if it has one, is put back after.
  const scrolling = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollIntoView');
  afterEach(() => {
    if (scrolling) Object.defineProperty(Element.prototype, 'scrollIntoView', scrolling);
    else delete (Element.prototype as { scrollIntoView?: unknown }).scrollIntoView;
  });

  it('names the selected entry to the field and keeps it in sight as the arrows move it', () => {
    const scrolled: string[] = [];
    Element.prototype.scrollIntoView = function (this: Element) {
      scrolled.push(this.textContent ?? '');
    };
    render(<CommandPalette backend={backend} projectOpen commands={commands} onSelectCard={() => {}} />);
    const field = screen.getByLabelText('Search');
    fireEvent.change(field, { target: { value: '> ' } });
    for (let i = 0; i < 20; i++) fireEvent.keyDown(field, { key: 'ArrowDown' });

    const selected = screen.getByRole('option', { selected: true });
    expect(selected.textContent).toBe('Command 20');
    expect(field.getAttribute('aria-activedescendant')).toBe(selected.id);
    expect(field.getAttribute('aria-controls')).toBe(screen.getByRole('listbox').id);
    expect(scrolled[scrolled.length - 1]).toBe('Command 20');

    // Emptied, the field names no list and no entry.
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(field.getAttribute('aria-activedescendant')).toBeNull();
    expect(field.getAttribute('aria-controls')).toBeNull();
  });

  it('runs a chosen command from where the focus was before the field, and Escape in the empty field goes back there', () => {
    const ran: (string | null)[] = [];
    const where = () => (document.activeElement as HTMLElement | null)?.getAttribute('aria-label') ?? null;
    const listed = [{ id: 'open-dialog', label: 'Open a dialog', run: () => ran.push(where()), disabled: false }];
    render(
      <>
        <button aria-label="A tile">Tile</button>
        <CommandPalette backend={backend} projectOpen commands={listed} onSelectCard={() => {}} />
      </>,
    );
    const tile = screen.getByRole('button', { name: 'A tile' });
    const field = screen.getByLabelText('Search');
    tile.focus();
    field.focus();
    fireEvent.change(field, { target: { value: '> dialog' } });
    fireEvent.keyDown(field, { key: 'Enter' });
    expect(ran).toEqual(['A tile']);

    field.focus();
    fireEvent.change(field, { target: { value: 'harbour' } });
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(where()).toBe('Search');
    fireEvent.keyDown(field, { key: 'Escape' });
    expect(where()).toBe('A tile');
  });
});
