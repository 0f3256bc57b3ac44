import { act, render } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { createStore, sameJson, useStore } from './store';

describe('createStore', () => {
  it.each([
    ['the same object', (held: object) => held, 0, undefined],
    ['an equal copy by identity', (held: object) => ({ ...held }), 1, undefined],
    ['an equal copy by JSON', (held: object) => ({ ...held }), 0, sameJson],
    ['a changed copy by JSON', (held: object) => ({ ...held, n: 2 }), 1, sameJson],
  ])('tells its listeners of %s as often as it takes it', (_, next, told, equal) => {
    const first = { n: 1 };
    const store = createStore<object>(first, { equal });
    const heard = vi.fn();
    store.subscribe(heard);
    const value = next(first);
    store.set(value);
    expect(heard).toHaveBeenCalledTimes(told);
    expect(store.get()).toBe(told ? value : first);
  });

  it('makes the next value from the held one and tells each listener once per change', () => {
    const store = createStore(1);
    const seen: number[] = [];
    store.subscribe(() => seen.push(store.get()));
    store.update((n) => n + 1);
    store.update((n) => n);
    store.update((n) => n * 10);
    expect(seen).toEqual([2, 20]);
  });

  it('stops telling a listener once it is taken away, also one taken away while the others are told', () => {
    const store = createStore(0);
    const later = vi.fn();
    let stopLater = () => {};
    const first = vi.fn(() => stopLater());
    store.subscribe(first);
    stopLater = store.subscribe(later);
    store.set(1);
    // Taken away during the first round: told this once, then no more.
    expect(later).toHaveBeenCalledTimes(1);
    store.set(2);
    expect(first).toHaveBeenCalledTimes(2);
    expect(later).toHaveBeenCalledTimes(1);
  });

  it('tells without a new value on notify, and a reset puts its value in place and drops the listeners silently', () => {
    const store = createStore('a');
    const heard = vi.fn();
    store.subscribe(heard);
    store.notify();
    expect(heard).toHaveBeenCalledTimes(1);
    store.reset('b');
    expect(store.get()).toBe('b');
    store.set('c');
    expect(heard).toHaveBeenCalledTimes(1);
  });
});

describe('useStore', () => {
  it('draws a component again when its value, or the part it selects, changes', () => {
    const store = createStore({ count: 0, label: 'x' });
    const draws = { whole: 0, part: 0 };
    function Whole() {
      draws.whole += 1;
      return <span data-testid="whole">{useStore(store).count}</span>;
    }
    function Part() {
      draws.part += 1;
      return <span data-testid="part">{useStore(store, (value) => value.label)}</span>;
    }
    const view = render(
      <>
        <Whole />
        <Part />
      </>,
    );
    act(() => store.update((value) => ({ ...value, count: 1 })));
    expect(view.getByTestId('whole').textContent).toBe('1');
    expect(view.getByTestId('part').textContent).toBe('x');
    expect(draws).toEqual({ whole: 2, part: 1 });
    act(() => store.update((value) => ({ ...value, label: 'y' })));
    expect(view.getByTestId('part').textContent).toBe('y');
    expect(draws.part).toBe(2);
  });
});
