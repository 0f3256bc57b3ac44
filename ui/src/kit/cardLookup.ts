// The cards of a project by id, as the board views look them up on every draw. A long project's
// answers hold the same ids in the same places after most changes (one card's content changed):
// the places of the ids are then kept from the draw before, and only the lookup, which reads the
// latest list, is new.
import { useMemo, useRef } from 'react';
import { sameIdsInPlace } from './latest';

export interface CardLookup<T> {
  get(id: string): T | undefined;
  has(id: string): boolean;
  /** The same object while the ids stand where they stood (what `has` answers is then the same). */
  readonly ids: object;
}

/** Which card an id repeated in the list finds: the later one, or the first (as a search from the start does). */
export type RepeatedId = 'later' | 'first';

/** The place of each id in the list (for an id repeated, the one `repeated` names). */
export function placesOfIds(cards: readonly { id: string }[], repeated: RepeatedId = 'later'): Map<string, number> {
  const places = new Map<string, number>();
  cards.forEach((card, at) => (repeated === 'later' || !places.has(card.id)) && places.set(card.id, at));
  return places;
}

/** A lookup of `cards` by id through the places of their ids (made here when not given). */
export function cardLookupOf<T extends { id: string }>(cards: readonly T[], repeated: RepeatedId = 'later', places = placesOfIds(cards, repeated)): CardLookup<T> {
  return {
    get: (id: string) => {
      const at = places.get(id);
      return at === undefined ? undefined : cards[at];
    },
    has: (id: string) => places.has(id),
    ids: places,
  };
}

/** A lookup of `cards` by id, new with each list; the places are those of the list before while the ids stand where they stood. */
export function useCardLookup<T extends { id: string }>(cards: readonly T[], repeated: RepeatedId = 'later'): CardLookup<T> {
  const before = useRef<{ cards: readonly T[]; repeated: RepeatedId; places: Map<string, number> } | null>(null);
  return useMemo(() => {
    const kept = before.current;
    const places = kept && kept.repeated === repeated && sameIdsInPlace(kept.cards, cards) ? kept.places : placesOfIds(cards, repeated);
    before.current = { cards, repeated, places };
    return cardLookupOf(cards, repeated, places);
  }, [cards, repeated]);
}
