import { afterEach, describe, expect, it, vi } from 'vitest';
import { readCardPayload } from '../boards/dragDrop';
import { TEAR_GRACE_MS, isCloseButton, isTornOff, markTabDropAccepted, tabDragData, tabDragEnd, tabDragStart } from './tabDrag';

const strip = { left: 0, right: 400, top: 0, bottom: 40 };

function transfer() {
  const data = new Map<string, string>();
  return {
    data,
    effectAllowed: '',
    dropEffect: 'none',
    setData: (type: string, value: string) => void data.set(type, value),
    getData: (type: string) => data.get(type) ?? '',
    setDragImage: () => {},
  };
}

const dragEvent = (dt: ReturnType<typeof transfer>, x: number, y: number, target: Element | null = null) =>
  ({ dataTransfer: dt, clientX: x, clientY: y, target, preventDefault: vi.fn() }) as unknown as DragEvent;

afterEach(() => {
  document.body.innerHTML = '';
});

describe('tab drag data', () => {
  it('a card tab of a board carries its card under the card, source and text types', () => {
    expect(Object.fromEntries(tabDragData({ card: 'c1', fromBoard: 'b1' }))).toEqual({
      'application/x-norvi-tab-tear': '1',
      'application/x-norvi-card': '{"card":"c1","fromBoard":"b1"}',
      'application/x-norvi-from-b1': 'b1',
      'text/plain': '{"card":"c1","fromBoard":"b1"}',
    });
    expect(tabDragData(null)).toEqual([['application/x-norvi-tab-tear', '1']]);
  });

  it('what a drop target reads back', () => {
    const dt = transfer();
    for (const [type, value] of tabDragData({ card: 'c1', fromBoard: 'b1' })) dt.setData(type, value);
    expect(readCardPayload(dt)).toEqual({ card: 'c1', fromBoard: 'b1' });
  });

  it.each([
    ['inside the strip', false, { x: 200, y: 20 }, strip, false],
    ['on its edge', false, { x: 400, y: 40 }, strip, false],
    ['below it', false, { x: 200, y: 41 }, strip, true],
    ['left of it', false, { x: -1, y: 20 }, strip, true],
    ['outside but dropped', true, { x: 900, y: 900 }, strip, false],
    ['without a strip', false, { x: 10, y: 10 }, null, true],
  ])('released %s: torn off %s', (_, dropped, pointer, rect, torn) => {
    expect(isTornOff(dropped as boolean, pointer, rect)).toBe(torn);
  });

  it('knows the close buttons of tabs', () => {
    document.body.innerHTML = '<div><button aria-label="Close Harbour"><span id="x"></span></button><button aria-label="Closet">t</button></div>';
    expect(isCloseButton(document.getElementById('x'))).toBe(true);
    expect(isCloseButton(document.querySelector('[aria-label="Closet"]'))).toBe(false);
  });
});

describe('tearing a tab off', () => {
  const start = (x = 100, y = 20) => {
    const tab = document.createElement('div');
    document.body.appendChild(tab);
    const dt = transfer();
    tabDragStart(dragEvent(dt, x, y), tab, null);
    return dt;
  };
  const stripElement = () => {
    const element = document.createElement('div');
    element.getBoundingClientRect = () => ({ ...strip, width: 400, height: 40, x: 0, y: 0, toJSON: () => ({}) });
    return element;
  };

  it('waits the grace time, then tears off a tab released outside', () => {
    const dt = start();
    const tear = vi.fn();
    const waits: [() => void, number][] = [];
    tabDragEnd(dragEvent(dt, 700, 500), stripElement(), tear, (run, ms) => waits.push([run, ms]));
    expect(tear).not.toHaveBeenCalled();
    expect(waits.map(([, ms]) => ms)).toEqual([TEAR_GRACE_MS]);
    waits[0][0]();
    expect(tear).toHaveBeenCalledOnce();
  });

  it('keeps the tab when another window takes the drop within the grace time', () => {
    const dt = start();
    const tear = vi.fn();
    const waits: (() => void)[] = [];
    tabDragEnd(dragEvent(dt, 700, 500), stripElement(), tear, (run) => waits.push(run));
    markTabDropAccepted();
    waits[0]();
    expect(tear).not.toHaveBeenCalled();
  });

  it('keeps a tab released over its strip or with a move effect, and forgets acceptance at the next drag', () => {
    let dt = start();
    const tear = vi.fn();
    const wait = (run: () => void) => run();
    tabDragEnd(dragEvent(dt, 200, 30), stripElement(), tear, wait);
    dt = start();
    dt.dropEffect = 'move';
    tabDragEnd(dragEvent(dt, 700, 500), stripElement(), tear, wait);
    expect(tear).not.toHaveBeenCalled();
    markTabDropAccepted();
    dt = start();
    tabDragEnd(dragEvent(dt, 700, 500), stripElement(), tear, wait);
    expect(tear).toHaveBeenCalledOnce();
  });

  it('a drag that starts on the close button does not start', () => {
    document.body.innerHTML = '<div id="tab"><button aria-label="Close Harbour" id="close"></button></div>';
    const dt = transfer();
    const event = dragEvent(dt, 10, 10, document.getElementById('close'));
    tabDragStart(event, document.getElementById('tab')!, null);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(dt.data.size).toBe(0);
  });
});
