import { describe, expect, it } from 'vitest';
import type { ProjectRecord } from '../native/records';
import { writeJobItem } from './jobs/jobItems';
import {
  DUPLICATE_ISSUE,
  normalizeTimelineDraft,
  pendingPreviewMarkdown,
  readTimelinePreview,
  readTimelineProgress,
  TIMELINE_PREVIEW_TAG,
  TIMELINE_PROGRESS_TAG,
  timelineProgressContent,
  TimelineJobs,
  timelineDiscussion,
  timelinePreviewContent,
  type TimelineDraft,
  validateTimelineDraft,
} from './timelineJobs';

const project = {
  name: 'P',
  boards: [
    { id: 'story', name: 'Story', role: 'story', columns: [{ id: 'c', name: 'Story', placements: [{ card: 'A' }, { card: 'B' }, { card: 'gone' }] }] },
    { id: 'notes', name: 'Notes', role: 'notes', columns: [] },
  ],
  cards: [{ id: 'A', title: 'Arrival' }, { id: 'B', title: 'Storm' }],
} as unknown as ProjectRecord;

describe('a review draft as the window reads it', () => {
  it('normalises both key spellings and drops unknown kinds and blank issues', () => {
    expect(
      normalizeTimelineDraft({
        items: [{ kind: 'label', text: ' Day one ' }, { kind: 'card', source_card_id: 'A', story_date: '  ', summary: ' lands ' }, { kind: 'event' }],
        issues: [{ message: '  ' }, { message: ' Gap ', card_ids: ['A', 3] }],
      }),
    ).toEqual({ items: [{ kind: 'label', text: 'Day one' }, { kind: 'card', sourceCardId: 'A', summary: 'lands' }], issues: [{ message: 'Gap', cardIds: ['A', '3'] }] });
    expect(normalizeTimelineDraft('nonsense')).toEqual({ items: [], issues: [] });
  });

  const draft = (items: TimelineDraft['items'], issues: TimelineDraft['issues'] = []): TimelineDraft => ({ items, issues });
  it.each<[string, string, TimelineDraft, TimelineDraft | string]>([
    ['a card proposed twice becomes an issue before the draft\'s own', 'story',
      draft([{ kind: 'card', sourceCardId: 'A' }, { kind: 'card', sourceCardId: 'A' }], [{ message: ' Own ', cardIds: ['B', 'B', 'A'] }]),
      draft([{ kind: 'card', sourceCardId: 'A' }], [{ message: DUPLICATE_ISSUE, cardIds: ['A'] }, { message: 'Own', cardIds: ['B', 'A'] }])],
    ['a blank label fails', 'story', draft([{ kind: 'label', text: '  ' }]), 'Timeline labels must not be blank.'],
    ['a card not on the board fails', 'story', draft([{ kind: 'card', sourceCardId: 'a' }]), 'Timeline draft card a is not on the source Story board.'],
    ['an issue card not on the board fails', 'story', draft([], [{ message: 'x', cardIds: ['Z'] }]), 'Timeline issue card Z is not on the source Story board.'],
    ['a blank issue is dropped whatever it names', 'story', draft([], [{ message: ' ', cardIds: ['Z'] }]), draft([], [])],
    ['a board that is not a Story board fails', 'notes', draft([]), 'Source board must be a Story-role kanban board.'],
    ['a missing board fails', 'nope', draft([]), 'Source Story board was not found.'],
  ])('%s', (_label, board, given, expected) => {
    if (typeof expected === 'string') expect(() => validateTimelineDraft(project, board, given)).toThrow(expected);
    else expect(validateTimelineDraft(project, board, given)).toEqual(expected);
  });
});

const preview = (payload: Record<string, unknown>, tag: string = TIMELINE_PREVIEW_TAG) => writeJobItem('Text', tag, payload);

describe('timeline job items', () => {
  it.each<[string, string, boolean]>([
    ['a tag in capitals', preview({ status: 'pending', sourceBoardId: 'story', items: [], issues: [] }, TIMELINE_PREVIEW_TAG.toUpperCase()), true],
    ['an item of kind "event"', preview({ status: 'pending', sourceBoardId: 'story', items: [{ kind: 'event' }], issues: [] }), false],
    ['an empty source board', preview({ status: 'applied', sourceBoardId: '', items: [], issues: [] }), false],
    ['a block that is no JSON object', '```norvi-generate-timeline-preview\n[1]\n```', false],
  ])('a preview with %s', (_label, text, reads) => {
    expect(readTimelinePreview(text) !== null).toBe(reads);
  });

  it('reads a progress item with its request and rejects an unknown status', () => {
    const text = timelineProgressContent('failed', ['a', 'b'], 'story', 'Boom');
    expect(readTimelineProgress(text)).toMatchObject({ status: 'failed', lines: ['a', 'b'], error: 'Boom', request: { sourceBoardId: 'story' } });
    expect(text).toContain('**Error:** Boom');
    expect(readTimelineProgress(writeJobItem('x', TIMELINE_PROGRESS_TAG, { status: 'done', lines: [] }))).toBeNull();
  });

  it('writes the pending text with the singular and the issues', () => {
    expect(pendingPreviewMarkdown({ items: [{ kind: 'label', text: 'L' }, { kind: 'card', sourceCardId: 'A' }], issues: [{ message: 'Gap', cardIds: [] }] })).toBe(
      'Proposed a chronology of 1 Story card.\n\nIssues and uncertain placements:\n- Gap',
    );
  });
});

describe('the timeline job registry', () => {
  function harness(answer: unknown = 'started') {
    let handler: (payload: unknown) => void = () => {};
    const stored: string[] = [];
    const starts: [string, string][] = [];
    const backend = {
      startGenerateTimeline: async (board: string, jobId: string) => (starts.push([board, jobId]), answer),
      cancelGenerateTimeline: async () => {},
      appendMessage: async (_id: string, message: { content: string }) => void stored.push(message.content),
      subscribeGenerateTimeline: (h: (payload: unknown) => void) => ((handler = h), () => (handler = () => {})),
    };
    const jobs = new TimelineJobs();
    return { jobs, backend, stored, starts, emit: (payload: object) => handler(payload) };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('follows only its own job: events of another job id are ignored', async () => {
    const { jobs, backend, starts, emit } = harness();
    jobs.start(backend, 'conv', 'story', () => project);
    await settle();
    const jobId = starts[0][1];
    emit({ type: 'cancelled', jobId: 'older-run' });
    emit({ type: 'review', jobId: 'other-window', draft: { items: [{ kind: 'card', sourceCardId: 'A' }] } });
    emit({ type: 'commentary', jobId, text: 'Reading' });
    emit({ type: 'commentary', jobId, text: 'Reading' });
    await settle();
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'running', statusLines: ['Starting Generate timeline from Story…', 'Reading'] });
    emit({ type: 'review', jobId, draft: { items: [{ kind: 'card', sourceCardId: 'B' }], issues: [] } });
    await settle();
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'preview', items: [{ kind: 'card', sourceCardId: 'B' }] });
    // A second review of the same job, after the first, changes nothing.
    emit({ type: 'review', jobId, draft: { items: [] } });
    await settle();
    expect(jobs.snapshot('conv')?.items).toHaveLength(1);
  });

  it('fails a review whose card left the Story board and stores a failed progress item', async () => {
    const { jobs, backend, starts, stored, emit } = harness();
    jobs.start(backend, 'conv', 'story', () => project);
    await settle();
    emit({ type: 'review', jobId: starts[0][1], draft: { items: [{ kind: 'card', sourceCardId: 'X' }] } });
    await settle();
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'failed', error: 'Timeline draft card X is not on the source Story board.' });
    expect(readTimelineProgress(stored[stored.length - 1])?.status).toBe('failed');
  });

  it('reports a start without a provider as a failure', async () => {
    const { jobs, backend } = harness('unconfigured');
    jobs.start(backend, 'conv', 'story', () => project);
    await settle();
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'failed', error: 'Configure AI under Settings → AI first.' });
  });

  it('reports a refused start instead of waiting for events that never come', async () => {
    const { jobs, backend } = harness();
    backend.startGenerateTimeline = async () => {
      throw new Error('Open a project before generating a timeline.');
    };
    jobs.start(backend, 'conv', 'story', () => project);
    await settle();
    expect(jobs.snapshot('conv')).toMatchObject({ phase: 'failed', error: 'Open a project before generating a timeline.' });
  });
});

describe('the conversation to discuss a Timeline in', () => {
  const applied = (boardId: string) => timelinePreviewContent('A', 'applied', 'story', { items: [], issues: [] }, boardId);
  const conversation = (id: string, content: string) => ({ schemaVersion: 4 as const, id, title: 'G', type: 'generate_timeline', updatedAt: 'u', items: [{ kind: 'message' as const, id: `${id}-m`, role: 'assistant', content, createdAt: 't' }] });
  function backend(conversations: ReturnType<typeof conversation>[]) {
    const ensured: unknown[][] = [];
    return {
      ensured,
      listConversations: async () => conversations.map(({ id, title, type, updatedAt }) => ({ id, title, type, updatedAt })),
      getConversation: async (id: string) => conversations.find((c) => c.id === id),
      ensureTimelineConversation: async (boardId: string, issues: unknown[]) => (ensured.push([boardId, issues]), { ...conversation('own', ''), id: 'own' }),
    };
  }

  it.each<[string, ReturnType<typeof conversation>[], string, boolean]>([
    ['the generation applied to the board', [conversation('g1', applied('other')), conversation('g2', applied('T'))], 'g2', false],
    ['the board\'s own conversation when no generation was applied to it', [conversation('g1', applied('other'))], 'own', true],
  ])('%s', async (_label, conversations, expected, ensures) => {
    const b = backend(conversations);
    expect(await timelineDiscussion(b, 'T', [{ message: 'Gap', cardIds: [] }])).toBe(expected);
    expect(b.ensured).toEqual(ensures ? [['T', [{ message: 'Gap', cardIds: [] }]]] : []);
  });
});
