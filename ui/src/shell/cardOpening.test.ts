import { describe, expect, it } from 'vitest';
import { afterSplit, replaceVanishedCards } from './cardOpening';
import { defaultBoardSession } from '../native/uiSession';
import type { Project } from '../native/types';

const session = (openCardIds: string[], activeTab: string) => ({ ...defaultBoardSession(), openCardIds, activeTab });
const project = (ids: string[]) => ({ name: 'P', boards: [], cards: ids.map((id) => ({ id, title: id })) }) as Project;

describe('tabs after a split', () => {
  it('puts the new card right after the source, active only when switching', () => {
    expect(afterSplit(session(['a', 's', 'b'], 's'), 's', 'n', 'stay')).toMatchObject({ openCardIds: ['a', 's', 'n', 'b'], activeTab: 's' });
    expect(afterSplit(session(['a', 's', 'b'], 's'), 's', 'n', 'switch')).toMatchObject({ openCardIds: ['a', 's', 'n', 'b'], activeTab: 'n' });
    const continuous = { ...defaultBoardSession(), continuousDocumentOpen: true, activeTab: 'continuous', continuousAnchorCardId: 's' };
    expect(afterSplit(continuous, 's', 'n', 'switch')).toMatchObject({ continuousAnchorCardId: 'n', activeTab: 'continuous' });
    expect(afterSplit(session(['a'], 'a'), 's', 'n', 'switch')).toMatchObject({ openCardIds: ['a'], activeTab: 'a' });
  });

  it('shows the source card again where the split-off card was when an undo removed it', () => {
    const sources = new Map([['n', 's']]);
    const sessions = { b1: session(['n'], 'n'), b2: session(['s', 'n'], 'n'), b3: session(['x'], 'x') };
    expect(replaceVanishedCards(sessions, project(['s', 'n', 'x']), sources)).toBe(sessions);
    const next = replaceVanishedCards(sessions, project(['s', 'x']), sources);
    expect(next.b1).toMatchObject({ openCardIds: ['s'], activeTab: 's' });
    expect(next.b2).toMatchObject({ openCardIds: ['s'], activeTab: 's' });
    expect(next.b3).toBe(sessions.b3);
    expect(sources.size).toBe(0);
  });
});
