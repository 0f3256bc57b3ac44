// Dragging with the keyboard onto drop slots: once a drag has begun on a handle, an arrow key
// takes the dragged item to the nearest slot in the arrow's direction. The items themselves are
// not drop targets, only the slots between them, so the dragged item is placed over a slot's
// centre (where the closest-centre collision finds that slot).
import type { KeyboardCoordinateGetter, UniqueIdentifier } from '@dnd-kit/core';

export interface Box {
  left: number;
  top: number;
  width: number;
  height: number;
}

const DIRECTIONS: Record<string, readonly [number, number]> = { ArrowDown: [0, 1], ArrowUp: [0, -1], ArrowRight: [1, 0], ArrowLeft: [-1, 0] };

const centre = (box: Box) => [box.left + box.width / 2, box.top + box.height / 2] as const;

/**
 * Of the slots, the one whose centre lies beyond `from`'s centre in the direction of the arrow
 * key (its key code) and nearest to it; null when none lies that way or the key is no arrow.
 */
export function nearestSlotInDirection<T>(from: Box, slots: readonly { id: T; rect: Box }[], code: string): T | null {
  const direction = DIRECTIONS[code];
  if (!direction) return null;
  const [x, y] = centre(from);
  let nearest: T | null = null;
  let best = Infinity;
  for (const slot of slots) {
    const [sx, sy] = centre(slot.rect);
    const ahead = (sx - x) * direction[0] + (sy - y) * direction[1];
    if (ahead < 1) continue;
    const distance = Math.hypot(sx - x, sy - y);
    if (distance < best) {
      best = distance;
      nearest = slot.id;
    }
  }
  return nearest;
}

/**
 * The keyboard sensor's moves over slots. `leavesInPlace` names the slots a drop on which would
 * leave the dragged item where it is (those on either side of it): the arrows pass over them.
 */
export function slotKeyboardCoordinates(leavesInPlace: (active: UniqueIdentifier, slot: UniqueIdentifier) => boolean): KeyboardCoordinateGetter {
  return (event, { context: { active, collisionRect, droppableRects, droppableContainers } }) => {
    if (!DIRECTIONS[event.code]) return undefined;
    event.preventDefault();
    if (!active || !collisionRect) return undefined;
    const slots = droppableContainers.getEnabled().flatMap((container) => {
      const rect = droppableRects.get(container.id);
      return rect && !leavesInPlace(active.id, container.id) ? [{ id: container.id, rect }] : [];
    });
    const target = nearestSlotInDirection(collisionRect, slots, event.code);
    const rect = target === null ? undefined : droppableRects.get(target);
    if (!rect) return undefined;
    const [sx, sy] = centre(rect);
    return { x: sx - collisionRect.width / 2, y: sy - collisionRect.height / 2 };
  };
}
