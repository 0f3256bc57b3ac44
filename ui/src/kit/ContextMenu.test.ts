import { afterEach, expect, it, vi } from 'vitest';
import { closeOnlyOnPressOutside } from './ContextMenu';

afterEach(() => {
  vi.useRealTimers();
  document.body.innerHTML = '';
});

// What the rest of the page hears of the presses that follow a press outside a menu: the events
// are sent on a button of the page, as the pointer would.
const cases: { name: string; after: string[]; clicksHeard: number }[] = [
  { name: 'the press that closed the menu makes a click', after: ['pointerup', 'click'], clicksHeard: 0 },
  { name: 'that press made no click, and a later press does', after: ['pointerup', 'wait', 'pointerdown', 'pointerup', 'click'], clicksHeard: 1 },
  { name: 'a drag began, and a later press clicks', after: ['pointercancel', 'pointerdown', 'pointerup', 'click'], clicksHeard: 1 },
  { name: 'the press that closed it clicks, and so does the next one', after: ['pointerup', 'click', 'wait', 'pointerdown', 'pointerup', 'click'], clicksHeard: 1 },
];

it.each(cases)('a press outside a menu swallows only its own click: $name', ({ after, clicksHeard }) => {
  vi.useFakeTimers();
  const button = document.createElement('button');
  document.body.append(button);
  let heard = 0;
  button.addEventListener('click', () => (heard += 1));
  closeOnlyOnPressOutside();
  for (const step of after) {
    if (step === 'wait') vi.runAllTimers();
    else button.dispatchEvent(new Event(step, { bubbles: true, cancelable: true }));
  }
  vi.runAllTimers();
  expect(heard).toBe(clicksHeard);
  // Nothing is left listening.
  button.dispatchEvent(new Event('click', { bubbles: true }));
  expect(heard).toBe(clicksHeard + 1);
});
