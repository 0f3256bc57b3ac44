// Dragging a tab: the data it carries (a card tab of a board carries its card), and the
// tear-off of a tab released outside its strip where no window took it. A drop taken in
// another window is only heard of through a shell event, so the tear-off waits 80 ms for it.
import { CARD_TYPE, type CardPayload, DROP_ACCEPTED_EVENT, FROM_TYPE_PREFIX, TAB_TEAR_TYPE, clearDropAccepted, dropWasAccepted } from '../boards/dragDrop';
import { inHost, listen } from '../native/bridge';

export const TEAR_GRACE_MS = 80;

/** The drag data of a tab, by type. */
export function tabDragData(payload: CardPayload | null): [string, string][] {
  const data: [string, string][] = [[TAB_TEAR_TYPE, '1']];
  if (payload) {
    const text = JSON.stringify(payload);
    data.push([CARD_TYPE, text], [`${FROM_TYPE_PREFIX}${payload.fromBoard}`, payload.fromBoard], ['text/plain', text]);
  }
  return data;
}

export interface Rect {
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** A tab is torn off when nothing took it and the pointer lies strictly outside its strip. */
export function isTornOff(dropped: boolean, pointer: { x: number; y: number }, strip: Rect | null): boolean {
  if (dropped) return false;
  if (!strip) return true;
  return pointer.x < strip.left || pointer.x > strip.right || pointer.y < strip.top || pointer.y > strip.bottom;
}

/** A drag that starts on a tab's close button is no drag of the tab. */
export const isCloseButton = (element: Element | null) => {
  const button = element?.closest?.('button');
  const name = button?.getAttribute('aria-label') ?? '';
  return !!button && (name.startsWith('Close ') || name === 'Close Continuous document');
};

// One drag at a time per window: whether a drop took it and where the pointer was last seen.
const drag = { accepted: false, x: 0, y: 0, tracking: false };

const track = (event: DragEvent) => {
  if (event.clientX === 0 && event.clientY === 0) return;
  drag.x = event.clientX;
  drag.y = event.clientY;
};

export const tabDropAccepted = () => drag.accepted || dropWasAccepted();

/** Marks this window's drag as taken by a drop, here or in another window. */
export const markTabDropAccepted = () => {
  drag.accepted = true;
};

/** Hears the drops that other windows (and this one) take while a tab strip is shown. */
export function listenForAcceptedDrops(): () => void {
  const local = () => markTabDropAccepted();
  window.addEventListener(DROP_ACCEPTED_EVENT, local);
  const stop = inHost() ? listen(DROP_ACCEPTED_EVENT, local) : null;
  return () => {
    window.removeEventListener(DROP_ACCEPTED_EVENT, local);
    stop?.then((unlisten) => unlisten(), () => {});
  };
}

export function tabDragStart(event: React.DragEvent | DragEvent, tab: HTMLElement, payload: CardPayload | null): void {
  const transfer = event.dataTransfer;
  if (isCloseButton(event.target as Element | null) || !transfer) {
    event.preventDefault();
    return;
  }
  drag.accepted = false;
  clearDropAccepted();
  drag.x = event.clientX;
  drag.y = event.clientY;
  transfer.effectAllowed = 'copyMove';
  for (const [type, value] of tabDragData(payload)) transfer.setData(type, value);
  const image = tab.cloneNode(true) as HTMLElement;
  Object.assign(image.style, {
    position: 'absolute',
    top: '-9999px',
    left: '0',
    pointerEvents: 'none',
    outline: '2px dashed rgb(var(--color-accent-rgb))',
    outlineOffset: '2px',
    background: 'rgb(var(--color-panel-rgb))',
  });
  document.body.appendChild(image);
  const box = tab.getBoundingClientRect();
  transfer.setDragImage(image, Math.min(40, box.width / 2), box.height / 2);
  requestAnimationFrame(() => image.remove());
  if (!drag.tracking) {
    window.addEventListener('dragover', track);
    drag.tracking = true;
  }
}

export function tabDragEnd(
  event: React.DragEvent | DragEvent,
  strip: HTMLElement | null,
  tear: (() => void) | null,
  wait: (run: () => void, ms: number) => void = (run, ms) => void setTimeout(run, ms),
): void {
  if (!tear) return;
  track(event as DragEvent);
  window.removeEventListener('dragover', track);
  drag.tracking = false;
  const dropped = tabDropAccepted() || event.dataTransfer?.dropEffect === 'move';
  if (!isTornOff(dropped, { x: drag.x, y: drag.y }, strip ? strip.getBoundingClientRect() : null)) return;
  wait(() => {
    if (!tabDropAccepted()) tear();
  }, TEAR_GRACE_MS);
}
