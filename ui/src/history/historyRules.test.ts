import { describe, expect, it } from 'vitest';
import { type HistoryEntry, cardIdOfPath, cardLine, diffLine, displayLabel, entryTime, filterEntries } from './historyRules';

const entry = (over: Partial<HistoryEntry>): HistoryEntry => ({ id: 'op', label: 'Move card', createdAt: '0', snapshot: false, cards: [], boards: [], ...over });
const card = (id: string, title: string, excerpt = '') => ({ id, title, excerpt });

describe('history display rules', () => {
  it.each([
    ['a snapshot', entry({ snapshot: true, label: 'Draft one' }), 'Snapshot · Draft one'],
    ['an edit of titled cards', entry({ label: 'Edit card · old', cards: [card('a', '  '), card('b', ' Harbour ')] }), 'Edit card · Harbour'],
    ['an edit whose cards have blank titles', entry({ label: 'Edit card', cards: [card('a', ' ')] }), 'Edit card'],
    ['any other label', entry({ label: 'Create board' }), 'Create board'],
  ])('%s', (_, e, label) => {
    expect(displayLabel(e)).toBe(label);
  });

  it('works the label out from one card when only that card is shown', () => {
    const e = entry({ label: 'Edit card', cards: [card('a', 'Harbour'), card('b', 'Storm')] });
    expect(displayLabel(e, [e.cards[1]])).toBe('Edit card · Storm');
  });

  it('shows a time only for a number of milliseconds', () => {
    expect(entryTime(entry({ createdAt: '1700000000000' }))).toBe(new Date(1700000000000).toLocaleString());
    expect(entryTime(entry({ createdAt: 'soon' }))).toBe('');
    expect(entryTime(entry({ createdAt: '' }))).toBe('');
  });

  it('a card line is the trimmed excerpt, else the title', () => {
    expect(cardLine(card('a', 'Harbour', '  The gulls cried.  '))).toBe('The gulls cried.');
    expect(cardLine(card('a', 'Harbour', '   '))).toBe('Harbour');
  });

  it('filters keep snapshots and the entries that touched the card or board', () => {
    const list = [
      entry({ id: '1', cards: [card('a', 'A')], boards: [{ id: 'b1', name: 'Story' }] }),
      entry({ id: '2', cards: [card('c', 'C')] }),
      entry({ id: 'tag:3', snapshot: true }),
    ];
    const ids = (f: Parameters<typeof filterEntries>[1]) => filterEntries(list, f).map((e) => e.id);
    expect(ids({ kind: 'card', id: 'a' })).toEqual(['1', 'tag:3']);
    expect(ids({ kind: 'board', id: 'b1' })).toEqual(['1', 'tag:3']);
    expect(ids({ kind: 'card', id: null })).toEqual(['1', '2', 'tag:3']);
    expect(ids({ kind: 'all' })).toEqual(['1', '2', 'tag:3']);
  });

  it.each([
    ['board/b1/card/c9', 'c9'],
    ['board/b1/column/k2', null],
    ['board/b1/name', null],
    ['board/b1', null],
    ['filter/f1', null],
    ['cards/c9.md', null],
  ])('the compared row %s stands for card %s', (path, id) => {
    expect(cardIdOfPath(path)).toBe(id);
  });

  it('prefixes diff lines by their kind', () => {
    expect(['insert', 'delete', 'equal'].map((kind) => diffLine({ kind, leftLine: null, rightLine: null, text: 'x' }))).toEqual(['+x', '-x', ' x']);
  });
});
