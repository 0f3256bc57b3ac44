import { describe, expect, it } from 'vitest';
import { CurrentCardSchedule, SCROLL_SETTLE_MS, SWITCH_HOLD_MS, type ScheduleClock } from './currentCardSchedule';

// A clock the test moves by hand: timers run when their time is passed.
function manualClock() {
  let now = 1000;
  let next = 1;
  const timers = new Map<number, { at: number; run: () => void }>();
  const clock: ScheduleClock = {
    now: () => now,
    setTimeout: (run, ms) => {
      timers.set(next, { at: now + ms, run });
      return next++;
    },
    clearTimeout: (handle) => void timers.delete(handle),
  };
  const pass = (ms: number) => {
    now += ms;
    for (const [handle, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
      if (timer.at > now) continue;
      timers.delete(handle);
      timer.run();
    }
  };
  return { clock, pass, pending: () => timers.size };
}

function schedule() {
  const time = manualClock();
  const picking = new CurrentCardSchedule(time.clock);
  const log: string[] = [];
  const measure = (current: number, candidate: number) =>
    picking.measured(current, () => candidate, () => log.push('measure again'), (at) => log.push(`switch to ${at}`));
  return { ...time, picking, log, measure };
}

describe('picking the edited card from the scroll position', () => {
  it.each([
    ['switches to the card at the top once the scrolling rests', 2, SCROLL_SETTLE_MS, ['switch to 2']],
    ['waits while the scrolling has not rested', 2, SCROLL_SETTLE_MS - 1, []],
    ['keeps the current card at the top', 0, SCROLL_SETTLE_MS, []],
  ])('%s', (_, candidate, rest, expected) => {
    const run = schedule();
    run.measure(0, candidate);
    run.pass(rest);
    expect(run.log).toEqual(expected);
  });

  it('lets each measurement replace the wait of the one before', () => {
    const run = schedule();
    run.measure(0, 2);
    run.pass(100);
    run.measure(0, 3);
    run.pass(100);
    expect(run.log).toEqual([]);
    run.pass(SCROLL_SETTLE_MS - 100);
    expect(run.log).toEqual(['switch to 3']);
  });

  it('picks no card while the pages settle after a switch, and measures again once they have', () => {
    const run = schedule();
    run.picking.hold();
    run.pass(200);
    let asked = false;
    run.picking.measured(0, () => ((asked = true), 4), () => run.log.push('measure again'), (at) => run.log.push(`switch to ${at}`));
    run.pass(SWITCH_HOLD_MS - 200 - 1);
    expect(run.log).toEqual([]);
    run.pass(1);
    expect(run.log).toEqual(['measure again']);
    expect(asked).toBe(false);
    run.measure(0, 4);
    run.pass(SCROLL_SETTLE_MS);
    expect(run.log).toEqual(['measure again', 'switch to 4']);
  });

  it('forgets the wait once disposed', () => {
    const run = schedule();
    run.measure(0, 2);
    run.picking.dispose();
    run.pass(SCROLL_SETTLE_MS);
    expect(run.log).toEqual([]);
    expect(run.pending()).toBe(0);
  });
});
