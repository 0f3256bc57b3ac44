import { describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { SideFocus } from './sideFocus';
import { returnFocusWhenSettled, useFocusRestingPlace } from './focusReturn';

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

const active = () => document.activeElement;

// A window with a button and a text field beside a panel that opens and closes; the panel has a
// field of its own that takes the focus or not, and a home of its own or not.
function Window({ ownField, home }: { ownField: boolean; home: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Open</button>
      <input aria-label="Text" onKeyDown={(event) => event.key === 'Enter' && setOpen(true)} />
      <textarea aria-label="Home" />
      {open && (
        <SideFocus home={home ? () => screen.getByLabelText('Home') : undefined}>
          <aside aria-label="Panel">
            <input aria-label="Panel field" autoFocus={ownField} />
            <button onClick={() => setOpen(false)}>Close</button>
          </aside>
        </SideFocus>
      )}
    </>
  );
}

describe('the focus of a panel beside the work', () => {
  it.each([
    ['goes into the panel from a button, and back to the button', false, false, 'Panel', 'Open'],
    ['stays on the field the panel gave it, and goes back to the button', true, false, 'Panel field', 'Open'],
    ['goes back to the home the panel names', true, true, 'Panel field', 'Home'],
  ])('%s', async (_, ownField, home, inside, back) => {
    render(<Window ownField={ownField} home={home} />);
    const open = screen.getByText('Open');
    open.focus();
    act(() => open.click());
    await vi.waitFor(() => expect(active()).toBe(screen.getByLabelText(inside)), settling);
    const close = screen.getByText('Close');
    close.focus();
    act(() => close.click());
    await vi.waitFor(() => expect(active()).toBe(back === 'Open' ? open : screen.getByLabelText(back)), settling);
  });

  it('leaves the focus in the text the author writes in as the panel opens and closes', async () => {
    render(<Window ownField={false} home={false} />);
    const text = screen.getByLabelText('Text') as HTMLInputElement;
    text.focus();
    act(() => text.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true })));
    await screen.findByLabelText('Panel');
    // The paint and the frames after it, in which the panel would have taken the focus.
    for (let frame = 0; frame < 4; frame++) await act(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
    expect(active()).toBe(text);
  });

  // A menu item asks for a panel (drawn at once, or once its code has come); the menu, gone with
  // the focus, gives it back once settled, to the view's resting place: the text of the card.
  function LateWindow({ late }: { late: boolean }) {
    const [asked, setAsked] = useState(false);
    const [loaded, setLoaded] = useState(!late);
    const [menu, setMenu] = useState(true);
    useFocusRestingPlace(() => document.querySelector<HTMLElement>('[aria-label="Card text"]'));
    return (
      <>
        <div aria-label="Card text" contentEditable suppressContentEditableWarning tabIndex={0} />
        {menu && (
          <button
            onClick={() => {
              setMenu(false);
              setAsked(true);
              returnFocusWhenSettled();
            }}
          >
            Open panel
          </button>
        )}
        <button onClick={() => setLoaded(true)}>Code arrives</button>
        {asked && <SideFocus>{loaded && <aside aria-label="Late panel" />}</SideFocus>}
      </>
    );
  }

  it.each([
    ['drawn at once', false],
    ['whose code comes later', true],
  ])('takes the focus as a panel asked for from a menu, %s, is drawn, though the menu gives the focus back', async (_, late) => {
    const seen: Element[] = [];
    const watch = (event: FocusEvent) => seen.push(event.target as Element);
    document.addEventListener('focusin', watch);
    render(<LateWindow late={late} />);
    const item = screen.getByText('Open panel');
    item.focus();
    act(() => item.click());
    if (late) {
      // Frames pass while the panel's code is on its way.
      for (let frame = 0; frame < 4; frame++) await act(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0))));
      act(() => screen.getByText('Code arrives').click());
    }
    await vi.waitFor(() => expect(active()).toBe(screen.getByLabelText('Late panel')), settling);
    document.removeEventListener('focusin', watch);
    // The focus never went to the text meanwhile.
    expect(seen).not.toContain(screen.getByLabelText('Card text'));
  });
});
