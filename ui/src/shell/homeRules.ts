// The word figures of the home page and the welcome screen's names of recent projects.
import type { Board, Card, Project, RecentProject } from './types';
import { timelineCardIds } from './selection';

export interface WordCountSettings {
  wordsPerPage?: number;
  countTitle?: boolean;
  countBody?: boolean;
  countFieldKeys?: string[];
  dailyGoalWords?: number;
  manuscriptGoalWords?: number;
  manuscriptBoardIds?: string[];
}

export function recentProjectDisplayName(recent: RecentProject): string {
  if (recent.displayName) return recent.displayName;
  const segments = recent.path.split(/[/\\]/).filter((s) => s !== '');
  return segments[segments.length - 1] ?? recent.path;
}

const words = (text: string) => text.split(/\s+/).filter((w) => w !== '').length;

export function cardWordCount(card: Card, settings: WordCountSettings): number {
  let total = 0;
  if (settings.countTitle) total += words(card.title ?? '');
  if (settings.countBody) total += card.body ? words(card.body) : (card.bodyWordCount ?? 0);
  for (const key of settings.countFieldKeys ?? []) {
    const value = card.fields?.[key];
    if (typeof value === 'string') total += words(value);
    else if (Array.isArray(value)) total += words(value.filter((v) => typeof v === 'string').join(' '));
  }
  return total;
}

export function boardCardIds(board: Board): string[] {
  if (board.kind === 'timeline') return timelineCardIds(board);
  return (board.columns ?? []).flatMap((column) => (column.placements ?? []).map((p) => p.card));
}

/** The words of the distinct cards placed on the given boards. */
export function wordsOnBoards(project: Project, boards: Board[], settings: WordCountSettings): number {
  const ids = new Set(boards.flatMap(boardCardIds));
  return project.cards.filter((card) => ids.has(card.id)).reduce((sum, card) => sum + cardWordCount(card, settings), 0);
}

export function pagesFor(wordCount: number, wordsPerPage: number | undefined): number {
  if (wordCount <= 0) return 0;
  return Math.ceil(wordCount / (wordsPerPage && wordsPerPage > 0 ? wordsPerPage : 250));
}

export function goalPercent(value: number, goal: number): number {
  if (!(goal > 0)) return 0;
  return Math.min(100, Math.max(0, (value / goal) * 100));
}
