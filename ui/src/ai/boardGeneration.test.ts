import { describe, expect, it } from 'vitest';
import { templateById } from '../boards/templates';
import type { ProjectRecord } from '../native/records';
import {
  applyGeneratedProposal,
  batchSourceEntries,
  type BoardGenerationBackend,
  type BoardSourceEntry,
  discoveryLines,
  recordOrUndo,
  reviseProposal,
  runBoardGeneration,
} from './boardGeneration';
import { noteLines, tidiedGapLines } from './boardJobs';
import type { GeneratedBoardProposal } from './modelReply';

const words = (n: number) => Array.from({ length: n }, (_, i) => `w${i}`).join(' ');
const entry = (id: string, body: string): BoardSourceEntry => ({ id, title: id, body, boardName: 'Story', columnName: 'Story', readingIndex: 0, segmentIndex: 0, segmentCount: 1 });

describe('source cards cut into batches', () => {
  it.each<[string, BoardSourceEntry[], number[]]>([
    ['a card of exactly 500 words goes alone', [entry('a', words(10)), entry('b', words(500)), entry('c', words(10))], [1, 1, 1]],
    ['a card of 499 words shares a batch', [entry('a', words(10)), entry('b', words(499))], [2]],
    ['twenty-one short cards make 20 and 1', Array.from({ length: 21 }, (_, i) => entry(`c${i}`, 'short')), [20, 1]],
    ['short cards of 2,001 words never share one batch', [entry('a', words(400)), entry('b', words(400)), entry('c', words(400)), entry('d', words(400)), entry('e', words(400)), entry('f', words(1))], [5, 1]],
  ])('%s', (_label, entries, sizes) => {
    expect(batchSourceEntries(entries).map((b) => b.length)).toEqual(sizes);
  });

  it('cuts a long body into segments of its own batches', () => {
    const body = [words(3000), words(3000), words(9000)].join('\n\n');
    const batches = batchSourceEntries([entry('long', body)]);
    expect(batches.map((b) => [b[0].segmentIndex, b[0].segmentCount, b[0].body.split(/\s+/).length])).toEqual([
      [0, 5, 3000], [1, 5, 3000], [2, 5, 4000], [3, 5, 4000], [4, 5, 1000],
    ]);
  });
});

function project(storyCards: { id: string; title: string; body: string }[], columns = [storyCards.map((c) => c.id)]): ProjectRecord {
  return {
    name: 'P',
    boards: [
      { id: 'story', name: 'Story', role: 'story', columns: columns.map((cards, at) => ({ id: `col${at}`, name: `Col ${at}`, placements: cards.map((card) => ({ card })) })), settings: {} },
      { id: 'target', name: 'Characters', role: 'notes', columns: [{ id: 't1', name: 'Main', placements: [] }], settings: {} },
    ],
    cards: storyCards.map((c) => ({ id: c.id, title: c.title, body: c.body })),
  } as unknown as ProjectRecord;
}

const request = { targetBoardId: 'target', templateId: 'characters', sourceBoardIds: ['story'] };

function fakeBackend(replies: (string | Error)[]) {
  const messages: { message: string; context: unknown }[] = [];
  const applied: unknown[] = [];
  const backend: BoardGenerationBackend = {
    aiProviders: async () => [{ id: 'p1', kind: 'ollama', endpoint: '', model: 'm', hasKey: false }],
    aiChat: async (_provider, message, context) => {
      messages.push({ message, context });
      const next = replies.shift();
      if (next === undefined) throw new Error('no reply scripted');
      if (next instanceof Error) throw next;
      return next;
    },
    loadCardBodies: async () => ({}),
    workspaceState: async () => ({ kind: 'project-open', project: project([]) }),
    applyGeneratedBoardCards: async (...args) => (applied.push(args), { workspace: { kind: 'project-open', project: project([]) }, appliedCards: [] }),
  };
  return { backend, messages, applied };
}

const hooks = (lines: string[], stopped = () => false) => ({ status: (l: string) => lines.push(l), stopped, pause: async () => {} });
const documentOf = (message: string) => JSON.parse(message.slice(message.indexOf('INPUT:\n') + 7));
const reply = (...titles: string[]) => JSON.stringify({ cards: titles.map((title) => ({ title, column: 'Main' })) });

describe('a board generation run', () => {
  it('sends one extract request with an empty batch when the sources hold no cards', async () => {
    const { backend, messages } = fakeBackend([reply()]);
    const lines: string[] = [];
    const result = await runBoardGeneration(backend, project([]), request, hooks(lines));
    expect(result.cards).toEqual([]);
    expect(lines[0]).toBe('Extracting evidenced details from the selected sources (1 of 1)…');
    expect(documentOf(messages[0].message)).toMatchObject({ mode: 'extract', sourceCardCount: 0, sourceBatch: [] });
    expect(messages[0].context).toEqual({ purpose: 'generate-board-from-story' });
  });

  it('reads a card placed twice once, at its first place', async () => {
    const { backend, messages } = fakeBackend([reply('Mara')]);
    await runBoardGeneration(backend, project([{ id: 'a', title: 'A', body: 'x' }, { id: 'b', title: 'B', body: 'y' }], [['a', 'b'], ['a']]), request, hooks([]));
    expect(documentOf(messages[0].message).sourceBatch.map((e: BoardSourceEntry) => [e.id, e.readingIndex, e.columnName])).toEqual([['a', 0, 'Col 0'], ['b', 1, 'Col 0']]);
  });

  it('merges seven batch proposals as groups of 3, 3, 1 and then one group of 3', async () => {
    const cards = Array.from({ length: 7 }, (_, i) => ({ id: `c${i}`, title: `C${i}`, body: words(600) }));
    const replies = [...cards.map((c) => reply(c.title)), reply('M1'), reply('M2'), reply('Final')];
    const { backend, messages } = fakeBackend(replies);
    const result = await runBoardGeneration(backend, project(cards), request, hooks([]));
    const reduces = messages.filter((m) => (m.context as { purpose: string }).purpose.endsWith('reduce')).map((m) => documentOf(m.message).candidates.length);
    expect(reduces).toEqual([3, 3, 3]);
    expect(result.cards.map((c) => c.title)).toEqual(['Final']);
  });

  it('keeps batches separate when a merge fails and skips a batch whose request fails', async () => {
    const cards = Array.from({ length: 2 }, (_, i) => ({ id: `c${i}`, title: `C${i}`, body: words(600) }));
    const { backend } = fakeBackend([new Error('timeout'), reply('B'), 'prose', 'more prose']);
    const lines: string[] = [];
    const result = await runBoardGeneration(backend, project(cards), request, hooks(lines));
    expect(lines).toContain('Could not read details from C0; continuing with other sources.');
    expect(lines).toContain('Provider JSON needed a second read; retrying merge…');
    expect(lines).toContain('Merge step returned unreadable JSON; keeping batches separate.');
    expect(result.cards.map((c) => c.title)).toEqual(['B']);
  });

  it('normalises columns, field keys and bodies to the template', async () => {
    const answer = JSON.stringify({ cards: [{ title: 'Fix', column: 'doing', fieldValues: { status: 'open', mood: 'x' }, bodyMarkdown: '## Task\n- fix' }] });
    const { backend } = fakeBackend([answer]);
    const result = await runBoardGeneration(backend, project([]), { ...request, templateId: 'tasks' }, hooks([]));
    expect(result.cards).toEqual([{ title: 'Fix', column: 'To do', fieldValues: { status: 'open' }, bodyMarkdown: '## Task\n- fix', gaps: [] }]);
  });

  it('ends as stopped after the request in flight when Stop was pressed', async () => {
    let stop = false;
    const { backend } = fakeBackend([]);
    backend.aiChat = async () => ((stop = true), reply('A'));
    await expect(runBoardGeneration(backend, project([]), request, hooks([], () => stop))).rejects.toThrow('Generation stopped.');
  });

  it('refuses a target board that holds cards', async () => {
    const p = project([{ id: 'a', title: 'A', body: '' }]);
    p.boards[1].columns[0].placements = [{ card: 'a' }] as never;
    await expect(runBoardGeneration(fakeBackend([]).backend, p, request, hooks([]))).rejects.toThrow('Generate board from Story requires an empty target board.');
  });
});

const proposal = (titles: string[], gaps: string[] = []): GeneratedBoardProposal => ({
  ...request,
  cards: titles.map((title) => ({ title, column: 'Main', fieldValues: {}, gaps: [] })),
  gapSummary: gaps,
});

describe('revising a proposal', () => {
  it('removes a card named for removal without a request, with its gap lines', async () => {
    const { backend, messages } = fakeBackend([]);
    const result = await reviseProposal(backend, proposal(['Mara', 'Mara Vell', 'Ivo'], ['mara vell: age', 'Ivo: home']), 'Please remove Mara Vell');
    expect(messages).toHaveLength(0);
    expect(result.proposal.cards.map((c) => c.title)).toEqual(['Mara', 'Ivo']);
    expect(result.proposal.gapSummary).toEqual(['Ivo: home']);
    expect(result.summary).toBe('Removed **Mara Vell** from the preview.');
  });

  it.each<[string, string[], string]>([
    ['a new title', ['A', 'B', 'C'], 'Added **C**.'],
    ['the same titles', ['A', 'B'], 'Updated fields or notes on the preview.'],
    ['two titles gone and one added', ['Z'], 'Removed 2 cards. Added **Z**.'],
  ])('asks the provider otherwise and sums up %s', async (_label, titles, summary) => {
    const { backend, messages } = fakeBackend([reply(...titles)]);
    const result = await reviseProposal(backend, proposal(['A', 'B']), 'Make the roles sharper');
    expect(documentOf(messages[0].message)).toMatchObject({ mode: 'revise', instruction: 'Make the roles sharper' });
    expect(result.summary).toBe(summary);
  });

  it('refuses an empty instruction', async () => {
    await expect(reviseProposal(fakeBackend([]).backend, proposal(['A']), '   ')).rejects.toThrow('Enter a change for the preview.');
  });
});

describe('applying a proposal', () => {
  it('sends the gap lines as a list, or null without gaps', async () => {
    const { backend, applied } = fakeBackend([]);
    await applyGeneratedProposal(backend, proposal(['A'], ['A: age', 'B: home']), () => {});
    await applyGeneratedProposal(backend, proposal(['A']), () => {});
    expect(applied.map((args) => (args as unknown[])[2])).toEqual(['- A: age\n- B: home', null]);
  });
});

describe('recording an applied change', () => {
  it('undoes the change when recording it fails, so that trying again makes no second copy', async () => {
    const states: unknown[] = [];
    let undos = 0;
    const backend = { undoProject: async () => ((undos += 1), { kind: 'project-open', project: { name: 'P', boards: [], cards: [] } }) };
    await expect(recordOrUndo(async () => Promise.reject(new Error('disk full')), backend, (s) => states.push(s))).rejects.toThrow('disk full');
    expect([undos, states.length]).toEqual([1, 1]);
    await recordOrUndo(async () => 'stored', backend, (s) => states.push(s));
    expect([undos, states.length]).toEqual([1, 1]);
  });
});

describe('texts of a proposal', () => {
  const characters = templateById('characters');
  it('lists what a proposal found, at most eight lines', () => {
    const p = proposal(['Mara', 'Ivo', 'Lena', 'Tom', 'Ana', 'Bo'], ['x']);
    p.cards[0].fieldValues = { role: ' Keeper ', custom: 'y' };
    p.cards[0].bodyMarkdown = '## Description\n\n- Tall and quiet';
    expect(discoveryLines(p, characters).slice(0, 4)).toEqual([
      'Discovered characters: Mara, Ivo, Lena, Tom, and Ana…',
      "Mara's role is Keeper",
      "Mara's custom is y",
      'Mara: Tall and quiet',
    ]);
    expect(discoveryLines(proposal([]), characters)).toEqual([]);
  });

  it.each<[string, string[], string[]]>([
    ['a bare field name joins the opening line', ['goal', 'Mara: age'], ['No Story evidence yet for these template fields (often empty until you write them): Goal', 'Mara: age']],
    ['a field for something is reworded', ['Occupation for Mara'], ['Missing **Occupation** for Mara']],
    ['blank gaps are skipped', ['  ', 'Ivo: home'], ['Ivo: home']],
  ])('gap lines: %s', (_label, gaps, expected) => {
    expect(tidiedGapLines(gaps, characters)).toEqual(expected);
  });

  it('turns a body into note lines', () => {
    expect(noteLines('Intro line\n\n## Background\n* raised by the sea\n1. first\nnotes\n- x')).toEqual([
      '- Intro line', '', '#### Background', '', '- raised by the sea', '1. first', '', '#### notes', '', '- x',
    ]);
  });
});
