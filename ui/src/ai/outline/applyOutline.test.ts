import { describe, expect, it } from 'vitest';
import type { Project } from '../../native/types';
import { fakeWorkspace } from '../jobs/testing/fakeWorkspace';
import { applyOutline } from './applyOutline';
import { outlineSlug } from './outlineStyles';

const story = {
  name: 'P',
  boards: [
    { id: 's', name: 'Story', role: 'story', columns: [{ id: 'sk', name: 'Act', placements: [{ card: 'a' }, { card: 'b' }] }] },
    { id: 'o1', name: 'Outline', columns: [] },
    { id: 'o2', name: 'Outline 2', columns: [{ id: 'ok', name: 'Hook', placements: [] }] },
  ],
  cards: [
    { id: 'a', title: 'Storm', body: 'x' },
    { id: 'b', title: 'Dawn', body: 'y' },
  ],
} as unknown as Project;

const assign = (sourceCardId: string, beatLabel: string, sourceOrder: number) => ({ sourceCardId, beatLabel, beatId: outlineSlug(beatLabel), sourceOrder });
const outline = { style: 'dramatic-pyramid', sourceBoardId: 's', assignments: [assign('b', 'Climax', 1), assign('a', 'Exposition', 0)], gaps: [] };

describe('applying an outline', () => {
  it('lays out the next free Outline board and places every card once in its beat, in one history group', async () => {
    const { backend, project } = fakeWorkspace(story);
    const { boardId, draft } = await applyOutline(backend as never, story, outline, () => {});
    const board = project().boards.find((b) => b.id === boardId)!;
    expect(board).toMatchObject({ name: 'Outline 3', role: 'story' });
    expect(board.columns!.map((c) => [c.name, c.placements!.map((p) => p.card)])).toEqual([
      ['Exposition', ['a']], ['Rising Action', []], ['Climax', ['b']], ['Falling Action', []], ['Denouement', []],
    ]);
    expect(draft.gaps.map((g) => g.beatId)).toEqual(['rising-action', 'falling-action', 'denouement']);
    expect(project().boards.find((b) => b.id === 's')).toEqual(story.boards[0]);
    expect(backend.beginProjectHistoryGroup).toHaveBeenCalledWith('Generate outline');
  });

  it('a target board that has meanwhile received a card is refused before anything is placed', async () => {
    const { backend } = fakeWorkspace(story);
    const filled = structuredClone(story);
    filled.boards[2].columns![0].placements!.push({ card: 'a' });
    await expect(applyOutline(backend as never, filled, { ...outline, targetBoardId: 'o2' }, () => {})).rejects.toThrow('Outline board already has cards');
    expect(backend.placeCard).not.toHaveBeenCalled();
    await expect(applyOutline(backend as never, story, { ...outline, targetBoardId: 'gone' }, () => {})).rejects.toThrow('Outline board missing');
  });

  it('a card added to the source board since the job started fails before any placement', async () => {
    const grown = structuredClone(story);
    grown.cards.push({ id: 'c', title: 'Fog' });
    grown.boards[0].columns![0].placements!.push({ card: 'c' });
    const { backend, project } = fakeWorkspace(grown);
    await expect(applyOutline(backend as never, grown, outline, () => {})).rejects.toThrow('Outline omitted the Story card “Fog”.');
    expect(backend.placeCard).not.toHaveBeenCalled();
    // What the Confirm had made is taken back, so a second Confirm makes no further board.
    expect(backend.undoProject).toHaveBeenCalledTimes(1);
    expect(project().boards.map((b) => b.name)).toEqual(['Story', 'Outline', 'Outline 2']);
  });

  it('a missing beat column on a prepared board fails with its label', async () => {
    const { backend } = fakeWorkspace(story);
    await expect(applyOutline(backend as never, story, { ...outline, targetBoardId: 'o2' }, () => {})).rejects.toThrow('Outline beat column missing: Exposition');
  });
});
