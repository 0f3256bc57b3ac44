import { describe, expect, it } from 'vitest';
import type { Project } from '../../native/types';
import { JOB_ITEM_TAGS, readJobItem } from '../jobs/jobItems';
import { appliedSummary, readOutlineReview, storySourceBoards, validateOutlineDraft } from './outlineDraft';
import { outlinePreviewItem, readOutlinePreview, readOutlineProgress } from './outlineItems';
import { outlineSlug, outlineStyleBeats, outlineStyleName } from './outlineStyles';

const project = {
  name: 'P',
  boards: [
    {
      id: 's',
      name: 'Story',
      columns: [
        { id: 'k1', name: 'One', placements: [{ card: 'a' }, { card: 'gone' }, { card: 'b' }] },
        { id: 'k2', name: 'Two', placements: [{ card: 'c' }] },
      ],
    },
  ],
  cards: [
    { id: 'a', title: 'Storm' },
    { id: 'b', title: '' },
    { id: 'c', title: 'Dawn' },
  ],
} as unknown as Project;

const assign = (sourceCardId: string, beatLabel: string) => ({ sourceCardId, beatLabel, beatId: outlineSlug(beatLabel), sourceOrder: 0 });

describe('checking an outline against its source board', () => {
  it.each([
    ['a missing board', 'nope', [assign('a', 'Hook')], 'Source Story board was not found.'],
    ['a card not on the board', 's', [assign('x', 'Hook')], 'Outline references a Story card that is not on the source board.'],
    ['a card twice', 's', [assign('a', 'Hook'), assign('a', 'Midpoint')], 'Outline lists the same Story card more than once.'],
    ['an unknown beat', 's', [assign('a', 'Climax')], 'Outline uses an unknown beat: Climax'],
    ['one card left out', 's', [assign('a', 'Hook'), assign('c', 'Midpoint')], 'Outline omitted the Story card “Untitled”.'],
    ['two cards left out', 's', [assign('a', 'Hook')], 'Outline omitted 2 Story cards from the source board.'],
  ])('refuses %s', (_name, board, assignments, message) => {
    expect(validateOutlineDraft(project, board, 'seven-point', { assignments, gaps: [] })).toEqual({ ok: false, message });
  });

  it('sorts by reading order and adds a gap for every unused beat the model did not name', () => {
    const checked = validateOutlineDraft(project, 's', 'seven-point', {
      assignments: [assign('c', 'Resolution'), assign('a', 'Hook'), assign('b', 'Hook')],
      gaps: [{ beatId: 'midpoint', message: 'Thin middle.' }],
    });
    expect(checked.ok && checked.draft.assignments.map((a) => [a.sourceCardId, a.sourceOrder])).toEqual([['a', 0], ['b', 1], ['c', 2]]);
    expect(checked.ok && checked.draft.gaps.map((g) => g.message)).toEqual([
      'Thin middle.',
      'Plot Turn 1 is not supported by the current Story cards.',
      'Pinch 1 is not supported by the current Story cards.',
      'Pinch 2 is not supported by the current Story cards.',
      'Plot Turn 2 is not supported by the current Story cards.',
    ]);
  });

  it('a card placed twice counts once, at its later position; the review reads snake_case and drops empty entries', () => {
    const twice = structuredClone(project);
    twice.boards[0].columns![1].placements!.push({ card: 'a' });
    const review = readOutlineReview({
      style: 'seven-point',
      assignments: [{ source_card_id: ' a ', beat_label: 'Plot Turn 1', source_order: 4 }, { sourceCardId: '', beatLabel: 'Hook' }, { sourceCardId: 'b', beatLabel: 'Hook' }, { sourceCardId: 'c', beatLabel: 'Hook' }],
      gaps: [{ message: ' ', beatId: 'x' }, { message: ' Gap ', source_card_id: 'b' }],
    });
    expect(review.assignments[0]).toEqual({ sourceCardId: 'a', beatLabel: 'Plot Turn 1', beatId: 'plot-turn-1', sourceOrder: 4 });
    expect(review.gaps).toEqual([{ message: 'Gap', sourceCardId: 'b' }]);
    const checked = validateOutlineDraft(twice, 's', 'seven-point', review);
    expect(checked.ok && checked.draft.assignments.map((a) => [a.sourceCardId, a.sourceOrder])).toEqual([['b', 1], ['c', 2], ['a', 3]]);
  });
});

describe('outline items', () => {
  const preview = { status: 'pending', style: 'heros-journey', sourceBoardId: 's', assignments: [assign('a', 'Apotheosis')], gaps: [{ message: 'g' }] } as const;

  it('a preview item reads back as written', () => {
    const content = outlinePreviewItem('Mapped all 1 Story card onto the selected outline.', { ...preview, assignments: [...preview.assignments], gaps: [...preview.gaps] });
    expect(readJobItem(content, JOB_ITEM_TAGS.outlinePreview, readOutlinePreview)?.payload).toEqual(preview);
  });

  it.each([
    ['an unknown style', { style: 'story-beats' }],
    ['an unknown status', { status: 'done' }],
    ['an empty source board', { sourceBoardId: '' }],
    ['an assignment without a number order', { assignments: [{ ...assign('a', 'Hook'), sourceOrder: '1' }] }],
    ['a gap without a message', { gaps: [{ message: '' }] }],
  ])('a preview with %s is an ordinary message', (_name, change) => {
    expect(readOutlinePreview({ ...preview, ...change })).toBeNull();
  });

  it.each([
    ['a good request', { sourceBoardId: 's', style: 'seven-point', targetBoardId: 't' }, { sourceBoardId: 's', style: 'seven-point', targetBoardId: 't' }],
    ['an empty target board', { sourceBoardId: 's', style: 'seven-point', targetBoardId: '' }, { sourceBoardId: 's', style: 'seven-point' }],
    ['an unknown style', { sourceBoardId: 's', style: 'odd' }, undefined],
    ['no source board', { style: 'seven-point' }, undefined],
  ])('a progress item keeps %s', (_name, request, kept) => {
    expect(readOutlineProgress({ status: 'stopped', lines: ['x'], request })?.request).toEqual(kept);
  });
});

describe('outline styles and texts', () => {
  it('names, beats and slugs', () => {
    expect(outlineStyleName('story-beats-screenplay')).toBe('Story Beats (Screenplay)');
    expect(outlineStyleName('heros-journey')).toBe("Hero's Journey");
    expect(outlineStyleBeats('story-beats-novel')).toHaveLength(15);
    expect(outlineStyleBeats('story-beats-novel')).toContain('Set-Up');
    expect(outlineSlug('  Bad Guys Close In! ')).toBe('bad-guys-close-in');
  });

  it('the applied summary counts cards and gaps', () => {
    const draft = { assignments: [assign('a', 'Hook')], gaps: [{ message: 'g' }] };
    const summary = appliedSummary(draft, 'seven-point', 'Story', undefined);
    expect(summary.split('\n').slice(0, 4)).toEqual([
      'Mapped **1** Story card from **Story** onto **Outline** using **Seven-Point Plot Structure**.',
      '',
      '- Placed every source card once on the Outline board (cards remain on Story).',
      '- Noted 1 unsupported beat or uncertain placement (shown below).',
    ]);
  });

  it('the source boards: story boards, else a board named Story, else all', () => {
    const boards = (list: object[]) => ({ name: 'P', cards: [], boards: list }) as unknown as Project;
    expect(storySourceBoards(boards([{ id: '1', name: 'A', role: 'story' }, { id: '2', name: 'Story' }]))).toEqual([{ id: '1', name: 'A' }]);
    expect(storySourceBoards(boards([{ id: '1', name: 'A' }, { id: '2', name: ' story ' }]))).toEqual([{ id: '2', name: ' story ' }]);
    expect(storySourceBoards(boards([{ id: '1', name: 'A' }]))).toEqual([{ id: '1', name: 'A' }]);
  });
});
