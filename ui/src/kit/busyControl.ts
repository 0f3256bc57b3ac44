// A control that cannot act while its room is busy (a preview being read, a replacement being
// written, a request on its way). Disabling it would drop the focus to the page as the work
// starts, with the keys pressed meanwhile; so it stays focusable, says it is unavailable
// (`aria-disabled`) and refuses what is done to it: a click (a press of Enter or Space, a form
// submitted through it, a box ticked), the keys that would change its value or open it (a
// list's arrows and letters), a press that would open its list, and typing (it is read-only).
// Tab and Escape go on as anywhere. Every control that waits for its room's work takes its
// props from `whileBusy`.
import type { KeyboardEvent, SyntheticEvent } from 'react';

const refuse = (event: SyntheticEvent) => {
  event.preventDefault();
  event.stopPropagation();
};

/** The keys a control acts on by itself, without a modifier: refused while it is busy. */
const actingKey = (event: KeyboardEvent) =>
  !event.ctrlKey && !event.metaKey && !event.altKey && (event.key.length === 1 || /^(Enter|Arrow|Home|End|Page|Backspace|Delete)/.test(event.key));

export interface BusyControlProps {
  'aria-disabled'?: true;
  readOnly?: true;
  onClickCapture?: (event: SyntheticEvent) => void;
  onMouseDownCapture?: (event: SyntheticEvent) => void;
  onKeyDownCapture?: (event: KeyboardEvent) => void;
}

/** The props of a control while its room is `busy` (none otherwise), spread after its own. */
export function whileBusy(busy: boolean): BusyControlProps {
  if (!busy) return {};
  return {
    'aria-disabled': true,
    readOnly: true,
    onClickCapture: refuse,
    onMouseDownCapture: (event) => event.preventDefault(),
    onKeyDownCapture: (event) => {
      if (actingKey(event)) event.preventDefault();
    },
  };
}
