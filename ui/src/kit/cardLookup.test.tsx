// The board views' lookup of cards by id, drawn after drawn: each lookup answers the latest
// list's objects, whether the places of the ids were kept from the list before or made again.
import { renderHook } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { cardLookupOf, useCardLookup } from './cardLookup';

type Card = { id: string; title: string };
const card = (id: string, title = id): Card => ({ id, title });

describe('useCardLookup', () => {
  const a = card('a');
  const b = card('b');
  const c = card('c');
  // `idsKept`: whether the lookup's `ids` stays the object it was (the board's columns then keep
  // the ids they found), which it may only where `has` answers as before for every id.
  const cases: { name: string; after: Card[]; present: Record<string, string>; absent: string[]; idsKept: boolean }[] = [
    { name: 'one card changed in its place', after: [a, card('b', 'b at night'), c], present: { a: 'a', b: 'b at night', c: 'c' }, absent: [], idsKept: true },
    { name: 'the same objects', after: [a, b, c], present: { a: 'a', b: 'b', c: 'c' }, absent: [], idsKept: true },
    { name: 'the ids moved', after: [c, card('a', 'a moved'), b], present: { a: 'a moved', b: 'b', c: 'c' }, absent: [], idsKept: false },
    { name: 'a card removed', after: [a, c], present: { a: 'a', c: 'c' }, absent: ['b'], idsKept: false },
    { name: 'a card added', after: [a, b, c, card('d')], present: { a: 'a', d: 'd' }, absent: ['e'], idsKept: false },
    { name: 'an id repeated: the later one', after: [a, card('a', 'a again'), c], present: { a: 'a again', c: 'c' }, absent: ['b'], idsKept: false },
  ];
  for (const c2 of cases) {
    it(`answers the latest list after ${c2.name}`, () => {
      const { result, rerender } = renderHook(({ cards }) => useCardLookup(cards), { initialProps: { cards: [a, b, c] } });
      expect(result.current.get('b')).toBe(b);
      const idsBefore = result.current.ids;
      rerender({ cards: c2.after });
      expect(result.current.ids === idsBefore).toBe(c2.idsKept);
      for (const [id, title] of Object.entries(c2.present)) {
        expect(result.current.has(id)).toBe(true);
        expect(result.current.get(id)?.title).toBe(title);
      }
      for (const id of c2.absent) {
        expect(result.current.has(id)).toBe(false);
        expect(result.current.get(id)).toBeUndefined();
      }
      // And again from the second list on, where the places may be the ones kept.
      const changedAgain = c2.after.map((x, at) => (at === 0 ? { ...x, title: 'first again' } : x));
      rerender({ cards: changedAgain });
      expect(result.current.get(changedAgain[0].id)?.title).toBe(changedAgain.filter((x) => x.id === changedAgain[0].id).pop()!.title);
    });
  }
});

describe('a lookup of a list with an id repeated', () => {
  const first = { id: 'a', title: 'first' };
  const later = { id: 'a', title: 'later' };
  const cases: { repeated: 'first' | 'later' | undefined; title: string }[] = [
    { repeated: undefined, title: 'later' },
    { repeated: 'later', title: 'later' },
    { repeated: 'first', title: 'first' },
  ];
  for (const { repeated, title } of cases) {
    it(`finds the ${title} one when asked for ${repeated ?? 'nothing'}`, () => {
      expect(cardLookupOf([first, { id: 'b', title: 'b' }, later], repeated).get('a')?.title).toBe(title);
      const { result, rerender } = renderHook(({ cards }) => useCardLookup(cards, repeated), { initialProps: { cards: [first, later] } });
      expect(result.current.get('a')?.title).toBe(title);
      // The places kept for the same ids in the same places answer the same one.
      rerender({ cards: [{ ...first }, { ...later }] });
      expect(result.current.get('a')?.title).toBe(title);
    });
  }
});
