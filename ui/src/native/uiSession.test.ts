import { describe, expect, it } from 'vitest';
import {
  defaultBoardSession,
  emptyUiSession,
  normalizeBoardSession,
  normalizeUiSession,
  pushRecentCard,
} from './uiSession';

describe('normalizeUiSession', () => {
  it.each([
    ['null', null, emptyUiSession()],
    ['an array', [1, 2], emptyUiSession()],
    ['text', 'sessions', emptyUiSession()],
    ['the empty object answered for a project without the file', {}, emptyUiSession()],
  ])('reads %s as the empty session', (_, stored, expected) => {
    expect(normalizeUiSession(stored)).toEqual(expected);
  });

  it('reads the first session the native side writes for a new project, without geometry', () => {
    expect(normalizeUiSession({ sessions: {}, lastSelection: { kind: 'board', id: 'b1' }, recentOpenedCardIds: [] })).toEqual({
      sessions: {},
      lastSelection: { kind: 'board', id: 'b1' },
      recentOpenedCardIds: [],
      cardWindowGeometry: {},
    });
  });

  it('reads the older form, a map of board sessions only', () => {
    const session = normalizeUiSession({ b1: { openCardIds: ['c1'], activeTab: 'c1' }, b2: 'junk' });
    expect(session.lastSelection).toBeNull();
    expect(session.recentOpenedCardIds).toEqual([]);
    expect(session.sessions.b1.openCardIds).toEqual(['c1']);
    expect(session.sessions.b2).toEqual(defaultBoardSession());
  });

  it.each([
    [{ kind: 'ai' }, { kind: 'chat' }],
    [{ kind: 'chat' }, { kind: 'chat' }],
    [{ kind: 'home', id: 'x' }, { kind: 'home' }],
    [{ kind: 'filter', id: 'allCards' }, { kind: 'filter', id: 'allCards' }],
    [{ kind: 'board', id: 7 }, null],
    [{ kind: 'card', id: 'c1' }, null],
    [['board'], null],
  ])('repairs the last selection %j to %j', (stored, expected) => {
    expect(normalizeUiSession({ lastSelection: stored }).lastSelection).toEqual(expected);
  });

  it('keeps text card ids in order without cutting, and drops bad geometry one entry at a time', () => {
    const ids = Array.from({ length: 25 }, (_, i) => `c${i}`);
    const session = normalizeUiSession({
      recentOpenedCardIds: [...ids, 3, null],
      cardWindowGeometry: {
        good: { x: -10, y: 5, width: 300, height: 200, extra: true },
        zeroWidth: { x: 0, y: 0, width: 0, height: 200 },
        textX: { x: '1', y: 0, width: 10, height: 10 },
        infinite: { x: Infinity, y: 0, width: 10, height: 10 },
        notObject: 4,
      },
    });
    expect(session.recentOpenedCardIds).toEqual(ids);
    expect(session.cardWindowGeometry).toEqual({ good: { x: -10, y: 5, width: 300, height: 200 } });
  });
});

describe('normalizeBoardSession', () => {
  it.each([
    ['continuous open with card tabs', { continuousDocumentOpen: true, openCardIds: ['a'], activeTab: 'a' }, [], 'continuous'],
    ['continuous open on the board tab', { continuousDocumentOpen: 1, openCardIds: ['a'], activeTab: 'board' }, [], 'board'],
    ['continuous closed but active', { continuousDocumentOpen: false, openCardIds: ['a'], activeTab: 'continuous' }, ['a'], 'board'],
    ['a card tab', { openCardIds: ['a', 5, 'b'], activeTab: 'b' }, ['a', 'b'], 'b'],
  ])('%s', (_, stored, openCardIds, activeTab) => {
    const session = normalizeBoardSession(stored);
    expect(session.openCardIds).toEqual(openCardIds);
    expect(session.activeTab).toBe(activeTab);
  });

  it('repairs each field by itself and keeps unknown keys', () => {
    const session = normalizeBoardSession({
      boardZoom: NaN,
      boardDisplayMode: 'grid',
      collapsedSectionIds: ['s1', {}],
      layout: { scrollLeft: 40, scrollTop: 2 },
      futureKey: { kept: true },
    });
    expect(session).toMatchObject({
      boardZoom: 1,
      boardDisplayMode: 'board',
      collapsedSectionIds: ['s1'],
      collapsedListColumnIds: [],
      continuousAnchorCardId: null,
      layout: { scrollLeft: 40, scrollTop: 2 },
      futureKey: { kept: true },
    });
  });
});

describe('recent cards', () => {
  it('moves a reopened card to the front and keeps at most twenty', () => {
    expect(pushRecentCard(['a', 'b', 'c', 'd'], 'c')).toEqual(['c', 'a', 'b', 'd']);
    const twenty = Array.from({ length: 20 }, (_, i) => `c${i}`);
    const next = pushRecentCard(twenty, 'new');
    expect(next).toHaveLength(20);
    expect(next[0]).toBe('new');
    expect(next).not.toContain('c19');
  });
});
