import { describe, expect, it } from 'vitest';
import { defaultBoardSession, type BoardSession } from '../native/uiSession';
import {
  closeAllTabs,
  closeCardTab,
  closeContinuousDocument,
  closeOtherTabs,
  cycleTab,
  insertCardTabAfter,
  openCardTab,
  openContinuousDocument,
  pruneTabs,
  replaceActiveTab,
} from './tabs';

const tabs = (openCardIds: string[], activeTab = 'board', extra: Partial<BoardSession> = {}): BoardSession => ({
  ...defaultBoardSession(),
  openCardIds,
  activeTab,
  ...extra,
});
const view = (s: BoardSession) => ({ open: s.openCardIds, active: s.activeTab, continuous: s.continuousDocumentOpen, anchor: s.continuousAnchorCardId });
const continuous = (anchor: string | null, activeTab = 'continuous') => tabs([], activeTab, { continuousDocumentOpen: true, continuousAnchorCardId: anchor });

describe('tab rules', () => {
  it.each([
    ['open a new card', openCardTab(tabs(['a']), 'b'), { open: ['a', 'b'], active: 'b' }],
    ['open an open card', openCardTab(tabs(['a', 'b'], 'a'), 'b'), { open: ['a', 'b'], active: 'b' }],
    ['open a card closes the continuous document', openCardTab(continuous('x'), 'b'), { open: ['b'], active: 'b', continuous: false, anchor: null }],
    ['replace with the same card', replaceActiveTab(tabs(['a'], 'a'), 'a', 'a'), { open: ['a'], active: 'a' }],
    ['replace moves an open tab into the active place', replaceActiveTab(tabs(['a', 'b', 'c'], 'a'), 'a', 'c'), { open: ['c', 'b'], active: 'c' }],
    ['replace an absent active card appends', replaceActiveTab(tabs(['b']), 'a', 'c'), { open: ['b', 'c'], active: 'c' }],
    ['insert after the active card', insertCardTabAfter(tabs(['a', 'b'], 'a'), 'a', 'n'), { open: ['a', 'n', 'b'], active: 'a' }],
    ['insert an already open card', insertCardTabAfter(tabs(['a', 'n'], 'n'), 'a', 'n'), { open: ['a', 'n'], active: 'a' }],
    ['insert with the continuous document open', insertCardTabAfter(continuous('z'), 'a', 'n'), { open: [], active: 'continuous', anchor: 'a' }],
    ['close the active tab', closeCardTab(tabs(['a', 'b'], 'b'), 'b'), { open: ['a'], active: 'board' }],
    ['close a background tab', closeCardTab(tabs(['a', 'b'], 'a'), 'b'), { open: ['a'], active: 'a' }],
    ['close others of a card that is not open', closeOtherTabs(tabs(['a', 'b'], 'a'), 'z'), { open: [], active: 'board' }],
    ['close others on the workspace tab', closeOtherTabs(tabs(['a', 'b']), 'b'), { open: ['b'], active: 'board' }],
    ['close others of a background card', closeOtherTabs(tabs(['a', 'b'], 'a'), 'b'), { open: ['b'], active: 'b' }],
    ['close all', closeAllTabs(tabs(['a', 'b'], 'a')), { open: [], active: 'board' }],
    ['open the continuous document', openContinuousDocument(tabs(['a'], 'a'), 'a'), { open: [], active: 'continuous', continuous: true, anchor: 'a' }],
    ['close the continuous document', closeContinuousDocument(continuous('a')), { active: 'board', continuous: false, anchor: null }],
  ])('%s', (_, result, expected) => {
    expect(view(result)).toMatchObject(expected);
  });

  it.each([
    ['a missing active tab starts from the workspace tab', tabs(['a', 'b'], 'gone'), 1, 'a'],
    ['one card tab alternates forward', tabs(['a'], 'a'), 1, 'board'],
    ['one card tab alternates backward', tabs(['a']), -1, 'a'],
    ['the continuous document alternates with the workspace tab', continuous(null, 'board'), 1, 'continuous'],
    ['backward from the workspace tab wraps to the last', tabs(['a', 'b', 'c']), -1, 'c'],
  ])('cycle: %s', (_, session, step, active) => {
    expect(cycleTab(session, step as 1 | -1).activeTab).toBe(active);
  });

  it.each([
    ['the active card replaced by the card it was split from', tabs(['a', 'n'], 'n'), new Set(['a']), 'a', { open: ['a'], active: 'a' }],
    ['every card gone shows the workspace tab', tabs(['x', 'y'], 'y'), new Set<string>(), null, { open: [], active: 'board' }],
    ['a gone active card falls back to the last kept card', tabs(['a', 'b', 'x'], 'x'), new Set(['a', 'b']), null, { open: ['a', 'b'], active: 'b' }],
    ['a gone anchor moves to the replacement', continuous('n'), new Set(['a']), 'a', { active: 'continuous', anchor: 'a' }],
    ['a gone anchor without replacement becomes null', continuous('n'), new Set(['a']), null, { active: 'continuous', anchor: null }],
  ])('prune: %s', (_, session, existing, replacement, expected) => {
    expect(view(pruneTabs(session, existing, replacement))).toMatchObject(expected);
  });

  it('prune leaves an unchanged session as it was', () => {
    const session = tabs(['a'], 'a');
    expect(pruneTabs(session, new Set(['a']), null)).toEqual(session);
  });
});
