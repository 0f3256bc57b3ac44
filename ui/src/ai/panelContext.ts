// What the AI panel offers the assistant as the window's context: the selected board or filter
// and the card the author works on (the card window's, else the active tab's).
import type { Project, ShellSelection } from '../native/types';
import type { ChatSelection } from './useChat';

const BUILT_IN_FILTERS: Record<string, string> = { allCards: 'All cards', cardsWithoutBoards: 'Cards without boards' };

export function filterName(project: Project, id: string): string {
  return BUILT_IN_FILTERS[id] ?? project.filters?.find((f) => f.id === id)?.name ?? 'Filter';
}

export function aiPanelContext(project: Project | null, selection: ShellSelection | null, cardId: string | null): ChatSelection {
  if (!project) return { board: null, filter: null, card: null };
  const boardOf = () => {
    if (selection?.kind !== 'board') return null;
    const board = project.boards.find((b) => b.id === selection.id);
    return board ? { id: board.id, name: board.name } : null;
  };
  const filterOf = () => (selection?.kind === 'filter' ? { id: selection.id, name: filterName(project, selection.id) } : null);
  const card = cardId ? project.cards.find((c) => c.id === cardId) : undefined;
  if (card) return { board: boardOf(), filter: filterOf(), card: { id: card.id, title: card.title } };
  if (selection?.kind === 'filter') return { filter: filterOf(), board: null, card: null };
  if (selection?.kind === 'board') return { board: boardOf(), card: null };
  return { board: null, filter: null, card: null };
}
