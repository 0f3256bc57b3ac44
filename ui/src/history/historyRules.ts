// How the history views show the recorded steps: an entry's label and time, the line of a
// card, the filters by card and by board, and which compared rows stand for a card.

import type {
  HistoryComparison as NativeHistoryComparison,
  HistoryDiffOp as NativeHistoryDiffOp,
  HistoryEntry,
  HistoryEntryCard,
  HistorySearchHit,
  StructureChange as NativeStructureChange,
} from '../native/generated/nativeCommands';

export type { HistoryEntry, HistoryEntryCard, HistorySearchHit };

/** A structure change as the compare view reads it; a kind it does not know is shown as it comes. */
export interface StructureChange extends Omit<NativeStructureChange, 'kind'> {
  kind: NativeStructureChange['kind'] | string;
}

export interface HistoryComparison extends Omit<NativeHistoryComparison, 'structure'> {
  structure: StructureChange[];
}

export interface HistoryDiffOp extends Omit<NativeHistoryDiffOp, 'kind'> {
  kind: NativeHistoryDiffOp['kind'] | string;
}

/** The label shown for an entry, worked out from the given cards (all of the entry's by default). */
export function displayLabel(entry: Pick<HistoryEntry, 'label' | 'snapshot' | 'cards'>, cards = entry.cards): string {
  if (entry.snapshot) return `Snapshot · ${entry.label}`;
  if (entry.label.startsWith('Edit card')) {
    const titled = cards.find((c) => c.title.trim() !== '');
    return titled ? `Edit card · ${titled.title.trim()}` : 'Edit card';
  }
  return entry.label;
}

/** The entry's time in the local date and time, or nothing when it is not a number. */
export function entryTime(entry: Pick<HistoryEntry, 'createdAt'>): string {
  const text = String(entry.createdAt).trim();
  const ms = text === '' ? NaN : Number(text);
  return Number.isFinite(ms) ? new Date(ms).toLocaleString() : '';
}

export const cardLine = (card: HistoryEntryCard) => card.excerpt.trim() || card.title;

export type HistoryFilter = { kind: 'all' } | { kind: 'card'; id: string | null } | { kind: 'board'; id: string | null };

/** Snapshots always stay; other entries stay when they touched the chosen card or board. */
export function filterEntries(entries: HistoryEntry[], filter: HistoryFilter): HistoryEntry[] {
  if (filter.kind === 'all' || filter.id === null) return entries;
  const id = filter.id;
  return entries.filter((e) => e.snapshot || (filter.kind === 'card' ? e.cards.some((c) => c.id === id) : e.boards.some((b) => b.id === id)));
}

/**
 * The card a compared row stands for: its path names a card placed on a board,
 * "board/<board id>/card/<card id>"; other rows stand for no card.
 */
export function cardIdOfPath(path: string): string | null {
  const match = /^board\/[^/]+\/card\/([^/]+)$/.exec(path);
  return match ? match[1] : null;
}

export const diffLine = (op: HistoryDiffOp) => `${op.kind === 'insert' ? '+' : op.kind === 'delete' ? '-' : ' '}${op.text}`;
