import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { commandsInFlight, invoke, resetBridgeForTests } from '../native/bridge';
import { awaitsQuickAnswer, whenIdleAndQuiet, whenQuiet } from './quiet';
import { installFakeHost } from '../test/fakeHost';

// A native command held until the test releases it.
function holdCommands() {
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  installFakeHost({ slow: () => held, quick: () => 'done' });
  return { release };
}

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__norviHost;
  resetBridgeForTests();
});

describe('awaitsQuickAnswer', () => {
  it.each([
    ['no command in flight', [], 1000, false],
    ['one sent 20 ms ago', [980], 1000, true],
    ['one that has waited 150 ms', [850], 1000, false],
    ['an old one and one sent just now', [700, 995], 1000, true],
    ['a quick one and a newer long one', [700, 800], 1000, false],
  ])('%s', async (_name, sentAt, now, expected) => {
    const clock = vi.spyOn(performance, 'now');
    const { release } = holdCommands();
    const sent = sentAt.map((at) => {
      clock.mockReturnValue(at);
      const answered = invoke('slow');
      return answered;
    });
    await vi.waitFor(() => expect(commandsInFlight()).toBe(sentAt.length));
    clock.mockReturnValue(now);
    expect(awaitsQuickAnswer()).toBe(expected);
    release();
    await Promise.all(sent);
  });
});

describe('whenQuiet', () => {
  it('runs at once when no answer is awaited, else once the quick answers have come, and not once cancelled', async () => {
    // The page's clock stands still: the command in flight stays a quick one.
    vi.spyOn(performance, 'now').mockReturnValue(1000);
    const { release } = holdCommands();
    const ran: string[] = [];
    whenQuiet(() => ran.push('at once'));
    expect(ran).toEqual(['at once']);

    const answered = invoke('slow');
    await vi.waitFor(() => expect(commandsInFlight()).toBe(1));
    whenQuiet(() => ran.push('after the answer'));
    const cancel = whenQuiet(() => ran.push('cancelled'));
    cancel();
    await new Promise((r) => setTimeout(r, 120));
    expect(ran).toEqual(['at once']);
    release();
    await answered;
    await vi.waitFor(() => expect(ran).toEqual(['at once', 'after the answer']));
    await new Promise((r) => setTimeout(r, 60));
    expect(ran).toEqual(['at once', 'after the answer']);
  });
});

describe('whenIdleAndQuiet', () => {
  let idle: { run: (deadline: IdleDeadline) => void; timeout?: number }[] = [];
  const nextIdleMoment = (room: number, didTimeout = false) =>
    idle.shift()?.run({ didTimeout, timeRemaining: () => room });
  beforeEach(() => {
    idle = [];
    window.requestIdleCallback = ((run: (deadline: IdleDeadline) => void, options?: IdleRequestOptions) =>
      idle.push({ run, timeout: options?.timeout })) as never;
  });
  afterEach(() => {
    delete (window as { requestIdleCallback?: unknown }).requestIdleCallback;
  });

  it('waits for an idle moment with room while no quick answer is awaited; a timed-out moment does', async () => {
    vi.spyOn(performance, 'now').mockReturnValue(1000);
    const { release } = holdCommands();
    const ran: string[] = [];
    const answered = invoke('slow');
    await vi.waitFor(() => expect(commandsInFlight()).toBe(1));
    whenIdleAndQuiet(() => ran.push('roomy'), { room: 30 });
    whenIdleAndQuiet(() => ran.push('late'), { room: 30, timeout: 5000 });
    expect(idle.map((moment) => moment.timeout)).toEqual([undefined, 5000]);
    nextIdleMoment(49);
    nextIdleMoment(49);
    expect(ran).toEqual([]);
    release();
    await answered;
    // Each looks again a little later.
    await vi.waitFor(() => expect(idle).toHaveLength(2));
    nextIdleMoment(10);
    nextIdleMoment(10, true);
    expect(ran).toEqual(['late']);
    nextIdleMoment(35);
    expect(ran).toEqual(['late', 'roomy']);
    expect(idle).toHaveLength(0);
  });

  it('a page without idle callbacks runs the work at the next turn', async () => {
    delete (window as { requestIdleCallback?: unknown }).requestIdleCallback;
    const ran: string[] = [];
    whenIdleAndQuiet(() => ran.push('work'));
    expect(ran).toEqual([]);
    await vi.waitFor(() => expect(ran).toEqual(['work']));
  });
});
