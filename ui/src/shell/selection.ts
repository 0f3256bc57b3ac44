// Which part of a project a window shows, and the rules that keep that choice valid.
import { type Board, type Project, type ShellSelection, boardById, cardIdsOnBoards } from '../native/types';
import { type BoardSession, boardSessionKey, defaultBoardSession } from '../native/uiSession';

export const ALL_CARDS = 'allCards';
export const CARDS_WITHOUT_BOARDS = 'cardsWithoutBoards';

export function cardsWithoutBoards(project: Project): string[] {
  const held = cardIdsOnBoards(project.boards);
  return project.cards.map((card) => card.id).filter((id) => !held.has(id));
}

/** Whether some card of the project is on no board. */
export function hasCardsWithoutBoards(project: Project): boolean {
  const held = cardIdsOnBoards(project.boards);
  return project.cards.some((card) => !held.has(card.id));
}

export function filterExists(project: Project, id: string): boolean {
  if (id === ALL_CARDS) return true;
  if (id === CARDS_WITHOUT_BOARDS) return hasCardsWithoutBoards(project);
  return (project.filters ?? []).some((filter) => filter.id === id);
}

export function filterName(project: Project, id: string): string {
  if (id === ALL_CARDS) return 'All cards';
  if (id === CARDS_WITHOUT_BOARDS) return 'Cards without boards';
  return project.filters?.find((filter) => filter.id === id)?.name ?? 'Filter';
}

/** The board a project opens on: its named default, else the first Story board, else the first. */
export function defaultBoard(project: Project): Board | undefined {
  return boardById(project, project.defaultBoardId) ?? project.boards.find((b) => b.role === 'story') ?? project.boards[0];
}

export function defaultSelection(project: Project): ShellSelection {
  const board = defaultBoard(project);
  return board ? { kind: 'board', id: board.id } : { kind: 'home' };
}

export interface SelectionContext {
  project: Project | null;
  initialBoardId?: string | null;
  initialFilterId?: string | null;
  poppedOutBoards?: ReadonlySet<string>;
  poppedOutFilters?: ReadonlySet<string>;
  /** A main-strip window keeps any selection until its stored session has been read. */
  waitingForSession?: boolean;
}

/** The selection a window should show, given what it shows now. */
export function validSelection(current: ShellSelection | null, context: SelectionContext): ShellSelection | null {
  const { project } = context;
  if (!project) return null;
  if (context.initialBoardId && boardById(project, context.initialBoardId)) return { kind: 'board', id: context.initialBoardId };
  if (context.initialFilterId && filterExists(project, context.initialFilterId))
    return { kind: 'filter', id: context.initialFilterId };
  if (current) {
    if (current.kind === 'home' || current.kind === 'chat') return current;
    if (current.kind === 'board' && boardById(project, current.id) && !context.poppedOutBoards?.has(current.id)) return current;
    if (current.kind === 'filter' && filterExists(project, current.id) && !context.poppedOutFilters?.has(current.id))
      return current;
  }
  if (context.waitingForSession) return current;
  return defaultSelection(project);
}

/** The selection restored from a stored last selection. */
export function restoredSelection(project: Project, stored: ShellSelection | null): ShellSelection {
  if (stored?.kind === 'home' || stored?.kind === 'chat') return stored;
  if (stored?.kind === 'board' && boardById(project, stored.id)) return stored;
  if (stored?.kind === 'filter' && filterExists(project, stored.id)) return stored;
  return defaultSelection(project);
}

export const sameSelection = (a: ShellSelection | null, b: ShellSelection | null) =>
  a === b || (!!a && !!b && a.kind === b.kind && ('id' in a ? a.id : null) === ('id' in b ? b.id : null));

/** The board order after dropping `dragged` on `target`: the dragged board lands right before it. */
export function moveBoardBefore(ids: readonly string[], dragged: string, target: string): string[] {
  if (dragged === target || !ids.includes(target)) return [...ids];
  const without = ids.filter((id) => id !== dragged);
  const at = without.indexOf(target);
  return [...without.slice(0, at), dragged, ...without.slice(at)];
}

/** Whether a project window offers the AI panel: beside a board or a filter, outside distraction-free mode. */
export const aiPanelOffered = (project: Project | null, selection: ShellSelection | null, distractionFree: boolean): boolean =>
  !!project && (selection?.kind === 'board' || selection?.kind === 'filter') && !distractionFree;

/** What a window shows of its selection: the board shown, its tabs and the card the author is on. */
export function shownWorkspace(project: Project | null, selection: ShellSelection | null, sessions: Record<string, BoardSession>, windowCard: string | null) {
  const key = boardSessionKey(selection);
  const boardSession = (key && sessions[key]) || defaultBoardSession();
  const board = (project && selection?.kind === 'board' && boardById(project, selection.id)) || null;
  const tab = boardSession.activeTab;
  const activeCard = tab !== 'board' && tab !== 'continuous' ? tab : tab === 'continuous' ? boardSession.continuousAnchorCardId : null;
  const tabsShown = selection?.kind === 'board' || selection?.kind === 'filter';
  return {
    boardSession,
    board,
    kanbanShown: !!board && board.kind !== 'timeline',
    /** The active card tab or the continuous document's anchor card. */
    activeCard,
    tabsShown,
    cardOpen: (tabsShown && tab !== 'board') || windowCard !== null,
  };
}
