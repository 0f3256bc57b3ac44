import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { unavailable } from '../test/controls';
import type { Editor } from '@tiptap/core';
import { CardHeaderButtons, cardNavigation } from './CardEditorToolbar';
import type { ContinuousSurface } from './continuousMode';

const continuousSurface = (previousId: string | null, nextId: string | null) =>
  ({ previousId, nextId, onSequenceNavigate: vi.fn() }) as unknown as ContinuousSurface;

describe('the previous and next card of a card editor', () => {
  it.each([
    ['the continuous document', { cardNavigation: { previousId: 'x', nextId: 'y' }, onSequenceNavigate: vi.fn() }, continuousSurface('a', null), { previousId: 'a', nextId: null }],
    ['a host that follows a board', { cardNavigation: { previousId: null, nextId: 'b' }, onSequenceNavigate: vi.fn() }, undefined, { previousId: null, nextId: 'b' }],
    ['a host without the move', { cardNavigation: { previousId: 'a', nextId: 'b' } }, undefined, null],
    ['a host without neighbours', { onSequenceNavigate: vi.fn() }, undefined, null],
  ])('in %s', (_, host, continuous, ids) => {
    const navigation = cardNavigation(host as never, continuous);
    expect(navigation?.ids ?? null).toEqual(ids);
    if (!navigation) return;
    void navigation.go('z');
    // The continuous document moves to the start of the card it goes to.
    if (continuous) expect(continuous.onSequenceNavigate).toHaveBeenCalledWith('z', 'start');
    else expect((host as { onSequenceNavigate?: unknown }).onSequenceNavigate).toHaveBeenCalledWith('z');
  });
});

function buttons(overrides: Partial<Parameters<typeof CardHeaderButtons>[0]> = {}) {
  const props: Parameters<typeof CardHeaderButtons>[0] = {
    editor: null,
    raw: false,
    screenplay: false,
    toolbarShown: true,
    navigation: null,
    onCaption: vi.fn(),
    onInsertCardLink: vi.fn(),
    fieldsOpen: false,
    onToggleFields: vi.fn(),
    appearsInAvailable: false,
    appearsInOpen: false,
    onToggleAppearsIn: vi.fn(),
    onToggleMarkdownView: vi.fn(),
    onSplit: vi.fn(),
    ...overrides,
  };
  render(<CardHeaderButtons {...props} />);
  return props;
}

const named = (name: string) => screen.queryByRole('button', { name });

describe('the bar above a card page', () => {
  it('offers the card link and the split only once there is text to work on', () => {
    buttons();
    expect(named('Insert card link')).toBeNull();
    expect((named('Split card here') as HTMLButtonElement).disabled).toBe(true);
  });

  it('in the Markdown view offers the card link and the split, but no formatting', () => {
    const props = buttons({ raw: true });
    expect(screen.queryByRole('toolbar', { name: 'Formatting' })).toBeNull();
    fireEvent.click(named('Insert card link')!);
    fireEvent.click(named('Split card here')!);
    expect(props.onInsertCardLink).toHaveBeenCalledTimes(1);
    expect(props.onSplit).toHaveBeenCalledTimes(1);
    expect(named('Markdown view')!.getAttribute('aria-pressed')).toBe('true');
  });

  it('keeps the card link out when the toolbar is not shown', () => {
    buttons({ raw: true, toolbarShown: false });
    expect(named('Insert card link')).toBeNull();
    expect(named('Markdown view')).not.toBeNull();
  });

  it('shows "Appears in" only for a card that can appear elsewhere, pressed while open', () => {
    buttons({ appearsInAvailable: true, appearsInOpen: true, fieldsOpen: false });
    expect(named('Appears in')!.getAttribute('aria-pressed')).toBe('true');
    expect(named('Fields')!.getAttribute('aria-pressed')).toBe('false');
  });

  it.each([
    ['both neighbours', { previousId: 'a', nextId: 'b' }, false, [false, false]],
    ['the first card', { previousId: null, nextId: 'b' }, false, [true, false]],
    ['a move under way', { previousId: 'a', nextId: 'b' }, true, [true, true]],
  ])('disables the card moves there are none of: %s', (_, ids, navigating, disabled) => {
    const go = vi.fn();
    buttons({ navigation: { ids, go }, navigating });
    const moves = [named('Previous card')!, named('Next card')!];
    expect(moves.map(unavailable)).toEqual(disabled);
    moves.forEach((button) => fireEvent.click(button));
    expect(go.mock.calls.map(([id]) => id)).toEqual([ids.previousId, ids.nextId].filter((id, at) => id && !disabled[at]));
  });

  it('shows the formatting buttons for a rich editor, and the screenplay element instead for a screenplay', () => {
    const editor = { on: vi.fn(), off: vi.fn(), isActive: () => false, getAttributes: () => ({ screenplayElement: 'dialogue' }) } as unknown as Editor;
    buttons({ editor });
    expect(screen.getByRole('toolbar', { name: 'Formatting' })).toBeTruthy();
    expect(named('Caption')).not.toBeNull();
    document.body.innerHTML = '';
    buttons({ editor, screenplay: true });
    expect(screen.queryByRole('toolbar', { name: 'Formatting' })).toBeNull();
    expect((screen.getByRole('combobox', { name: 'Screenplay element' }) as HTMLSelectElement).value).toBe('dialogue');
  });
});
