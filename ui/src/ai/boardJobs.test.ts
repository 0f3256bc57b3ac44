import { describe, expect, it } from 'vitest';
import type { ProjectRecord } from '../native/records';
import type { BoardJobBackend } from './boardJobs';
import { BoardJobs, readBoardProgress, readBoardProposal } from './boardJobs';

const project = {
  name: 'P',
  boards: [
    { id: 'story', name: 'Story', role: 'story', columns: [{ id: 'c', name: 'Story', placements: [{ card: 'a' }] }] },
    { id: 'target', name: 'Characters', role: 'notes', columns: [{ id: 't', name: 'Main', placements: [] }] },
  ],
  cards: [{ id: 'a', title: 'Arrival', body: 'Mara arrives.' }],
} as unknown as ProjectRecord;

const request = { conversationId: 'conv', targetBoardId: 'target', templateId: 'characters', sourceBoardIds: ['story'] };

function harness(reply: () => Promise<string>) {
  const stored: string[] = [];
  const backend = {
    aiProviders: async () => [{ id: 'p', kind: 'ollama', endpoint: '', model: 'm', hasKey: false }],
    aiChat: async () => reply(),
    loadCardBodies: async () => ({}),
    workspaceState: async () => null,
    applyGeneratedBoardCards: async () => null,
    appendMessage: async (_id: string, message: { content: string }) => void stored.push(message.content),
  } satisfies BoardJobBackend;
  const jobs = new BoardJobs();
  jobs.pause = async () => {};
  return { jobs, backend, stored };
}

const until = async (test: () => boolean) => {
  for (let i = 0; i < 50 && !test(); i += 1) await new Promise((r) => setTimeout(r, 0));
};

describe('the board generation registry', () => {
  it('runs to a preview, storing progress first and a pending proposal last', async () => {
    const { jobs, backend, stored } = harness(async () => '{"cards": [{"title": "Mara", "column": "Main"}]}');
    jobs.start(backend, request, project);
    await until(() => jobs.snapshot('conv')?.phase === 'preview');
    expect(jobs.snapshot('conv')?.proposal?.cards.map((c) => c.title)).toEqual(['Mara']);
    expect(readBoardProgress(stored[0])?.status).toBe('running');
    expect(readBoardProposal(stored[stored.length - 1])?.status).toBe('pending');
    // A second start of the same conversation returns the entry instead of running again.
    expect(jobs.start(backend, request, project).phase).toBe('preview');
  });

  it('ends as stopped when Stop was pressed while the request was out', async () => {
    let answer: (text: string) => void = () => {};
    const { jobs, backend, stored } = harness(() => new Promise((resolve) => (answer = resolve)));
    jobs.start(backend, request, project);
    await until(() => jobs.snapshot('conv')!.statusLines.some((l) => l.startsWith('Processing')));
    jobs.stop('conv');
    answer('{"cards": []}');
    await until(() => jobs.snapshot('conv')?.phase === 'stopped');
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'stopped', outcomeMarkdown: 'Generation was stopped. The templated board was left empty.' });
    expect(readBoardProgress(stored[stored.length - 1])?.status).toBe('stopped');
    expect(stored.some((text) => readBoardProposal(text))).toBe(false);
  });

  it("fails with the run's message and keeps its request for Try again", async () => {
    const { jobs, backend, stored } = harness(async () => '{}');
    jobs.start(backend, { ...request, targetBoardId: 'story' }, project);
    await until(() => jobs.snapshot('conv')?.phase === 'failed');
    expect(jobs.snapshot('conv')?.error).toBe('Generate board from Story requires an empty target board.');
    const progress = readBoardProgress(stored[stored.length - 1]);
    expect(progress).toMatchObject({ status: 'failed', request: { targetBoardId: 'story', templateId: 'characters' } });
  });
});
