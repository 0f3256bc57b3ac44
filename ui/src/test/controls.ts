// How a test reads a control's state the way the author meets it.

/** Whether a control is unavailable now: disabled, or refusing while its room is busy. */
export function unavailable(element: Element): boolean {
  return (element as HTMLButtonElement).disabled === true || element.getAttribute('aria-disabled') === 'true';
}
