import { fireEvent, render, screen } from '@testing-library/react';
import { join } from 'node:path';
import { useState } from 'react';
import { whileBusy } from './busyControl';
import { pageSources } from '../test/pageSources';

// A control that waits for its room's work: one of each kind the rooms draw.
function Room({ busy, onAct }: { busy: boolean; onAct: (what: string) => void }) {
  const [kind, setKind] = useState('a');
  const [on, setOn] = useState(false);
  const [text, setText] = useState('');
  return (
    <form
      onSubmit={(event) => {
        event.preventDefault();
        onAct('submit');
      }}
    >
      <input aria-label="Name" value={text} onChange={(e) => setText(e.target.value)} {...whileBusy(busy)} />
      <select aria-label="Kind" value={kind} onChange={(e) => setKind(e.target.value)} {...whileBusy(busy)}>
        <option value="a">A</option>
        <option value="b">B</option>
      </select>
      <input type="checkbox" aria-label="Flag" checked={on} onChange={(e) => setOn(e.target.checked)} {...whileBusy(busy)} />
      <button type="button" onClick={() => onAct('click')} {...whileBusy(busy)}>
        Act
      </button>
      <button type="submit" {...whileBusy(busy)}>
        Send
      </button>
    </form>
  );
}

describe('a control while its room is busy', () => {
  it('keeps the focus, says it is unavailable and refuses what is done to it; it acts again once the work is done', () => {
    const acted: string[] = [];
    const { rerender } = render(<Room busy onAct={(what) => acted.push(what)} />);
    const act = screen.getByRole('button', { name: 'Act' });
    act.focus();
    for (const control of [act, screen.getByRole('button', { name: 'Send' }), screen.getByRole('combobox'), screen.getByRole('checkbox'), screen.getByRole('textbox')]) {
      expect(control.getAttribute('aria-disabled')).toBe('true');
      expect((control as HTMLButtonElement).disabled).toBe(false);
    }
    fireEvent.click(act);
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    fireEvent.click(screen.getByRole('checkbox'));
    expect(acted).toEqual([]);
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(false);
    expect((screen.getByRole('textbox') as HTMLInputElement).readOnly).toBe(true);
    // The keys that would change a list's choice or press a button do nothing; Tab and Escape go on.
    const keys = (control: Element) => ['ArrowDown', 'Enter', ' ', 'b', 'Tab', 'Escape'].filter((key) => fireEvent.keyDown(control, { key }));
    expect(keys(screen.getByRole('combobox'))).toEqual(['Tab', 'Escape']);
    expect(keys(act)).toEqual(['Tab', 'Escape']);
    expect(fireEvent.mouseDown(screen.getByRole('combobox'))).toBe(false);
    expect(document.activeElement).toBe(act);

    rerender(<Room busy={false} onAct={(what) => acted.push(what)} />);
    expect(act.hasAttribute('aria-disabled')).toBe(false);
    fireEvent.click(act);
    fireEvent.click(screen.getByRole('button', { name: 'Send' }));
    fireEvent.click(screen.getByRole('checkbox'));
    expect(acted).toEqual(['click', 'submit']);
    expect((screen.getByRole('checkbox') as HTMLInputElement).checked).toBe(true);
    expect((screen.getByRole('textbox') as HTMLInputElement).readOnly).toBe(false);
    expect(fireEvent.keyDown(screen.getByRole('combobox'), { key: 'ArrowDown' })).toBe(true);
    expect(document.activeElement).toBe(act);
  });
});

// A control disabled by its room's work (a `busy` state, or one named for the work: importing,
// switching, submitting…) would drop the focus to the page as the work starts; each room's
// controls go through `whileBusy` instead. Every source file is read, so that a room added is
// held to it by its name.
describe('the rooms that wait for their work', () => {
  const sources = pageSources();
  // A condition names the room's work when it names `busy`, or a state the room sets while it
  // works (`setSwitching(true)`, `const importing = busy === …`), or such a state given to it.
  const disabledByWork = (text: string) =>
    [...text.matchAll(/\b\w*[dD]isabled=\{([^}]*)\}/g)]
      .map((match) => match[1])
      .filter((condition) =>
        [...condition.matchAll(/(props\.)?\b(busy|[a-z]\w*ing)\b/g)].some(([, prop, word]) => {
          const setter = `set${word[0].toUpperCase()}${word.slice(1)}(true)`;
          return word === 'busy' || !!prop || text.includes(setter) || new RegExp(`const ${word} = [^;]*\\bbusy\\b`).test(text);
        }),
      );
  const rooms = Object.entries(sources).filter(([, text]) => /whileBusy\(/.test(text) || disabledByWork(text).length > 0);

  it('are found', () => {
    expect(rooms.map(([file]) => file)).toEqual(expect.arrayContaining([join('import', 'ImportDialog.tsx'), join('aids', 'ProjectFindDialog.tsx'), join('publish', 'PublishDialog.tsx')]));
  });

  it.each(rooms)('%s keeps its busy controls focusable', (_, text) => {
    expect(disabledByWork(text)).toEqual([]);
  });
});
