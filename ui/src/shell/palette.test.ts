import { describe, expect, it } from 'vitest';
import { INDEX_BUILDING_MESSAGE, type SearchOutcome, commandFilter, isCommandMode, matchingCommands, plainPreview, runCardSearch } from './palette';

const commands = ['Application Settings', 'Project Settings', 'Board Settings', 'New Board'].map((label, i) => ({
  id: `c${i}`,
  label,
  run: () => {},
  disabled: label === 'Board Settings',
}));

describe('palette queries', () => {
  it.each([
    ['> settings', true, 'settings'],
    ['>   Settings  ', true, 'settings'],
    ['> ', true, ''],
    ['>', false, ''],
    ['>settings', false, ''],
    [' > settings', false, ''],
  ])('%j: command mode %s', (query, mode, filter) => {
    expect(isCommandMode(query)).toBe(mode);
    if (mode) expect(commandFilter(query)).toBe(filter);
  });

  it('lists the available matches in the list order, every one for an empty filter', () => {
    expect(matchingCommands(commands, '> settings').map((c) => c.label)).toEqual(['Application Settings', 'Project Settings']);
    expect(matchingCommands(commands, '> ').map((c) => c.label)).toEqual(['Application Settings', 'Project Settings', 'New Board']);
    expect(matchingCommands(commands, '> nothing')).toEqual([]);
  });

  it('shows the native preview as plain text on one line', () => {
    expect(plainPreview('…the <mark>storm</mark>\nbroke…')).toBe('…the storm broke…');
    expect(plainPreview('<p>The <mark>Bravo</mark> harbour is **quiet**.</p>\n\n<p>Fish &amp; chips…</p>')).toBe(
      'The Bravo harbour is quiet. Fish & chips…',
    );
  });
});

const deferred = <T,>() => {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
};

describe('card search runs', () => {
  it('drops the answer of a query that has been replaced', async () => {
    const answers = new Map<string, ReturnType<typeof deferred<{ card: string; title: string; preview: string }[]>>>();
    const backend = {
      searchIndexStatus: async () => 'ready',
      searchCards: (query: string) => {
        const d = deferred<{ card: string; title: string; preview: string }[]>();
        answers.set(query, d);
        return d.promise;
      },
    };
    const seen: [string, SearchOutcome][] = [];
    const first = runCardSearch(backend, 'sto', true, (o) => seen.push(['sto', o]));
    await new Promise((r) => setTimeout(r, 0));
    first.cancel();
    const second = runCardSearch(backend, 'storm', true, (o) => seen.push(['storm', o]));
    await new Promise((r) => setTimeout(r, 0));
    answers.get('storm')!.resolve([{ card: 'b', title: 'Storm', preview: '' }]);
    answers.get('sto')!.resolve([{ card: 'a', title: 'Stone', preview: '' }]);
    await Promise.all([first.done, second.done]);
    expect(seen.filter(([, o]) => o.hits).map(([q, o]) => [q, o.hits!.map((h) => h.card)])).toEqual([['storm', ['b']]]);
  });

  it.each([
    ['the index is building', async () => 'building', async () => [], { hits: [], message: INDEX_BUILDING_MESSAGE }],
    ['the search finds the index not ready', async () => 'ready', () => Promise.reject('INDEX_NOT_READY: rebuilding'), { message: INDEX_BUILDING_MESSAGE }],
    ['another failure leaves the hits', async () => 'ready', () => Promise.reject('disk I/O error'), { message: null }],
  ])('%s', async (_, searchIndexStatus, searchCards, expected) => {
    let outcome: SearchOutcome = {};
    await runCardSearch({ searchIndexStatus, searchCards }, 'storm', true, (o) => (outcome = { ...outcome, ...o })).done;
    expect(outcome).toEqual(expected);
  });

  it.each([
    ['> settings', true],
    ['   ', true],
    ['storm', false],
  ])('%j (project open %s) asks nothing and clears', async (query, projectOpen) => {
    const asked: string[] = [];
    let outcome: SearchOutcome = {};
    const backend = {
      searchIndexStatus: async () => (asked.push('status'), 'ready'),
      searchCards: async () => (asked.push('search'), []),
    };
    await runCardSearch(backend, query, projectOpen, (o) => (outcome = o)).done;
    expect(asked).toEqual([]);
    expect(outcome).toEqual({ hits: [], message: null });
  });

  it('sends the query exactly as typed', async () => {
    const sent: string[] = [];
    await runCardSearch({ searchIndexStatus: async () => 'ready', searchCards: async (q) => (sent.push(q), []) }, ' storm ', true, () => {}).done;
    expect(sent).toEqual([' storm ']);
  });
});
