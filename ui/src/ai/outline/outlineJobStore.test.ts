import { describe, expect, it, vi } from 'vitest';
import type { Project } from '../../native/types';
import type { OutlineBackend } from './outlineJobStore';
import { JOB_ITEM_TAGS, readJobItem } from '../jobs/jobItems';
import { readOutlinePreview, readOutlineProgress } from './outlineItems';
import { outlineJobStore } from './outlineJobStore';

const project = {
  name: 'P',
  boards: [{ id: 's', name: 'Story', columns: [{ id: 'k', name: 'A', placements: [{ card: 'a' }] }] }],
  cards: [{ id: 'a', title: 'Storm' }],
} as unknown as Project;

function fakeBackend() {
  let emit: (payload: unknown) => void = () => {};
  const appended: string[] = [];
  const backend = {
    startGenerateOutline: vi.fn(async () => 'started'),
    cancelGenerateOutline: vi.fn(async () => null),
    subscribeGenerateOutline: (handler: (payload: unknown) => void) => {
      emit = handler;
      return () => (emit = () => {});
    },
    appendMessage: vi.fn(async (_id: string, message: { content: string }) => void appended.push(message.content)),
  };
  const jobId = () => { const calls = backend.startGenerateOutline.mock.calls as unknown as string[][]; return calls[calls.length - 1][2]; };
  // The fake answers no conversation: the store does not read it.
  return { backend: backend as unknown as typeof backend & OutlineBackend, appended, emit: (payload: object) => emit(payload), jobId };
}

const flush = () => new Promise((r) => setTimeout(r, 0));
const review = { type: 'review', style: 'seven-point', assignments: [{ sourceCardId: 'a', beatLabel: 'Hook' }], gaps: [] };

describe('the outline job store', () => {
  it('follows only the events of the job it started', async () => {
    const { backend, appended, emit, jobId } = fakeBackend();
    await outlineJobStore.start(backend, { conversationId: 'c1', sourceBoardId: 's', style: 'seven-point' }, project);
    const own = jobId();
    // An older run's (or another window's) events pass it by, its cancellation included.
    emit({ type: 'cancelled', jobId: 'generate-outline-older' });
    emit({ ...review, jobId: 'generate-outline-older' });
    emit({ type: 'commentary', text: 'Reading Story board in reading order…', jobId: own });
    await flush();
    expect(outlineJobStore.phaseOf('c1')).toBe('running');
    expect(outlineJobStore.get('c1')!.statusLines).toEqual(['Starting Generate outline from Story…', 'Reading Story board in reading order…']);

    emit({ ...review, jobId: own });
    await flush();
    expect(outlineJobStore.phaseOf('c1')).toBe('preview');
    const preview = readJobItem(appended[appended.length - 1], JOB_ITEM_TAGS.outlinePreview, readOutlinePreview)!;
    expect(preview.payload.status).toBe('pending');
    expect(preview.payload.gaps).toHaveLength(6);
    // Once in preview, a late cancellation of the same job changes nothing.
    emit({ type: 'cancelled', jobId: own });
    await flush();
    expect(outlineJobStore.phaseOf('c1')).toBe('preview');
    outlineJobStore.remove('c1');
  });

  it('a stopped job keeps its lines and a retry request in its last progress item', async () => {
    const { backend, appended, emit, jobId } = fakeBackend();
    await outlineJobStore.start(backend, { conversationId: 'c2', sourceBoardId: 's', style: 'seven-point', targetBoardId: 't' }, project);
    await outlineJobStore.stop('c2');
    expect(backend.cancelGenerateOutline).toHaveBeenCalled();
    emit({ type: 'cancelled', jobId: jobId() });
    await flush();
    const job = outlineJobStore.get('c2')!;
    expect(job.phase).toBe('stopped');
    expect(job.outcomeMarkdown).toBe('Outline generation was stopped. The empty Outline board was left unchanged.');
    const progress = readJobItem(appended[appended.length - 1], JOB_ITEM_TAGS.outlineProgress, readOutlineProgress)!;
    expect(progress.payload).toEqual({
      status: 'stopped',
      lines: ['Starting Generate outline from Story…', 'Stopping…', 'Generation stopped.'],
      request: { sourceBoardId: 's', style: 'seven-point', targetBoardId: 't' },
    });
    outlineJobStore.remove('c2');
  });

  it('a review that does not fit the board fails the job with the check’s message', async () => {
    const { backend, emit, jobId } = fakeBackend();
    await outlineJobStore.start(backend, { conversationId: 'c3', sourceBoardId: 's', style: 'seven-point' }, project);
    emit({ ...review, assignments: [{ sourceCardId: 'a', beatLabel: 'Climax' }], jobId: jobId() });
    await flush();
    expect(outlineJobStore.get('c3')).toMatchObject({ phase: 'failed', error: 'Outline uses an unknown beat: Climax' });
    outlineJobStore.remove('c3');
  });
});
