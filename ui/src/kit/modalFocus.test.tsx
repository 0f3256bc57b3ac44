import { describe, expect, it, vi } from 'vitest';
import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { ModalDialog, useInitialFocus } from './Dialog';
import { pageSources } from '../test/pageSources';

const focused = () => (document.activeElement as HTMLElement | null)?.textContent ?? null;
const tab = (shift = false) => fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Tab', shiftKey: shift });

function Window({ nested = false }: { nested?: boolean }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button onClick={() => setOpen(true)}>Behind</button>
      {open && (
        <ModalDialog label="Outer">
          <button>First</button>
          <button disabled>Greyed</button>
          <button onClick={() => setOpen(false)}>Last</button>
          {nested && (
            <ModalDialog label="Inner">
              <button>Only</button>
            </ModalDialog>
          )}
        </ModalDialog>
      )}
    </>
  );
}

describe('the focus of a modal dialog', () => {
  it('goes into the dialog as it opens, goes round its controls with Tab, and comes back as it closes', async () => {
    render(<Window />);
    const behind = screen.getByText('Behind');
    behind.focus();
    act(() => behind.click());
    await vi.waitFor(() => expect(focused()).toBe('First'));

    tab();
    expect(focused()).toBe('First'); // a key press the dialog did not prevent moves on by itself
    (screen.getByText('Last') as HTMLElement).focus();
    tab();
    expect(focused()).toBe('First');
    tab(true);
    expect(focused()).toBe('Last');
    // From the window behind (a click put the focus there), Tab comes into the dialog.
    behind.focus();
    tab();
    expect(focused()).toBe('First');
    behind.focus();
    tab(true);
    expect(focused()).toBe('Last');

    act(() => (screen.getByText('Last') as HTMLElement).click());
    await vi.waitFor(() => expect(focused()).toBe('Behind'));
  });

  it('leaves the focus inside the topmost of two dialogs', async () => {
    render(<Window nested />);
    act(() => screen.getByText('Behind').click());
    await vi.waitFor(() => expect(focused()).toBe('Only'));
    tab();
    expect(focused()).toBe('Only');
    (screen.getByText('First') as HTMLElement).focus();
    tab();
    expect(focused()).toBe('Only');
  });
});

// Every box drawn as a modal dialog takes the dialog's focus: a dialog added later without it
// fails here by its file's name.
describe('the modal dialogs of the page', () => {
  const sources = pageSources();

  it.each(Object.entries(sources).filter(([, text]) => /aria-modal/.test(text)))('%s holds the focus through useModalDialog', (_, text) => {
    expect(text).toMatch(/useModalDialog\(/);
  });
});

describe("a dialog's first field", () => {
  function Opened() {
    const first = useInitialFocus<HTMLInputElement>();
    return (
      <>
        <button>Menu</button>
        <div role="dialog" aria-label="Rename">
          <input ref={first} aria-label="Name" />
          <input aria-label="Note" />
        </div>
      </>
    );
  }
  const nextFrame = () => act(() => new Promise<void>((resolve) => requestAnimationFrame(() => resolve())));
  // What takes the focus before the dialog's next frame, and who holds it after.
  it.each([
    ['nothing', null, 'Name'],
    ['the menu that opened it, closing', 'Menu', 'Name'],
    ['the author, on to the next field', 'Note', 'Note'],
  ])('when %s takes the focus before its next frame', async (_name, meanwhile, holder) => {
    render(<Opened />);
    if (meanwhile) (screen.queryByRole('button', { name: meanwhile }) ?? screen.getByLabelText(meanwhile)).focus();
    await nextFrame();
    expect(document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.textContent).toBe(holder);
  });
});
