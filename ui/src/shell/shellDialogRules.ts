// The rules behind the shell's own dialogs: where a new card goes, how board settings are
// stored, and the values Project Settings sends.
import type { Backend } from '../native/backend';
import { columnOfCard } from '../boards/readingOrder';
import type { BoardRecord, BoardSettings, TextExpansion } from '../native/records';
import type { Project, WorkspaceState } from '../native/types';
import { setWorkspace } from '../workspace/workspaceStore';

const NEW_CARD_CELL = 'new:';

/**
 * The column of the New Card prompt: the column of a highlighted new-card cell when that column
 * is on the board, else the board's first column; none on a board without columns.
 */
export function newCardColumn(board: { columns?: { id: string }[] }, highlight: string | null): string | null {
  const columns = board.columns ?? [];
  if (highlight?.startsWith(NEW_CARD_CELL)) {
    const named = highlight.slice(NEW_CARD_CELL.length);
    if (columns.some((c) => c.id === named)) return named;
  }
  return columns[0]?.id ?? null;
}

/** The card of an answered state that the project did not hold before. */
export function addedCardId(before: Pick<Project, 'cards'>, after: WorkspaceState | null): string | null {
  if (after?.kind !== 'project-open') return null;
  const known = new Set(before.cards.map((c) => c.id));
  return after.project.cards.find((c) => !known.has(c.id))?.id ?? null;
}

export interface CurrentCardSources {
  /** The active tab of the board's session: "board", "continuous" or a card id. */
  activeTab: string;
  continuousAnchorCardId?: string | null;
  /** The board highlight: a card id, or "new:" and a column id. */
  highlight: string | null;
}

/**
 * Where "New Card" puts a card below the current one: the current card's column (in reading
 * order) and its index there. None on a timeline, without a current card, or when the card is
 * not on the board; the New Card prompt opens then.
 */
export function newCardBelowPosition(board: BoardRecord | undefined, sources: CurrentCardSources): { column: string; index: number; card: string } | null {
  if (!board || board.kind === 'timeline') return null;
  const current =
    sources.activeTab === 'continuous'
      ? (sources.continuousAnchorCardId ?? null)
      : sources.activeTab !== 'board'
        ? sources.activeTab
        : sources.highlight && !sources.highlight.startsWith(NEW_CARD_CELL)
          ? sources.highlight
          : null;
  if (!current) return null;
  const column = columnOfCard(board, current);
  return column ? { column: column.id, index: column.index, card: current } : null;
}

/**
 * Makes an "Untitled" card below the current card, at the position `newCardBelowPosition`
 * found, as one step of the project's history; answers the new card, or null when a command
 * failed (`run` has shown it). The project before is the one the position was found in.
 */
export async function createCardBelow(
  backend: Pick<Backend, 'beginProjectHistoryGroup' | 'endProjectHistoryGroup' | 'createCard' | 'moveCard'>,
  run: (call: () => Promise<WorkspaceState>) => Promise<WorkspaceState | null>,
  before: Pick<Project, 'cards'>,
  board: string,
  position: { column: string; index: number },
): Promise<string | null> {
  let grouped = false;
  try {
    await backend.beginProjectHistoryGroup('New card');
    grouped = true;
    const made = await run(() => backend.createCard(board, position.column, 'Untitled'));
    const created = addedCardId(before, made);
    if (!created) return null;
    if (!(await run(() => backend.moveCard(board, created, position.column, position.index + 1)))) return null;
    grouped = false;
    setWorkspace(await backend.endProjectHistoryGroup());
    return created;
  } finally {
    if (grouped) backend.endProjectHistoryGroup().then(setWorkspace, () => {});
  }
}

/**
 * Stores a board's settings and, when a role is given that differs from the board's, its role:
 * one call for the wrapper, answering the last state.
 */
export async function saveBoardSettings(
  backend: Pick<Backend, 'updateBoardSettings' | 'updateBoardRole'>,
  board: { id: string; role?: string | null },
  settings: BoardSettings,
  role: string,
): Promise<WorkspaceState> {
  const state: WorkspaceState = await backend.updateBoardSettings(board.id, settings);
  if (!role || role === (board.role ?? '')) return state;
  return backend.updateBoardRole(board.id, role);
}

export type CommentShortcutChoice = 'inherit' | 'on' | 'off';

/** What the Project Settings form holds while it is open. */
export interface ProjectSettingsForm {
  name: string;
  defaultBoardId: string | null;
  alwaysOpenCardsAsTabs: boolean;
  industryScreenplayTypography: boolean;
  lineBreaks: 'hard' | 'markdown';
  paragraphIndent: boolean;
  pageWidth: 'narrow' | 'wide' | 'full';
  colorThemeId: string | null;
  commentShortcuts: CommentShortcutChoice;
}

/** The nine values Project Settings saves, in the order the shell hands them on. */
export interface ProjectSettingsValues {
  name: string;
  defaultBoardId: string | null;
  alwaysOpenCardsAsTabs: boolean;
  industryScreenplayTypography: boolean;
  lineBreaks: string;
  paragraphIndent: boolean;
  pageWidth: string;
  colorThemeId: string | null;
  commentShortcuts: boolean | null;
}

/** The form a project starts with: its own values, the default board else the first board. */
export function projectSettingsForm(project: Project): ProjectSettingsForm {
  const defaultBoard = project.boards.find((b) => b.id === project.defaultBoardId) ?? project.boards[0];
  const width = project.pageWidth === 'narrow' || project.pageWidth === 'full' ? project.pageWidth : 'wide';
  const shortcuts = project.commentShortcuts;
  return {
    name: project.name,
    defaultBoardId: defaultBoard?.id ?? null,
    alwaysOpenCardsAsTabs: project.alwaysOpenCardsAsTabs === true,
    industryScreenplayTypography: project.industryScreenplayTypography === true,
    lineBreaks: project.lineBreaks === 'markdown' ? 'markdown' : 'hard',
    paragraphIndent: project.paragraphIndent === true,
    pageWidth: width,
    colorThemeId: project.colorThemeId?.trim() ? project.colorThemeId : null,
    commentShortcuts: shortcuts === true ? 'on' : shortcuts === false ? 'off' : 'inherit',
  };
}

/** The saved values: the name trimmed, a board only when the project has it, the comment choice as true, false or none. */
export function projectSettingsValues(form: ProjectSettingsForm, project: Pick<Project, 'boards'>): ProjectSettingsValues {
  const board = project.boards.some((b) => b.id === form.defaultBoardId) ? form.defaultBoardId : (project.boards[0]?.id ?? null);
  return {
    name: form.name.trim(),
    defaultBoardId: board,
    alwaysOpenCardsAsTabs: form.alwaysOpenCardsAsTabs,
    industryScreenplayTypography: form.industryScreenplayTypography,
    lineBreaks: form.lineBreaks,
    paragraphIndent: form.paragraphIndent,
    pageWidth: form.pageWidth,
    colorThemeId: form.colorThemeId,
    commentShortcuts: form.commentShortcuts === 'inherit' ? null : form.commentShortcuts === 'on',
  };
}

/** The list after "Add": the trigger trimmed, any entry of that trigger replaced by the new one at the end. */
export function expansionsWith(list: readonly TextExpansion[], trigger: string, replacement: string): TextExpansion[] {
  const key = trigger.trim();
  return [...list.filter((e) => e.trigger !== key), { trigger: key, replacement }];
}

/** The list after "Remove" of an entry: every entry of its trigger goes. */
export const expansionsWithout = (list: readonly TextExpansion[], trigger: string): TextExpansion[] =>
  list.filter((e) => e.trigger !== trigger);

/** "Add" is offered for a trigger that is not blank and a replacement that is not empty (spaces count). */
export const canAddExpansion = (trigger: string, replacement: string) => trigger.trim() !== '' && replacement !== '';
