// Confirm of an outline preview: an Outline board laid out by the style (or the empty board a
// launcher prepared), every Story card of the source board placed once in its beat's column,
// all in one undo step. Cards are only placed, never created or changed; the outline is checked
// against the source board again just before the placements.
import type { Backend } from '../../native/backend';
import type { Project, WorkspaceState } from '../../native/types';
import { freeBoardName } from '../jobs/boardNames';
import { inHistoryGroup } from '../jobs/historyGroup';
import { type OutlineDraft, validateOutlineDraft } from './outlineDraft';
import { outlineStyleLayout } from './outlineStyles';

export type ApplyOutlineBackend = Pick<
  Backend,
  'beginProjectHistoryGroup' | 'endProjectHistoryGroup' | 'undoProject' | 'createBoard' | 'applyKanbanLayout' | 'placeCard'
>;

export interface OutlineToApply extends OutlineDraft {
  style: string;
  sourceBoardId: string;
  targetBoardId?: string;
}

const hasPlacements = (project: Project, boardId: string) =>
  (project.boards.find((b) => b.id === boardId)?.columns ?? []).some((column) => (column.placements ?? []).length > 0);

/** Applies the outline; answers the checked outline and the board it went onto. */
export async function applyOutline(
  backend: ApplyOutlineBackend,
  project: Project,
  outline: OutlineToApply,
  onWorkspaceChange: (state: WorkspaceState) => void,
): Promise<{ draft: OutlineDraft; boardId: string }> {
  return inHistoryGroup(backend, 'Generate outline', onWorkspaceChange, async (step) => {
    let held = project;
    let boardId = outline.targetBoardId;
    if (boardId) {
      if (!held.boards.some((b) => b.id === boardId)) throw new Error('Outline board missing');
      if (hasPlacements(held, boardId)) throw new Error('Outline board already has cards');
    } else {
      const name = freeBoardName(held, 'Outline');
      held = await step(backend.createBoard(name, 'story'));
      boardId = [...held.boards].reverse().find((b) => b.name === name)?.id;
      if (!boardId) throw new Error('Outline board missing');
      held = await step(backend.applyKanbanLayout(boardId, outlineStyleLayout(outline.style) ?? []));
    }
    const target = held.boards.find((b) => b.id === boardId);
    if (!target) throw new Error('Outline board missing after columns');
    const checked = validateOutlineDraft(held, outline.sourceBoardId, outline.style, outline);
    if (!checked.ok) throw new Error(checked.message);

    const cardsBefore = JSON.stringify(held.cards);
    const sourceColumns = (p: Project) => JSON.stringify(p.boards.find((b) => b.id === outline.sourceBoardId)?.columns ?? null);
    const columnsBefore = sourceColumns(held);
    for (const assignment of checked.draft.assignments) {
      const column = target.columns?.find((c) => c.name === assignment.beatLabel);
      if (!column) throw new Error(`Outline beat column missing: ${assignment.beatLabel}`);
      held = await step(backend.placeCard(boardId, column.id, assignment.sourceCardId));
    }
    if (JSON.stringify(held.cards) !== cardsBefore) throw new Error('Story cards changed unexpectedly');
    if (sourceColumns(held) !== columnsBefore) throw new Error('Story card placements changed unexpectedly');
    return { draft: checked.draft, boardId };
  });
}
