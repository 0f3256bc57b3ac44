import { act, renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { type ChromeKey, chromeShown, useDistractionFreeState } from './distractionFree';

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

describe('useDistractionFreeState', () => {
  it('lets pieces in one by one and empties the set each time the mode turns on', () => {
    const { result, rerender } = renderHook(({ on }) => useDistractionFreeState(on), { initialProps: { on: true } });
    act(() => result.current.toggle('toolbar'));
    act(() => result.current.toggle('comments'));
    act(() => result.current.toggle('comments'));
    expect([...result.current.allowed]).toEqual(['toolbar']);
    rerender({ on: false });
    expect(result.current.distractionFree).toBe(false);
    rerender({ on: true });
    expect(result.current.allowed.size).toBe(0);
  });
});
