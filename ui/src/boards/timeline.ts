// The pure rules of the timeline view: item ids, slots, periods, the button moves, the filter
// values and the default name of a new timeline.
import type { CardRecord, FieldSchema, FieldValue, ProjectRecord, TimelineItem } from '../native/records';
import { fieldValueText } from '../editor/fieldValues';

export const STORY_DATE_LABEL = 'Story date';

export const itemId = (item: TimelineItem) => (item.kind === 'label' ? item.id : item.cardId);

/** The before item id of slot i: item i's id, or none for the last slot. */
export const beforeIdOfSlot = (items: readonly TimelineItem[], slot: number) => (slot < items.length ? itemId(items[slot]) : null);

export interface Period {
  label: Extract<TimelineItem, { kind: 'label' }> | null;
  /** Indexes into the item list of the period's card items. */
  cards: number[];
  /** The index of the label item, or of the first card of a leading group. */
  start: number;
}

/** Periods: each label opens one; cards before the first label form a leading group without one. */
export function periodGroups(items: readonly TimelineItem[]): Period[] {
  const groups: Period[] = [];
  items.forEach((item, at) => {
    if (item.kind === 'label') groups.push({ label: item, cards: [], start: at });
    else if (groups.length === 0) groups.push({ label: null, cards: [at], start: at });
    else groups[groups.length - 1].cards.push(at);
  });
  return groups;
}

export type Move = { kind: 'card' | 'label'; id: string; before: string | null } | null;

/**
 * Where "Move earlier" / "Move later" sends the item at an index, or nothing when it may not move;
 * the places of the cards and of the labels among the items are found once for every item asked about.
 */
export function buttonMoves(items: readonly TimelineItem[]): (at: number, direction: -1 | 1) => Move {
  const cards: number[] = [];
  const labels: number[] = [];
  /** The place of each card among the cards and of each label among the labels. */
  const places = new Map<number, number>();
  items.forEach((item, at) => {
    const own = item.kind === 'card' ? cards : item.kind === 'label' ? labels : null;
    if (!own) return;
    places.set(at, own.length);
    own.push(at);
  });
  return (at, direction) => {
    const item = items[at];
    if (!item) return null;
    const place = places.get(at) ?? -1;
    if (item.kind === 'card') {
      if (direction < 0 ? place === 0 : place === cards.length - 1) return null;
      if (direction < 0) return { kind: 'card', id: item.cardId, before: itemId(items[at - 1]) };
      return { kind: 'card', id: item.cardId, before: at + 2 < items.length ? itemId(items[at + 2]) : null };
    }
    if (direction < 0 ? place === 0 : place === labels.length - 1) return null;
    if (direction < 0) return { kind: 'label', id: item.id, before: itemId(items[labels[place - 1]]) };
    const twoOn = labels[place + 2];
    return { kind: 'label', id: item.id, before: twoOn === undefined ? null : itemId(items[twoOn]) };
  };
}

/** The button move of one item. */
export const buttonMove = (items: readonly TimelineItem[], at: number, direction: -1 | 1): Move => buttonMoves(items)(at, direction);

/** A drop of the item at `from` on slot i; dropping in front of itself moves nothing. */
export function slotMove(items: readonly TimelineItem[], from: number, slot: number): Move {
  const item = items[from];
  if (!item || slot === from) return null;
  return { kind: item.kind, id: itemId(item), before: beforeIdOfSlot(items, slot) };
}

/** The text of the nearest label at or before an index, or "the beginning". */
export function labelBefore(items: readonly TimelineItem[], at: number): string {
  for (let i = at; i >= 0; i -= 1) {
    const item = items[i];
    if (item?.kind === 'label') return item.text;
  }
  return 'the beginning';
}


/** A card's value of the Story date field, or "Date not set". */
export function storyDateText(project: ProjectRecord, card: CardRecord): string {
  const field = project.fields?.find((f) => f.label === STORY_DATE_LABEL);
  const value = field ? (card.fields ?? {})[field.key] : undefined;
  return field && value !== undefined && value !== null ? fieldValueText(value as FieldValue) : 'Date not set';
}

/** Whether the field filter greys the card out. */
export function greyedByFilter(card: CardRecord, filter: { fieldKey: string; selectedValues: string[] } | null | undefined): boolean {
  if (!filter || filter.selectedValues.length === 0) return false;
  const value = (card.fields ?? {})[filter.fieldKey] as FieldValue | undefined;
  return !filter.selectedValues.includes(fieldValueText(value));
}

export const filterableFields = (fields: readonly FieldSchema[]) => fields.filter((f) => f.kind.type === 'text' && f.label !== STORY_DATE_LABEL);

/** The distinct non-blank values of a field among the timeline's cards, sorted. */
export function filterValues(cards: readonly CardRecord[], fieldKey: string): string[] {
  const values = new Set<string>();
  for (const card of cards) {
    const value = (card.fields ?? {})[fieldKey] as FieldValue | undefined;
    const parts = Array.isArray(value) ? value.map(String) : value === undefined || value === null ? [] : [String(value)];
    for (const part of parts) if (part.trim()) values.add(part);
  }
  return [...values].sort((a, b) => a.localeCompare(b));
}

/** "Timeline", else "Timeline " and the first free number from 2. */
export function defaultTimelineName(boards: readonly { name: string }[]): string {
  const taken = new Set(boards.map((b) => b.name));
  if (!taken.has('Timeline')) return 'Timeline';
  for (let n = 2; ; n += 1) if (!taken.has(`Timeline ${n}`)) return `Timeline ${n}`;
}
