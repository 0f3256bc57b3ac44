// Confirm of a story analysis review: the shown findings become cards in the "To do" column of
// a new or an existing Issues board, with their issue fields, all in one undo step. Manuscript
// cards are never touched; their bodies are compared before and after.
import type { Backend } from '../../native/backend';
import type { Project, WorkspaceState } from '../../native/types';
import { type GroupStep, inHistoryGroup } from '../jobs/historyGroup';
import { type AnalysisFinding, ISSUES_COLUMNS, findingCardBody, findingCardFields, issuesBoardName } from './findings';

export type Destination = { kind: 'create-new' } | { kind: 'use-existing'; boardId: string };

export type ConfirmBackend = Pick<
  Backend,
  | 'beginProjectHistoryGroup'
  | 'endProjectHistoryGroup'
  | 'undoProject'
  | 'createProjectField'
  | 'createBoard'
  | 'renameColumn'
  | 'addColumn'
  | 'createCard'
  | 'updateCard'
>;

const hasField = (project: Project, key: string) =>
  ((project as { fields?: { key: string }[] }).fields ?? []).some((field) => field.key === key);

// The two project fields the cards use; their answers are not checked further.
async function ensureIssueFields(backend: ConfirmBackend, step: GroupStep, project: Project): Promise<Project> {
  let held = project;
  if (!hasField(held, 'issuetype')) held = (await step.lenient(backend.createProjectField('Issue Type', { type: 'text' }))) ?? held;
  if (!hasField(held, 'severity')) held = (await step.lenient(backend.createProjectField('Severity', { type: 'text' }))) ?? held;
  return held;
}

async function newIssuesBoard(backend: ConfirmBackend, step: GroupStep, project: Project) {
  const name = issuesBoardName(project);
  let held = await step(backend.createBoard(name, null));
  const board = held.boards.find((b) => b.name === name);
  if (!board) throw new Error('Issues board missing');
  const firstColumn = board.columns?.[0];
  if (firstColumn) held = await step(backend.renameColumn(board.id, firstColumn.id, ISSUES_COLUMNS[0]));
  for (const column of ISSUES_COLUMNS.slice(1)) held = await step(backend.addColumn(board.id, column, null));
  const laidOut = held.boards.find((b) => b.id === board.id);
  return { project: held, boardId: board.id, columnId: laidOut?.columns?.find((c) => c.name === ISSUES_COLUMNS[0])?.id };
}

/** Adds the findings to the destination; answers when the whole step is done and ended. */
export async function confirmFindings(
  backend: ConfirmBackend,
  project: Project,
  destination: Destination,
  findings: readonly AnalysisFinding[],
  onWorkspaceChange: (state: WorkspaceState) => void,
): Promise<void> {
  await inHistoryGroup(backend, 'Analyze story', onWorkspaceChange, async (step) => {
    let held = await ensureIssueFields(backend, step, project);
    let boardId: string;
    let columnId: string | undefined;
    if (destination.kind === 'create-new') {
      ({ project: held, boardId, columnId } = await newIssuesBoard(backend, step, held));
    } else {
      boardId = destination.boardId;
      const columns = held.boards.find((b) => b.id === boardId)?.columns ?? [];
      columnId = (columns.find((c) => c.name === ISSUES_COLUMNS[0]) ?? columns[0])?.id;
    }
    if (!columnId) throw new Error('To do column missing');

    const bodies = new Map(held.cards.map((card) => [card.id, card.body]));
    for (const finding of findings) {
      const before = new Set(held.cards.map((card) => card.id));
      held = await step(backend.createCard(boardId, columnId, finding.title));
      const added = held.cards.find((card) => !before.has(card.id));
      if (!added) throw new Error('Issues card missing');
      held = await step(backend.updateCard(added.id, finding.title, findingCardBody(finding), findingCardFields(finding)));
    }
    for (const card of held.cards) {
      if (bodies.has(card.id) && bodies.get(card.id) !== card.body) throw new Error('Manuscript body changed unexpectedly');
    }
  });
}
