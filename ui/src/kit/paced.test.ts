import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { paced } from './paced';

describe('paced', () => {
  let now = 0;
  beforeEach(() => {
    vi.useFakeTimers();
    now = 0;
  });
  afterEach(() => vi.useRealTimers());
  // The clock and the timers move on together, a millisecond at a time.
  const wait = (ms: number) => {
    for (let left = ms; left > 0; left -= 1) {
      now += 1;
      vi.advanceTimersByTime(1);
    }
  };
  // Each step: wait `after` ms, then update with `value`; answers [time, value] of each shown value.
  const run = (steps: [after: number, value: number][]) => {
    const shown: [number, number][] = [];
    const pace = paced((value: number) => shown.push([now, value]), 100, () => now);
    for (const [after, value] of steps) {
      wait(after);
      pace.update(value);
    }
    wait(1000);
    return shown;
  };

  it.each([
    ['the first value at once', [[0, 1]], [[0, 1]]],
    ['values far apart each at once', [[0, 1], [150, 2], [150, 3]], [[0, 1], [150, 2], [300, 3]]],
    ['quick steps: one value an interval, the latest', [[0, 0], [10, 1], [10, 2], [10, 3], [100, 4]], [[0, 0], [100, 3], [200, 4]]],
    ['the last value of a burst is shown after the pause', [[0, 0], [20, 1], [20, 2]], [[0, 0], [100, 2]]],
  ] as [string, [number, number][], [number, number][]][])('%s', (_, steps, expected) => {
    expect(run(steps)).toEqual(expected);
  });

  it('drops a waiting value when cancelled', () => {
    const shown: number[] = [];
    const pace = paced((value: number) => shown.push(value), 100, () => now);
    pace.update(1);
    pace.update(2);
    pace.cancel();
    vi.advanceTimersByTime(500);
    expect(shown).toEqual([1]);
  });
});
