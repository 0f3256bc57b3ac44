import { describe, expect, it } from 'vitest';
import { batchPosition, finishedCount, groupStatusLines, liveAnnouncement, liveCounter } from './statusGroups';

describe('job status groups', () => {
  it('groups a batch line, a processing line and a detail into two groups', () => {
    const lines = ['Reading card batch 1 of 3…', 'Processing the second part (2 of 3)', 'Provider JSON needed a second read'];
    const groups = groupStatusLines(lines);
    expect(groups).toEqual([
      { heading: lines[0], position: { index: 1, total: 3 }, details: [] },
      { heading: lines[1], position: { index: 2, total: 3 }, details: [lines[2]] },
    ]);
    expect(liveCounter(groups)).toBe('Batch 2 of 3 · 1 remaining');
    expect(liveAnnouncement(lines, groups)).toBe('Batch 2 of 3. Provider JSON needed a second read');
    expect(finishedCount(lines, groups)).toBe('3 batches');
  });

  it.each([
    ['Starting Generate outline from Story…', true],
    ['EXTRACTING todos', true],
    ['merging drafts', true],
    ['Preparing the board', true],
    ['reading card batch 2 of 4…', true],
    ['Phase: reading', false],
    ['Reading Story board in reading order…', false],
    [' Processing with a leading space', false],
  ])('"%s" starts a group: %s', (line, starts) => {
    const groups = groupStatusLines(['first line', line]);
    expect(groups.length === 2).toBe(starts);
  });

  it.each([
    ['Reading card batch 4 of 9…', { index: 4, total: 9 }],
    ['Merging drafts (2 of 3)', { index: 2, total: 3 }],
    ['Processing BATCH 1 OF 1', { index: 1, total: 1 }],
    ['Processing cards', null],
  ])('reads the position of "%s"', (line, position) => {
    expect(batchPosition(line)).toEqual(position);
  });

  it('the first line always starts a group, and without positions the counts fall back to lines', () => {
    const lines = ['Phase: reading', 'Phase: style'];
    const groups = groupStatusLines(lines);
    expect(groups).toEqual([{ heading: 'Phase: reading', position: null, details: ['Phase: style'] }]);
    expect(liveCounter(groups)).toBeNull();
    expect(liveAnnouncement(lines, groups)).toBe('Phase: style');
    expect(finishedCount(lines, groups)).toBe('2');
  });

  it('the last batch has nothing remaining; one batch reads singular', () => {
    const groups = groupStatusLines(['Reading card batch 1 of 1…']);
    expect(liveCounter(groups)).toBe('Batch 1 of 1');
    expect(finishedCount(['x'], groups)).toBe('1 batch');
    expect(groupStatusLines([])).toEqual([]);
  });
});
