import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { commandsInFlight, invoke, resetBridgeForTests } from '../native/bridge';
import { warmWhenIdle } from './deferred';
import { installFakeHost } from '../test/fakeHost';

// The page's idle moments, handed out by the test: a long one while the page draws nothing, a
// short one between the frames of a scrolling.
let idle: ((deadline: IdleDeadline) => void)[] = [];
const nextIdleMoment = (room = 49.9) => idle.shift()?.({ didTimeout: false, timeRemaining: () => room });

beforeEach(() => {
  idle = [];
  window.requestIdleCallback = ((run: (deadline: IdleDeadline) => void) => idle.push(run)) as never;
});
afterEach(() => {
  vi.restoreAllMocks();
  delete (window as { requestIdleCallback?: unknown }).requestIdleCallback;
  delete window.__norviHost;
  resetBridgeForTests();
});

it('runs one warm-up per long idle moment, none while a quick native answer is awaited or frames are drawn, and goes on past one that fails', async () => {
  const clock = vi.spyOn(performance, 'now').mockReturnValue(1000);
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  installFakeHost({ slow: () => held });
  const ran: string[] = [];
  const first = invoke('slow');
  await vi.waitFor(() => expect(commandsInFlight()).toBe(1));

  warmWhenIdle(
    () => ran.push('reader'),
    () => {
      ran.push('failing');
      throw new Error('broken');
    },
    () => ran.push('editor'),
  );
  // While a quick answer is awaited the warm-ups look again a little later.
  nextIdleMoment();
  expect(ran).toEqual([]);
  await vi.waitFor(() => expect(idle).toHaveLength(1));
  // A command that has waited long leaves the page idle.
  clock.mockReturnValue(1150);
  nextIdleMoment();
  expect(ran).toEqual(['reader']);
  // Until another one is sent.
  const second = invoke('slow');
  await vi.waitFor(() => expect(commandsInFlight()).toBe(2));
  nextIdleMoment();
  expect(ran).toEqual(['reader']);
  await vi.waitFor(() => expect(idle).toHaveLength(1));
  release();
  await Promise.all([first, second]);

  nextIdleMoment(8);
  nextIdleMoment(12);
  expect(ran).toEqual(['reader']);
  expect(() => nextIdleMoment()).toThrow('broken');
  nextIdleMoment();
  expect(ran).toEqual(['reader', 'failing', 'editor']);
  expect(idle).toHaveLength(0);
});
