import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act, render, screen, waitFor } from '@testing-library/react';
import { commandsInFlight, invoke, resetBridgeForTests } from '../native/bridge';
import { deferred, loadDeferredViews, useDeferredViewsLoaded, warmWhenIdle } from './deferred';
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

describe('the views fetched ahead', () => {
  let frames: FrameRequestCallback[] = [];
  const nextFrame = () => frames.splice(0).forEach((run) => run(performance.now()));
  beforeEach(() => {
    frames = [];
    vi.spyOn(window, 'requestAnimationFrame').mockImplementation((run) => frames.push(run));
  });
  // The views made here are fetched by the end, so that no later test of this page waits for them.
  afterEach(() => loadDeferredViews('all'));

  /** A deferred view whose fetch is counted. */
  const counted = (name: string, options?: { ahead?: boolean }) => {
    const fetched = { count: 0 };
    const view = deferred(async () => {
      fetched.count++;
      return () => <p>{name}</p>;
    }, name, options);
    return { view, fetched };
  };

  it('fetches the views of the window, not the bodies of other windows', async () => {
    const panel = counted('Panel');
    const body = counted('Body', { ahead: false });
    await loadDeferredViews();
    expect(panel.fetched.count).toBe(1);
    expect(body.fetched.count).toBe(0);
    // Its own window reads a body when it draws it.
    await body.view.load();
    expect(body.fetched.count).toBe(1);
  });

  it('fetches them once the frame that shows the first page is drawn, then reports them here', async () => {
    const panel = counted('Later panel');
    function Probe() {
      return <p>{useDeferredViewsLoaded(true) ? 'loaded' : 'waiting'}</p>;
    }
    render(<Probe />);
    // Nothing is fetched while the page is about to draw its first frame, nor in that frame.
    await act(async () => {});
    expect(panel.fetched.count).toBe(0);
    nextFrame();
    expect(panel.fetched.count).toBe(0);
    await waitFor(() => expect(panel.fetched.count).toBe(1));
    await screen.findByText('loaded');
  });

  it('fetches them after a while on a page that draws no frame', async () => {
    const panel = counted('Unseen panel');
    function Probe() {
      return <p>{useDeferredViewsLoaded(true) ? 'loaded' : 'waiting'}</p>;
    }
    render(<Probe />);
    await screen.findByText('loaded', {}, { timeout: 3000 });
    expect(frames.length).toBeGreaterThan(0);
    expect(panel.fetched.count).toBe(1);
  });
});
