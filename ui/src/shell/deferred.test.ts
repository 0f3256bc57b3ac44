import { afterEach, beforeEach, expect, it, vi } from 'vitest';
import { commandsInFlight, invoke, resetBridgeForTests } from './bridge';
import { warmWhenIdle } from './deferred';
import { installFakeHost } from '../test/fakeHost';

// The page's idle moments, handed out by the test.
let idle: (() => void)[] = [];
const nextIdleMoment = () => idle.shift()?.();

beforeEach(() => {
  idle = [];
  window.requestIdleCallback = ((run: () => void) => idle.push(run)) as never;
});
afterEach(() => {
  delete (window as { requestIdleCallback?: unknown }).requestIdleCallback;
  delete window.__norviHost;
  resetBridgeForTests();
});

it('runs one warm-up per idle moment, none while a native answer is awaited, and goes on past one that fails', async () => {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  installFakeHost({ slow: () => held });
  const ran: string[] = [];
  const answer = invoke('slow');
  await vi.waitFor(() => expect(commandsInFlight()).toBe(1));

  warmWhenIdle(
    () => ran.push('reader'),
    () => {
      ran.push('failing');
      throw new Error('broken');
    },
    () => ran.push('editor'),
  );
  // While the answer is awaited the warm-ups look again a little later.
  nextIdleMoment();
  expect(ran).toEqual([]);
  await vi.waitFor(() => expect(idle).toHaveLength(1));
  release();
  await answer;

  nextIdleMoment();
  expect(ran).toEqual(['reader']);
  expect(() => nextIdleMoment()).toThrow('broken');
  nextIdleMoment();
  expect(ran).toEqual(['reader', 'failing', 'editor']);
  expect(idle).toHaveLength(0);
});
