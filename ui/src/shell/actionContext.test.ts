import { expect, it } from 'vitest';
import type { Project, WorkspaceState } from '../native/types';
import { type BoardSession, defaultBoardSession } from '../native/uiSession';
import { createWorkspaceStore } from '../workspace/workspaceStore';
import {
  aiPanelAvailable,
  boardOpen,
  cardNavigation,
  cardOpen,
  continuousDocumentOpen,
  kanbanBoardOpen,
  listView,
  shownBoardId,
  shownCardId,
} from './actionContext';
import { type WindowKind, type WindowState, createWindowStore } from './windowStore';

// A kanban board holding c1, c2 and c3 in that order (no kind, as the native side sends it), and a
// timeline holding c3, then c1.
const project = {
  id: 'p',
  name: 'Novel',
  cards: ['c1', 'c2', 'c3', 'c4'].map((id) => ({ id, title: id })),
  boards: [
    { id: 'b1', name: 'Plot', columns: [{ id: 'k', name: 'To do', placements: [{ card: 'c1' }, { card: 'c2' }, { card: 'c3' }] }] },
    { id: 't1', name: 'Time', kind: 'timeline', columns: [], timeline: { items: [{ kind: 'card', cardId: 'c3' }, { kind: 'card', cardId: 'c1' }] } },
  ],
} as unknown as Project;

const tab = (activeTab: string, over: Partial<BoardSession> = {}): BoardSession => ({ ...defaultBoardSession(), openCardIds: [activeTab], activeTab, ...over });

function facts(kind: WindowKind, seed: Partial<WindowState>) {
  const workspace = createWorkspaceStore();
  workspace.set({ kind: 'project-open', root: '/w/Novel', project, history: { canUndo: false, canRedo: false } } as unknown as WorkspaceState);
  const c = { workspace, window: createWindowStore(kind, seed) };
  return {
    board: shownBoardId(c),
    open: [boardOpen(c), kanbanBoardOpen(c), cardOpen(c)],
    card: shownCardId(c),
    views: [listView(c), continuousDocumentOpen(c), aiPanelAvailable(c)],
    around: cardNavigation(c),
  };
}

it.each([
  ['a board with a card tab', 'project', { selection: { kind: 'board', id: 'b1' }, sessions: { b1: tab('c2') } }, {
    board: 'b1', open: [true, true, true], card: 'c2', views: [false, false, true], around: { previousId: 'c1', nextId: 'c3' } }],
  ['a board in list view in distraction-free mode', 'project', { selection: { kind: 'board', id: 'b1' }, sessions: { b1: { ...defaultBoardSession(), boardDisplayMode: 'list' } }, distractionFree: true }, {
    board: 'b1', open: [true, true, false], card: null, views: [true, false, false], around: null }],
  ['the continuous document of a timeline', 'project', { selection: { kind: 'board', id: 't1' }, sessions: { t1: tab('continuous', { continuousDocumentOpen: true, continuousAnchorCardId: 'c1' }) } }, {
    board: 't1', open: [true, false, true], card: 'c1', views: [false, true, true], around: { previousId: 'c3', nextId: null } }],
  ['a card opened from the timeline, shown in a tab of the board', 'project', { selection: { kind: 'board', id: 'b1' }, sessions: { b1: tab('c3') }, sequenceContext: { kind: 'timeline', id: 't1' } }, {
    board: 'b1', open: [true, true, true], card: 'c3', views: [false, false, true], around: { previousId: null, nextId: 'c1' } }],
  ['a filter', 'project', { selection: { kind: 'filter', id: 'allCards' } }, {
    board: null, open: [false, false, false], card: null, views: [false, false, true], around: null }],
  ['the home page while a card window shows a card', 'project', { selection: { kind: 'home' }, windowCard: 'c4' }, {
    board: null, open: [false, false, true], card: 'c4', views: [false, false, false], around: null }],
  ["a view's own sequence", 'project', { selection: { kind: 'board', id: 't1' }, viewNavigation: { previousId: 'c3', nextId: null, navigate: () => {} } }, {
    board: 't1', open: [true, false, false], card: null, views: [false, false, true], around: { previousId: 'c3', nextId: null } }],
  ['a card window on the first board holding its card', 'card', { windowCard: 'c3' }, {
    board: 'b1', open: [true, true, true], card: 'c3', views: [false, false, false], around: { previousId: 'c2', nextId: null } }],
  ['a card window opened from the timeline', 'card', { windowCard: 'c1', selection: { kind: 'board', id: 't1' }, sessions: { t1: tab('c3', { boardDisplayMode: 'list' }) } }, {
    board: 't1', open: [true, false, true], card: 'c1', views: [false, false, false], around: { previousId: 'c3', nextId: null } }],
] as [string, WindowKind, Partial<WindowState>, ReturnType<typeof facts>][])('what the window shows: %s', (_, kind, seed, expected) => {
  expect(facts(kind, seed)).toEqual(expected);
});
