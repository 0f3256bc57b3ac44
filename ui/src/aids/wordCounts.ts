// Word counts as the user interface computes them from the cards it holds, and the figures of
// the writing history: goal progress, pages, the breakdown tree, the days and sessions of a
// board and the bars of the recent-output chart.
import type {
  WordCountSettings as NativeWordCountSettings,
  WordCountState as NativeWordCountState,
  WritingDay as NativeWritingDay,
  WritingSession as NativeWritingSession,
} from '../native/generated/nativeCommands';
import type { Board, Card, Project } from '../native/types';

// The word-count records as the views read them: the members they can do without are optional.
export type WordCountSettings = Partial<NativeWordCountSettings>;

export type WritingSession = Omit<NativeWritingSession, 'boardId'> & Partial<Pick<NativeWritingSession, 'boardId'>>;

export interface WritingDay extends Omit<NativeWritingDay, 'importFlag' | 'sessions'>, Partial<Pick<NativeWritingDay, 'importFlag'>> {
  sessions?: WritingSession[];
}

export interface WordCountState extends Partial<Pick<NativeWordCountState, 'lastWriteAt' | 'dayBaselineWords'>> {
  settings: WordCountSettings;
  days?: WritingDay[];
}

export const DEFAULT_WORDS_PER_PAGE = 250;
export const DAILY_GOAL_PRESETS = [250, 500, 1000, 1667] as const;
export const MANUSCRIPT_GOAL_PRESETS = [50000, 80000, 100000] as const;
export const CHART_DAYS = 14;
const SESSION_GAP_MS = 3_600_000;
/** How far ahead of the clock a last write may lie and still continue its session (as the native side counts it). */
const SESSION_CLOCK_TOLERANCE_MS = 5 * 60 * 1000;

/** The words of a text: the pieces between runs of white space. */
export const words = (text: string): number => text.split(/\s+/).filter((w) => w !== '').length;

/** The words of a card under the settings; a body without text falls back to the cached count. */
export function cardWordCount(card: Card, settings: WordCountSettings): number {
  let total = 0;
  if (settings.countTitle) total += words(card.title ?? '');
  if (settings.countBody) total += card.body && card.body.trim() !== '' ? words(card.body) : (card.bodyWordCount ?? 0);
  for (const key of settings.countFieldKeys ?? []) {
    const value = card.fields?.[key];
    if (typeof value === 'string') total += words(value);
    else if (Array.isArray(value)) total += words(value.filter((v) => typeof v === 'string').join(' '));
  }
  return total;
}

/** The cards placed in the boards' columns, in placement order, repeats kept. */
const columnCardIds = (board: Board): string[] => (board.columns ?? []).flatMap((column) => (column.placements ?? []).map((p) => p.card));

/** The words of the distinct cards placed in a column of the given boards, each card once. */
export function wordsOnBoards(project: Project, boards: Board[], settings: WordCountSettings): number {
  const ids = new Set(boards.flatMap(columnCardIds));
  return project.cards.filter((card) => ids.has(card.id)).reduce((sum, card) => sum + cardWordCount(card, settings), 0);
}

export interface ProjectWordFigures {
  projectWords: number;
  storyWords: number;
  estimatedPages: number;
  manuscriptWords: number;
}

export function projectWordFigures(project: Project, settings: WordCountSettings): ProjectWordFigures {
  const storyWords = wordsOnBoards(
    project,
    project.boards.filter((b) => b.role === 'story'),
    settings,
  );
  const manuscriptIds = settings.manuscriptBoardIds ?? [];
  return {
    projectWords: wordsOnBoards(project, project.boards, settings),
    storyWords,
    estimatedPages: pagesFor(storyWords, settings.wordsPerPage),
    manuscriptWords: wordsOnBoards(
      project,
      project.boards.filter((b) => manuscriptIds.includes(b.id)),
      settings,
    ),
  };
}

/** Pages of a word count, rounded up; 250 words a page when the setting is missing or not positive. */
export function pagesFor(wordCount: number, wordsPerPage: number | undefined): number {
  if (wordCount <= 0) return 0;
  return Math.ceil(wordCount / (wordsPerPage && wordsPerPage > 0 ? wordsPerPage : DEFAULT_WORDS_PER_PAGE));
}

/** How full a goal's bar is, in per cent: value ÷ goal clamped to 0–100, empty without a goal. */
export function goalPercent(value: number, goal: number | null | undefined): number {
  if (!goal || !(goal > 0)) return 0;
  return Math.min(100, Math.max(0, (value / goal) * 100));
}

/** The text beside a goal's bar. */
export function goalText(value: number, goal: number | null | undefined): string {
  return goal && goal > 0 ? `${value.toLocaleString()} / ${goal.toLocaleString()} words` : `${value.toLocaleString()} words`;
}

export interface BreakdownNode {
  id: string;
  name: string;
  words: number;
  pages: number;
  children: BreakdownNode[];
}

/** Per board, per column, per placed card: a column counts a card placed twice in it twice. */
export function breakdownTree(project: Project, settings: WordCountSettings): BreakdownNode[] {
  const byId = new Map(project.cards.map((card) => [card.id, card]));
  const node = (id: string, name: string, words: number, children: BreakdownNode[] = []): BreakdownNode => ({
    id,
    name,
    words,
    pages: pagesFor(words, settings.wordsPerPage),
    children,
  });
  return project.boards.map((board) => {
    const columns = (board.columns ?? []).map((column) => {
      const cards = (column.placements ?? [])
        .map((p, at) => ({ card: byId.get(p.card), at }))
        .filter((entry): entry is { card: Card; at: number } => !!entry.card)
        .map(({ card, at }) => node(`${card.id}:${at}`, card.title || 'Untitled', cardWordCount(card, settings)));
      return node(column.id, column.name, sum(cards), cards);
    });
    return node(board.id, board.name, sum(columns), columns);
  });
}

const sum = (nodes: BreakdownNode[]) => nodes.reduce((total, n) => total + n.words, 0);

/**
 * The day whose writing counts as today's by the browser clock: while the last write is at most an
 * hour old (and not more than the clock tolerance ahead of now), the day holding the session that
 * ended then; otherwise the day dated today (UTC). Its date either way, and the day when the
 * history holds it. Today's words and the latest day's figure both ask it, so that a day dated
 * after it (received from a machine whose clock runs ahead) is never taken for today's.
 */
export function todaysDay(state: WordCountState, now = Date.now()): { date: string; day: WritingDay | null } {
  const days = state.days ?? [];
  const last = state.lastWriteAt ? Date.parse(state.lastWriteAt) : NaN;
  if (Number.isFinite(last) && now - last <= SESSION_GAP_MS && last - now <= SESSION_CLOCK_TOLERANCE_MS) {
    const holding = days.find((day) => (day.sessions ?? []).some((s) => s.endedAt === state.lastWriteAt));
    if (holding) return { date: holding.date, day: holding };
  }
  const today = new Date(now).toISOString().slice(0, 10);
  return { date: today, day: days.find((day) => day.date === today) ?? null };
}

/** Today's words: the net words of today's day, else 0. */
export function wordsToday(state: WordCountState, now = Date.now()): number {
  return todaysDay(state, now).day?.netWords ?? 0;
}

/** The net words of the latest day not dated after today's (of equal dates the later in the list), 0 without one. */
export function latestDayNet(state: WordCountState, now = Date.now()): number {
  const today = todaysDay(state, now).date;
  let latest: WritingDay | null = null;
  for (const day of state.days ?? []) {
    if (day.date <= today && (!latest || day.date >= latest.date)) latest = day;
  }
  return latest?.netWords ?? 0;
}

export interface TrackedDay {
  day: WritingDay;
  figure: number;
  sessions: WritingSession[];
}

/**
 * The days of the history in date order with the figure shown for each: the day's net words,
 * or with a board chosen the net words of its sessions on that board (days without any left out).
 */
export function trackedDays(state: WordCountState, boardId: string | null): TrackedDay[] {
  const days = [...(state.days ?? [])].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
  if (!boardId) return days.map((day) => ({ day, figure: day.netWords, sessions: day.sessions ?? [] }));
  return days
    .map((day) => {
      const sessions = (day.sessions ?? []).filter((s) => s.boardId === boardId);
      return { day, figure: sessions.reduce((total, s) => total + s.netWords, 0), sessions };
    })
    .filter((tracked) => tracked.sessions.length > 0);
}

export interface ChartBar {
  date: string;
  label: string;
  figure: number;
  heightPercent: number;
  negative: boolean;
  tooltip: string;
}

/** The bars of the most recent days, oldest first, scaled to the largest figure among them. */
export function chartBars(days: TrackedDay[]): ChartBar[] {
  const shown = days.slice(-CHART_DAYS);
  const largest = Math.max(1, ...shown.map((d) => Math.abs(d.figure)));
  return shown.map(({ day, figure }) => ({
    date: day.date,
    label: day.date.slice(5),
    figure,
    heightPercent: Math.min(100, Math.max(4, (Math.abs(figure) / largest) * 100)),
    negative: figure < 0,
    tooltip: `${day.date}: ${figure.toLocaleString()} net words`,
  }));
}

export const chartHeading = (count: number) => `Last ${count} writing ${count === 1 ? 'day' : 'days'}`;

/** The hours and minutes of a session, as stored (UTC). */
export const sessionSpan = (session: WritingSession) => `${session.startedAt.slice(11, 16)}–${session.endedAt.slice(11, 16)}`;

/** A list with the item added at its end, or removed when it is in it. */
export function toggled<T>(list: readonly T[], item: T): T[] {
  return list.includes(item) ? list.filter((x) => x !== item) : [...list, item];
}

/** The number a goal box sends: none when empty, else a whole number of 0 or more. */
export function goalFromText(text: string): number | null {
  if (text.trim() === '') return null;
  const value = Math.floor(Number(text));
  return Number.isFinite(value) ? Math.max(0, value) : null;
}

/** The words per page a box sends: at least 1 (an empty box or 0 sends 1). */
export function wordsPerPageFromText(text: string): number {
  const value = Math.floor(Number(text));
  return Number.isFinite(value) && value >= 1 ? value : 1;
}
