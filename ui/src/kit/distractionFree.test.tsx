import { describe, expect, it } from 'vitest';
import { type ChromeKey, chromeShown } from './distractionFree';

describe('chromeShown', () => {
  const some = new Set<ChromeKey>(['toolbar']);
  it.each([
    ['outside the mode, a piece shown by its setting', false, some, 'mentions', true, true],
    ['outside the mode, a piece hidden by its setting', false, some, 'toolbar', false, false],
    ['in the mode, a piece let in', true, some, 'toolbar', false, true],
    ['in the mode, a piece not let in', true, some, 'mentions', true, false],
  ] as const)('%s', (_name, distractionFree, allowed, key, ordinary, expected) => {
    expect(chromeShown({ distractionFree, allowed }, key, ordinary)).toBe(expected);
  });
});
