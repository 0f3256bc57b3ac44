// The focus as a menu closes: back to what held it as the menu opened, unless the row picked gave
// it elsewhere or took that away; and every menu of the page is drawn through the one panel that
// does so.
import { describe, expect, it } from 'vitest';
import { act, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { useCallback, useState } from 'react';
import { ContextMenuPanel, ContextMenuRoot, ContextMenuRow, ContextMenuTrigger } from './ContextMenu';
import { useFocusRestingPlace } from './focusReturn';
import { pageSources } from '../test/pageSources';

// The machine the tests run on is shared: the frames the focus waits for may come late.
const settling = { timeout: 10000 };

type Row = 'nothing' | 'a field' | 'the opener away';

// A row of the menu that does nothing, focuses a field of the window, or takes its opener away;
// the opener is a button inside a trigger that is no control, as a board's entry or a tab is.
function Window({ focusBack }: { focusBack?: boolean }) {
  const [shown, setShown] = useState(true);
  useFocusRestingPlace(useCallback(() => document.querySelector<HTMLElement>('[aria-label="Resting place"]'), []));
  return (
    <>
      <button aria-label="Resting place" />
      <input aria-label="Field" />
      <button aria-label="Named place" />
      <ContextMenuRoot modal={false}>
        <ContextMenuTrigger asChild>
          <li>{shown && <button aria-label="Opener" />}</li>
        </ContextMenuTrigger>
        <ContextMenuPanel aria-label="Menu" focusBack={focusBack ? () => screen.getByLabelText('Named place') : undefined}>
          <ContextMenuRow onSelect={() => undefined}>Nothing</ContextMenuRow>
          <ContextMenuRow onSelect={() => screen.getByLabelText('Field').focus()}>Field</ContextMenuRow>
          <ContextMenuRow onSelect={() => setShown(false)}>Away</ContextMenuRow>
        </ContextMenuPanel>
      </ContextMenuRoot>
    </>
  );
}

const cases: { name: string; close: 'Escape' | Row; focusBack?: boolean; focused: string }[] = [
  { name: 'a menu that names where it goes back sends it there', close: 'Escape', focusBack: true, focused: 'Named place' },
  { name: 'Escape gives it back to the opener', close: 'Escape', focused: 'Opener' },
  { name: 'a row that does nothing with it gives it back to the opener', close: 'nothing', focused: 'Opener' },
  { name: 'a row that focused a field leaves it there', close: 'a field', focused: 'Field' },
  { name: 'a row that took the opener away gives it to the resting place', close: 'the opener away', focused: 'Resting place' },
];

describe('the focus as a menu closes', () => {
  it.each(cases)('$name', async ({ close, focusBack, focused }) => {
    render(<Window focusBack={focusBack} />);
    const opener = screen.getByLabelText('Opener');
    act(() => opener.focus());
    // The menu key on the focused control: the engine sends the context menu event to it.
    fireEvent.contextMenu(opener);
    const menu = await screen.findByRole('menu');
    await waitFor(() => expect(menu.contains(document.activeElement)).toBe(true), settling);
    if (close === 'Escape') fireEvent.keyDown(document.activeElement!, { key: 'Escape' });
    else fireEvent.click(screen.getByText({ nothing: 'Nothing', 'a field': 'Field', 'the opener away': 'Away' }[close], { selector: '[role="menuitem"]' }));
    await waitFor(() => expect(screen.queryByRole('menu')).toBeNull(), settling);
    await waitFor(() => expect(document.activeElement?.getAttribute('aria-label')).toBe(focused), settling);
  });
});

describe('every menu of the page', () => {
  const sources = Object.entries(pageSources()).filter(([file, text]) => file !== 'kit/ContextMenu.tsx' && /@radix-ui\/react-(context|dropdown)-menu|ContextMenuPanel/.test(text));
  it.each(sources)('%s draws its panel through ContextMenuPanel and leaves the focus to it', (_, text) => {
    expect(text).not.toMatch(/\bMenu\.(Sub)?Content\b|onCloseAutoFocus/);
  });
});
