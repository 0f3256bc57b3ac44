import { describe, expect, it } from 'vitest';
import { keepEqual, keepUnchanged } from './keptObjects';
import type { WorkspaceState } from './types';

const card = (id: string, title = id, fields: Record<string, unknown> = {}) => ({ id, title, body: '', bodyExcerpt: `${title} text`, bodyWordCount: 2, fields });

const state = (cards: ReturnType<typeof card>[], name = 'Novel'): WorkspaceState =>
  ({
    kind: 'project-open',
    root: '/p',
    project: { id: 'p', name, boards: [{ id: 'b', name: 'Board', columns: [{ id: 'c', name: 'To do', placements: cards.map((c) => ({ card: c.id })) }] }], cards, fields: [] },
    history: { canUndo: true, canRedo: false },
  }) as unknown as WorkspaceState;

const cardsOf = (s: WorkspaceState) => (s as { project: { cards: object[] } }).project.cards;

describe('keepUnchanged', () => {
  const a = card('a');
  const b = card('b');
  const c = card('c', 'c', { mood: 'grim' });
  const before = state([a, b, c]);
  // Each case: the next state (made afresh, as JSON.parse gives it) and which previous cards'
  // objects it keeps.
  const cases: { name: string; next: WorkspaceState; kept: (object | null)[] }[] = [
    { name: 'nothing changed', next: state([card('a'), card('b'), card('c', 'c', { mood: 'grim' })]), kept: [a, b, c] },
    { name: 'one title changed', next: state([card('a'), card('b', 'Bee'), card('c', 'c', { mood: 'grim' })]), kept: [a, null, c] },
    { name: 'a field value changed', next: state([card('a'), card('b'), card('c', 'c', { mood: 'calm' })]), kept: [a, b, null] },
    { name: 'a field added', next: state([card('a'), card('b'), card('c', 'c', { mood: 'grim', pov: 'Ann' })]), kept: [a, b, null] },
    { name: 'a card removed', next: state([card('a'), card('c', 'c', { mood: 'grim' })]), kept: [a, c] },
    { name: 'a card added in front', next: state([card('z'), card('a'), card('b'), card('c', 'c', { mood: 'grim' })]), kept: [null, a, b, c] },
    { name: 'cards reordered', next: state([card('c', 'c', { mood: 'grim' }), card('a'), card('b')]), kept: [c, a, b] },
    { name: 'one card replaced by another in its place', next: state([card('a'), card('z'), card('c', 'c', { mood: 'grim' })]), kept: [a, null, c] },
    { name: 'the last two cards swapped', next: state([card('a'), card('c', 'c', { mood: 'grim' }), card('b')]), kept: [a, c, b] },
  ];
  for (const { name, next, kept } of cases) {
    it(`keeps the unchanged cards' objects when ${name}`, () => {
      const out = keepUnchanged(before, next);
      expect(out).toEqual(next);
      cardsOf(out).forEach((object, i) => {
        if (kept[i]) expect(object).toBe(kept[i]);
        else expect(cardsOf(before)).not.toContain(object);
      });
    });
  }

  it('gives back the previous state itself when nothing changed, and a new one otherwise', () => {
    expect(keepUnchanged(before, state([card('a'), card('b'), card('c', 'c', { mood: 'grim' })]))).toBe(before);
    const renamed = keepUnchanged(before, state([card('a'), card('b'), card('c', 'c', { mood: 'grim' })], 'Other'));
    expect(renamed).not.toBe(before);
    expect(cardsOf(renamed)).toBe(cardsOf(before));
  });

  it('keeps the unchanged parts of a changed card, and the arriving content as it came', () => {
    const fields = { mood: 'grim', tags: ['sea'] };
    const previous = state([card('a'), card('c', 'c', fields)]);
    const arriving = state([card('a'), card('c', 'Sea', { mood: 'grim', tags: ['sea'] })]);
    const copy = JSON.parse(JSON.stringify(arriving));
    const out = keepUnchanged(previous, arriving);
    expect(out).toEqual(copy);
    expect(cardsOf(out)[1]).not.toBe(cardsOf(previous)[1]);
    expect((cardsOf(out)[1] as { fields: object }).fields).toBe(fields);
  });

  it('takes the next state as it is after no state or a closed project', () => {
    const next = state([card('a')]);
    expect(keepUnchanged(null, next)).toBe(next);
    const closed = { kind: 'no-project-open' } as WorkspaceState;
    expect(keepUnchanged(before, closed)).toBe(closed);
    expect(keepUnchanged(closed, next)).toBe(next);
  });

  it('matches by place where a list has no ids or an id twice', () => {
    const twice = [{ id: 'x', n: 1 }, { id: 'x', n: 2 }];
    const out = keepEqual(twice, [{ id: 'x', n: 1 }, { id: 'x', n: 3 }]);
    expect(out[0]).toBe(twice[0]);
    expect(out[1]).toEqual({ id: 'x', n: 3 });
    const plain = [[1, 2], [3]];
    expect(keepEqual(plain, [[1, 2], [4]])[0]).toBe(plain[0]);
    expect(keepEqual({ a: null }, { a: 0 })).toEqual({ a: 0 });
    expect(keepEqual({ a: 1 }, { a: 1, b: undefined })).toEqual({ a: 1, b: undefined });
  });
});
