import type { DroppableContainer, KeyboardCoordinateGetter, UniqueIdentifier } from '@dnd-kit/core';
import { describe, expect, it } from 'vitest';
import { type Box, nearestSlotInDirection, slotKeyboardCoordinates } from './slotKeys';

const box = (left: number, top: number, width = 100, height = 10): Box => ({ left, top, width, height });

// A column of slots between items 60 pixels tall, and a row of slots beside it.
const slots = [
  { id: 'slot:0', rect: box(0, 0) },
  { id: 'slot:1', rect: box(0, 70) },
  { id: 'slot:2', rect: box(0, 140) },
  { id: 'slot:3', rect: box(0, 210) },
  { id: 'slot:r', rect: box(300, 100) },
];
// The dragged item, between slot 1 and slot 2.
const item = box(0, 80, 100, 60);

describe('nearestSlotInDirection', () => {
  it.each([
    ['ArrowDown', 'slot:2'],
    ['ArrowUp', 'slot:1'],
    ['ArrowRight', 'slot:r'],
    ['ArrowLeft', null],
    ['Space', null],
  ])('%s goes to %s', (code, to) => {
    expect(nearestSlotInDirection(item, slots, code)).toBe(to);
  });

  it('passes over a slot whose centre is level with the item', () => {
    expect(nearestSlotInDirection(box(0, 140), slots, 'ArrowDown')).toBe('slot:3');
  });
});

describe('slotKeyboardCoordinates', () => {
  // The keyboard sensor's context, as far as the getter reads it.
  const press = (getter: KeyboardCoordinateGetter, code: string) => {
    let prevented = false;
    const event = { code, preventDefault: () => (prevented = true) } as unknown as KeyboardEvent;
    const rects = new Map<UniqueIdentifier, Box>(slots.map((slot) => [slot.id, slot.rect]));
    const containers = { getEnabled: () => slots.map((slot) => ({ id: slot.id }) as DroppableContainer) };
    const context = { active: { id: 'card:a' }, collisionRect: { ...item, right: 100, bottom: 140 }, droppableRects: rects, droppableContainers: containers };
    const at = getter(event, { active: 'card:a', currentCoordinates: { x: 0, y: 80 }, context: context as never });
    return { at, prevented };
  };

  it('centres the dragged item on the nearest slot its way, past the slots that leave it in place', () => {
    const besideIt = slotKeyboardCoordinates((active, slot) => active === 'card:a' && (slot === 'slot:1' || slot === 'slot:2'));
    // Slot 3's centre is at 215: the item's top goes to 215 - 30.
    expect(press(besideIt, 'ArrowDown')).toEqual({ at: { x: 0, y: 185 }, prevented: true });
    expect(press(besideIt, 'ArrowUp')).toEqual({ at: { x: 0, y: -25 }, prevented: true });
    expect(press(slotKeyboardCoordinates(() => false), 'ArrowDown')).toEqual({ at: { x: 0, y: 115 }, prevented: true });
    expect(press(besideIt, 'ArrowLeft')).toEqual({ at: undefined, prevented: true });
    expect(press(besideIt, 'Tab')).toEqual({ at: undefined, prevented: false });
  });
});
