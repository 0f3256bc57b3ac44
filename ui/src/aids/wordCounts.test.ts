import { describe, expect, it } from 'vitest';
import type { Card, Project } from '../native/types';
import {
  breakdownTree,
  cardWordCount,
  chartBars,
  chartHeading,
  goalFromText,
  goalPercent,
  goalText,
  latestDayNet,
  pagesFor,
  projectWordFigures,
  sessionSpan,
  trackedDays,
  type WordCountSettings,
  type WordCountState,
  type WritingDay,
  wordsPerPageFromText,
  wordsToday,
} from './wordCounts';

const all: WordCountSettings = { countTitle: true, countBody: true, countFieldKeys: [], wordsPerPage: 250 };
const card = (id: string, title: string, body: string, extra: Partial<Card> = {}): Card => ({ id, title, body, fields: {}, ...extra });

describe('the words of a card', () => {
  it.each<[string, Card, WordCountSettings, number]>([
    ['title and body', card('a', 'Two words', 'three more words'), all, 5],
    ['body only', card('a', 'Two words', 'three more words'), { ...all, countTitle: false }, 3],
    ['an unloaded body falls back to the cached count', card('a', 'T', '', { bodyWordCount: 40 }), all, 41],
    ['a body of white space falls back too', card('a', '', ' \n\t', { bodyWordCount: 7 }), all, 7],
    ['marks stand as words', card('a', '', '# Heading - **bold**'), all, 4],
    ['a text field, a list field, a key listed twice', card('a', '', '', { fields: { mood: 'dark and cold', tags: ['x', 'y z'] } }), { ...all, countFieldKeys: ['mood', 'tags', 'mood'] }, 9],
    ['flags and numbers count nothing', card('a', '', '', { fields: { done: true, n: 5 } }), { ...all, countFieldKeys: ['done', 'n'] }, 0],
  ])('%s', (_, c, settings, expected) => {
    expect(cardWordCount(c, settings)).toBe(expected);
  });
});

describe('pages and goals', () => {
  it.each([
    [251, 250, 2],
    [250, 250, 1],
    [0, 250, 0],
    [10, 0, 1],
    [600, undefined, 3],
  ])('%i words at %s a page are %i pages', (words, perPage, pages) => {
    expect(pagesFor(words, perPage)).toBe(pages);
  });

  it.each<[number, number | null, number, string]>([
    [500, 2000, 25, '500 / 2,000 words'],
    [3000, 2000, 100, '3,000 / 2,000 words'],
    [-40, 2000, 0, '-40 / 2,000 words'],
    [1234, null, 0, '1,234 words'],
    [10, 0, 0, '10 words'],
  ])('%i against %s fills %i %% and reads %s', (value, goal, percent, text) => {
    expect(goalPercent(value, goal)).toBe(percent);
    expect(goalText(value, goal)).toBe(text);
  });

  it.each<[string, number | null, number]>([
    ['', null, 1],
    ['0', 0, 1],
    ['1667', 1667, 1667],
    ['-5', 0, 1],
  ])('the box text %j sends the goal %s and the page size %i', (text, goal, perPage) => {
    expect(goalFromText(text)).toBe(goal);
    expect(wordsPerPageFromText(text)).toBe(perPage);
  });
});

describe('project figures and the breakdown', () => {
  const project = {
    name: 'P',
    cards: [card('a', '', 'one two three'), card('b', '', 'four five'), card('c', '', 'six'), card('o', '', 'orphan words here')],
    boards: [
      { id: 's1', name: 'Draft', role: 'story', columns: [{ id: 'c1', name: 'Act I', placements: [{ card: 'a' }, { card: 'b' }, { card: 'a' }] }] },
      { id: 's2', name: 'Revision', role: 'story', columns: [{ id: 'c2', name: 'All', placements: [{ card: 'a' }] }] },
      { id: 'n', name: 'Notes', role: 'notes', columns: [{ id: 'c3', name: 'Ideas', placements: [{ card: 'c' }] }] },
      { id: 't', name: 'Timeline', kind: 'timeline', timeline: { items: [{ kind: 'card', cardId: 'o' }] } },
    ],
  } as unknown as Project;

  it('counts each card once across boards and leaves out cards on no column', () => {
    expect(projectWordFigures(project, { ...all, countTitle: false, manuscriptBoardIds: ['n', 's2'] })).toEqual({
      projectWords: 6,
      storyWords: 5,
      estimatedPages: 1,
      manuscriptWords: 4,
    });
  });

  it('sums a column card by card, a card placed twice counting twice', () => {
    const [draft] = breakdownTree(project, { ...all, countTitle: false, wordsPerPage: 4 });
    expect(draft).toMatchObject({ name: 'Draft', words: 8, pages: 2 });
    expect(draft.children[0].children.map((n) => [n.name, n.words])).toEqual([
      ['Untitled', 3],
      ['Untitled', 2],
      ['Untitled', 3],
    ]);
  });
});

const day = (date: string, netWords: number, sessions: WritingDay['sessions'] = [], extra: Partial<WritingDay> = {}): WritingDay => ({
  date,
  startWords: 100,
  endWords: 100 + netWords,
  netWords,
  sessions,
  ...extra,
});
const session = (startedAt: string, endedAt: string, netWords: number, boardId?: string) => ({ startedAt, endedAt, netWords, boardId });

describe("today's words on the home page", () => {
  const state: WordCountState = {
    settings: {},
    lastWriteAt: '2026-03-01T00:10:00.000Z',
    days: [day('2026-02-28', 70, [session('2026-02-28T23:40:00.000Z', '2026-03-01T00:10:00.000Z', 70)]), day('2026-03-01', 5)],
  };
  it.each([
    ['within the hour: the day of the session that ended last', '2026-03-01T01:10:00.000Z', 70],
    ['after the hour: the calendar day', '2026-03-01T01:10:00.001Z', 5],
    ['a day without writing', '2026-03-02T09:00:00.000Z', 0],
    ['the last write five minutes ahead: its session still runs', '2026-03-01T00:05:00.000Z', 70],
    ['the last write further ahead: the calendar day', '2026-03-01T00:04:59.999Z', 5],
  ])('%s', (_, now, expected) => {
    expect(wordsToday(state, Date.parse(now))).toBe(expected);
  });
});

describe("today's day among days received from elsewhere", () => {
  const now = Date.parse('2026-06-10T12:00:00.000Z');
  const past = day('2026-06-09', 300);
  const today = day('2026-06-10', 50);
  const tomorrow = day('2026-06-11', 450);
  const far = day('2031-01-01', 4100, [session('2031-01-01T08:00:00.000Z', '2031-01-01T09:00:00.000Z', 4100)]);
  it.each<[string, WordCountState, number, number]>([
    ['a past day only', { settings: {}, days: [past] }, 0, 300],
    ['a past day and today', { settings: {}, days: [past, today] }, 50, 50],
    ['tomorrow after today', { settings: {}, days: [past, today, tomorrow] }, 50, 50],
    ['tomorrow listed first', { settings: {}, days: [tomorrow, past] }, 0, 300],
    ['a day far ahead, its last write with it', { settings: {}, days: [past, far], lastWriteAt: '2031-01-01T09:00:00.000Z' }, 0, 300],
    ['days ahead only', { settings: {}, days: [tomorrow, far] }, 0, 0],
  ])('%s', (_, state, words, latest) => {
    expect(wordsToday(state, now)).toBe(words);
    expect(latestDayNet(state, now)).toBe(latest);
  });
});

describe('the writing history', () => {
  const days = [
    day('2026-01-02', -30, [session('2026-01-02T08:00:00.000Z', '2026-01-02T08:20:00.000Z', -30, 'b1')]),
    day('2026-01-01', 120, [session('2026-01-01T09:05:00.000Z', '2026-01-01T10:15:00.000Z', 100, 'b1'), session('2026-01-01T21:00:00.000Z', '2026-01-01T21:30:00.000Z', 20, 'b2')]),
    day('2026-01-03', 40, [session('2026-01-03T07:00:00.000Z', '2026-01-03T07:10:00.000Z', 40, 'b2')], { importFlag: true }),
  ];
  const state: WordCountState = { settings: {}, days };

  it.each<[string | null, [string, number][]]>([
    [null, [['2026-01-01', 120], ['2026-01-02', -30], ['2026-01-03', 40]]],
    ['b1', [['2026-01-01', 100], ['2026-01-02', -30]]],
    ['b2', [['2026-01-01', 20], ['2026-01-03', 40]]],
    ['b3', []],
  ])('with the board %s the days and figures are %j', (board, expected) => {
    expect(trackedDays(state, board).map((t) => [t.day.date, t.figure])).toEqual(expected);
  });

  it('keeps only the chosen board’s sessions of a day', () => {
    expect(trackedDays(state, 'b2')[0].sessions.map(sessionSpan)).toEqual(['21:00–21:30']);
  });

  it('charts the 14 most recent of 20 days, oldest first, scaled to the largest', () => {
    const many = Array.from({ length: 20 }, (_, i) => day(`2026-02-${String(i + 1).padStart(2, '0')}`, i === 19 ? 200 : i === 18 ? -100 : 1));
    const bars = chartBars(trackedDays({ settings: {}, days: many }, null));
    expect(bars.map((b) => b.label)).toEqual(Array.from({ length: 14 }, (_, i) => `02-${String(i + 7).padStart(2, '0')}`));
    expect(bars[bars.length - 1]).toMatchObject({ heightPercent: 100, negative: false, tooltip: '2026-02-20: 200 net words' });
    expect(bars[bars.length - 2]).toMatchObject({ heightPercent: 50, negative: true });
    expect(bars[0].heightPercent).toBe(4);
  });

  it('draws a day without net words at the least height', () => {
    expect(chartBars([{ day: day('2026-01-01', 0), figure: 0, sessions: [] }])[0]).toMatchObject({ heightPercent: 4, negative: false });
  });

  it.each([
    [1, 'Last 1 writing day'],
    [14, 'Last 14 writing days'],
  ])('heads %i bars with %s', (count, heading) => {
    expect(chartHeading(count)).toBe(heading);
  });
});
