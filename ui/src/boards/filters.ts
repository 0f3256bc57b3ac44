// Saved filters are matched here, over the window's state.
import { cardIdsOnBoards, heldCardIds } from '../native/types';
import type { CardRecord, FilterCriterion, ProjectRecord } from '../native/records';
import { valueText } from '../editor/fieldValues';
import type { FieldValue } from '../native/records';

export const ALL_CARDS = 'allCards';
export const CARDS_WITHOUT_BOARDS = 'cardsWithoutBoards';

/** The text a field match compares against, or nothing when the card has no value. */
export function matchText(project: ProjectRecord, card: CardRecord, field: string): string | null {
  if (field === 'title') return card.title;
  // The state carries bodies empty between commands; the excerpt stands in for them.
  if (field === 'body') return card.body || card.bodyExcerpt || '';
  const values = (card.fields ?? {}) as Record<string, FieldValue>;
  const label = project.fields?.find((f) => f.key === field)?.label;
  const value = field in values ? values[field] : label !== undefined ? values[label] : undefined;
  return value === undefined || value === null ? null : valueText(value, ', ');
}

/** The test of one criterion, made once for every card it is asked about: the ids a board holds are gathered once. */
function criterionTest(project: ProjectRecord, criterion: FilterCriterion): (card: CardRecord) => boolean {
  switch (criterion.type) {
    case 'fieldMatch': {
      const want = criterion.value.toLowerCase();
      return (card) => {
        const text = matchText(project, card, criterion.field);
        if (text === null) return false;
        const have = text.toLowerCase();
        if (criterion.kind === 'exact') return have === want;
        if (criterion.kind === 'startsWith') return have.startsWith(want);
        return have.includes(want);
      };
    }
    case 'onBoard': {
      const board = project.boards.find((b) => b.id === criterion.boardId);
      const held = new Set(board ? heldCardIds(board) : []);
      return (card) => held.has(card.id);
    }
    case 'notOnAnyBoard': {
      const held = cardIdsOnBoards(project.boards);
      return (card) => !held.has(card.id);
    }
    default:
      return () => false;
  }
}

export function criterionHolds(project: ProjectRecord, card: CardRecord, criterion: FilterCriterion): boolean {
  return criterionTest(project, criterion)(card);
}

export function filterCards(project: ProjectRecord, filterId: string): CardRecord[] {
  if (filterId === ALL_CARDS) return project.cards;
  if (filterId === CARDS_WITHOUT_BOARDS) return project.cards.filter(criterionTest(project, { type: 'notOnAnyBoard' }));
  const filter = project.filters?.find((f) => f.id === filterId);
  if (!filter) return [];
  const tests = filter.criteria.map((criterion) => criterionTest(project, criterion));
  return project.cards.filter((card) => tests.every((holds) => holds(card)));
}

export const filterCardIds = (project: ProjectRecord, filterId: string) => filterCards(project, filterId).map((c) => c.id);

export function filterTitle(project: ProjectRecord, filterId: string): string {
  if (filterId === ALL_CARDS) return 'All cards';
  if (filterId === CARDS_WITHOUT_BOARDS) return 'Cards without boards';
  return project.filters?.find((f) => f.id === filterId)?.name ?? 'Filter';
}

/** The fields a field match can name: title, body, then the project's fields. */
export function matchableFields(project: ProjectRecord): { key: string; label: string }[] {
  const own = (project.fields ?? []).filter((f) => f.key !== 'title' && f.key !== 'body');
  return [{ key: 'title', label: 'Title' }, { key: 'body', label: 'Body' }, ...own.map(({ key, label }) => ({ key, label }))];
}

export function criterionComplete(criterion: FilterCriterion): boolean {
  if (criterion.type === 'fieldMatch') return criterion.value.trim() !== '';
  if (criterion.type === 'onBoard') return criterion.boardId !== '';
  return true;
}
