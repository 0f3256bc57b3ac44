// A popover's close on a press outside it: a mouse press anywhere but inside `within` (seen
// before the page's own handlers take it) calls `onOutside`.
import { type RefObject, useEffect } from 'react';

export function usePressOutside(within: RefObject<Element | null>, onOutside: () => void): void {
  useEffect(() => {
    const press = (event: MouseEvent) => {
      if (!within.current?.contains(event.target as Node)) onOutside();
    };
    document.addEventListener('mousedown', press, true);
    return () => document.removeEventListener('mousedown', press, true);
  }, [within, onOutside]);
}
