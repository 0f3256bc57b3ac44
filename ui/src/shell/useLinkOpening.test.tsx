import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import type { Project, ShellSelection } from '../native/types';
import { setWorkspace } from '../workspace/workspaceStore';
import { takeBodyLine } from './bodyLineHandoff';
import { StaleLinkNotice } from './ErrorBanner';
import { STALE_BOARD_LINK, STALE_CARD_LINK, useLinkOpening } from './useLinkOpening';
import type { NavigationHistory } from './navigation';

const project = {
  name: 'Novel',
  cards: [
    { id: 'harbour', title: 'Harbour', body: 'First line.\nThe tide came in.\nThird line.' },
    { id: 'arrival', title: 'Arrival', body: '' },
    // A card whose body the state does not hold: its excerpt is the body's start.
    { id: 'lamp', title: 'Lamp', body: '', bodyExcerpt: 'One.\nTwo.' },
  ],
  boards: [
    { id: 'story', name: 'Story', kind: 'kanban', columns: [{ id: 'col', name: 'Ideas', placements: [{ card: 'harbour' }] }] },
    { id: 'years', name: 'Years', kind: 'timeline', columns: [] },
  ],
  filters: [],
} as unknown as Project;

/** The link handlers of a window showing the Story board, with what they asked of the window. */
function links(selection: ShellSelection | null = { kind: 'board', id: 'story' }) {
  const asked = { popups: [] as string[], workspaces: [] as ShellSelection[], requested: [] as (string | null)[], recent: ['arrival', 'harbour'] };
  const navigation = { current: { back: [{ kind: 'card', cardId: 'arrival', surface: 'tab' }], forward: [] } as NavigationHistory };
  const sequenceContext = { current: null as unknown };
  const hook = renderHook(() =>
    useLinkOpening({
      project,
      selection: { current: { selection } },
      navigation,
      sequenceContext: sequenceContext as never,
      setRecentCards: (change) => (asked.recent = change(asked.recent)),
      openCardInPopup: (id) => void asked.popups.push(id),
      chooseWorkspace: (target) => asked.workspaces.push(target),
      setRequestedCard: (id) => asked.requested.push(id),
    }),
  );
  return { hook, asked, navigation, sequenceContext };
}

beforeEach(() => {
  window.localStorage.clear();
  setWorkspace({ kind: 'project-open', root: '/p', project, history: { canUndo: false, canRedo: false } } as never);
});
afterEach(cleanup);

describe('following a card or board link from the chat', () => {
  it.each([
    ['a card at a line', 'card', 'harbour', 2, null, { card: 'harbour', line: 2, stale: false }, ['harbour'], []],
    ['a card past its last line', 'card', 'harbour', 9, null, { card: 'harbour', line: 3, stale: true }, ['harbour'], []],
    ['a card whose body is not held', 'card', 'lamp', 2, null, { card: 'lamp', line: 2, stale: false }, ['lamp'], []],
    ['a card without a line', 'card', 'harbour', null, null, null, ['harbour'], []],
    ['a card at line 0', 'card', 'harbour', 0, null, null, ['harbour'], []],
    ['a card that is gone', 'card', 'gone', 2, STALE_CARD_LINK, null, [], []],
    ['a board', 'board', 'years', null, null, null, [], [{ kind: 'board', id: 'years' }]],
    ['a board that is gone', 'board', 'gone', null, STALE_BOARD_LINK, null, [], []],
  ] as const)('%s', (_name, kind, id, line, notice, focus, popups, workspaces) => {
    const { hook, asked, navigation, sequenceContext } = links();
    act(() => (kind === 'card' ? hook.result.current.openCardBodyLocation(id, line) : hook.result.current.openBoardLink(id)));
    expect(hook.result.current.staleLink).toBe(notice);
    expect(hook.result.current.bodyLineFocus).toEqual(focus);
    // The card window is handed the line asked for; its editor finds it in the body it reads.
    expect(takeBodyLine(id)).toEqual(focus && { card: id, line });
    expect(asked.popups).toEqual(popups);
    expect(asked.workspaces).toEqual(workspaces);
    const opened = popups.length > 0;
    expect(asked.recent).toEqual(opened ? [id, ...['arrival', 'harbour'].filter((c) => c !== id)] : ['arrival', 'harbour']);
    expect(navigation.current.back.length === 0).toBe(opened);
    expect(sequenceContext.current).toEqual(opened ? { kind: 'board', id: 'story' } : null);
  });

  it('clears the notice of a gone card when a link that works is followed', () => {
    const { hook } = links({ kind: 'chat' });
    act(() => hook.result.current.openCardBodyLocation('gone', null));
    expect(hook.result.current.staleLink).toBe(STALE_CARD_LINK);
    act(() => hook.result.current.openCardBodyLocation('harbour', 1));
    expect(hook.result.current.staleLink).toBeNull();
    act(() => hook.result.current.openBoardLink('gone'));
    act(() => hook.result.current.dismissStaleLink());
    expect(hook.result.current.staleLink).toBeNull();
  });

  it('leaves no sequence for a card opened from the chat', () => {
    const { hook, sequenceContext } = links({ kind: 'chat' });
    sequenceContext.current = { kind: 'board', id: 'story' };
    act(() => hook.result.current.openCardBodyLocation('harbour', 1));
    expect(sequenceContext.current).toBeNull();
  });

  it('does not take back a line left for a card when a gone card is followed', () => {
    const { hook } = links();
    act(() => hook.result.current.openCardBodyLocation('harbour', 2));
    act(() => hook.result.current.openCardBodyLocation('gone', 2));
    expect(takeBodyLine('harbour')).toEqual({ card: 'harbour', line: 2 });
  });
});

describe('opening a Timeline or a card on it from a chronology report', () => {
  it.each([
    ['a Timeline and its card', 'years', 'arrival', [{ kind: 'board', id: 'years' }], ['arrival']],
    ['a Timeline alone', 'years', null, [{ kind: 'board', id: 'years' }], [null]],
    ['a board that is no Timeline', 'story', 'harbour', [], []],
    ['a board that is gone', 'gone', 'arrival', [], []],
  ] as const)('%s', (_name, boardId, cardId, workspaces, requested) => {
    const { hook, asked } = links({ kind: 'chat' });
    act(() => hook.result.current.openTimelineEntity(boardId, cardId));
    expect(asked.workspaces).toEqual(workspaces);
    expect(asked.requested).toEqual(requested);
    expect(asked.popups).toEqual([]);
  });
});

describe('the notice of a link that no longer leads anywhere', () => {
  it('is a status with its message and its own Dismiss', () => {
    let dismissed = 0;
    render(<StaleLinkNotice message={STALE_CARD_LINK} onDismiss={() => dismissed++} />);
    const notice = screen.getByRole('status', { name: 'Link no longer valid' });
    expect(notice.textContent).toContain(STALE_CARD_LINK);
    fireEvent.click(screen.getByRole('button', { name: 'Dismiss' }));
    expect(dismissed).toBe(1);
  });
});
