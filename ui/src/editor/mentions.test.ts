import { describe, expect, it } from 'vitest';
import { emptyBoardSettings } from '../native/records';
import type { Board, Card, Project } from '../native/types';
import {
  appearsInGroups,
  computeMentions,
  mentionColor,
  mentionsOutsideLinks,
  type MentionPosting,
  placePostings,
  trackingBoard,
} from './mentions';

const column = (id: string, cards: string[]) => ({ id, name: id, placements: cards.map((card) => ({ card })) });
const boards: Board[] = [
  { id: 'story', name: 'Story', role: 'story', columns: [column('s1', ['scene', 'will'])], settings: emptyBoardSettings() },
  { id: 'tasks', name: 'Tasks', role: 'tasks', columns: [column('t1', ['mill'])], settings: { ...emptyBoardSettings(), mentionHighlightColor: '#ff8800' } },
  { id: 'people', name: 'People', role: 'notes', columns: [column('p1', ['mina', 'ann', 'will'])], settings: emptyBoardSettings() },
  { id: 'places', name: 'Places', kind: 'timeline', role: 'notes', columns: [], settings: emptyBoardSettings(), timeline: { items: [{ kind: 'card', cardId: 'mill' }] } },
];
const cards: Card[] = [
  { id: 'scene', title: 'Scene one' },
  { id: 'mina', title: 'Mina Harker', fields: { aliases: ['Mina', ' mina ', 'Miss H', ''] } },
  { id: 'ann', title: 'Ann' },
  { id: 'will', title: 'Will' },
  { id: 'mill', title: 'The Mill' },
];
const project: Project = { name: 'Novel', boards, cards };

const found = (body: string) => computeMentions(project, 'scene', body).map((m) => `${m.trackableCard}:${m.term}@${m.start}`);

describe('mentions computed on the client', () => {
  it.each([
    ['Mina Harker met Mina.', ['mina:Mina Harker@0', 'mina:Mina@16']],
    ['mina harker', ['mina:mina harker@0']],
    ['Anne and Ann_x and Ann.', ['ann:Ann@19']],
    ['Will will come; they will.', ['will:Will@0']],
    ['We WILL see.', ['will:WILL@3']],
    ['By the mill and The Mill.', ['mill:the mill@3', 'mill:The Mill@16']],
    ['Ask Miss H about it.', ['mina:Miss H@4']],
    ['Émile and Ann.', ['ann:Ann@10']],
    ['😀Ann😀', ['ann:Ann@2']],
    ['Nobody here.', []],
  ])('%j gives %j', (body, expected) => {
    expect(found(body)).toEqual(expected);
  });

  it('keeps forty units of the body on each side as the excerpt', () => {
    const body = `${'a'.repeat(50)} Ann ${'b'.repeat(50)}`;
    const [mention] = computeMentions(project, 'scene', body);
    expect(mention.excerpt).toBe(body.slice(11, 94));
    expect(computeMentions(project, 'scene', 'Ann.')[0].excerpt).toBe('Ann.');
  });

  it('tracks a card by the first notes board holding it, else a tasks board, timelines included', () => {
    expect(trackingBoard(project, 'will')?.id).toBe('people');
    expect(trackingBoard(project, 'mill')?.id).toBe('places');
    expect(trackingBoard(project, 'scene')).toBeUndefined();
  });

  it.each([
    ['mina', 'var(--color-chart-3)'],
    ['mill', 'var(--color-chart-4)'],
    ['scene', 'var(--color-chart-1)'],
  ])('colours a mention of %s with %s', (card, colour) => {
    expect(mentionColor(project, card)).toBe(colour);
  });

  it('uses the tracking board mention colour when it sets one', () => {
    const tasksOnly: Project = { ...project, boards: [boards[1]] };
    expect(mentionColor(tasksOnly, 'mill')).toBe('#ff8800');
  });
});

const posting = (term: string, start: number): MentionPosting => ({
  sourceCard: 'scene',
  trackableCard: 'ann',
  term,
  start,
  end: start + term.length,
  excerpt: '',
});

describe('placing postings in the editor text', () => {
  it('keeps a range that still holds the term, else takes the nearest unused occurrence', () => {
    // The Markdown "**Ann** and Ann" reads "Ann and Ann" in the editor.
    const placed = placePostings('Ann and Ann', [posting('Ann', 2), posting('Ann', 14)]);
    expect(placed.map((m) => [m.start, m.end])).toEqual([
      [0, 3],
      [8, 11],
    ]);
  });

  it('keeps the posting range when the term is nowhere', () => {
    expect(placePostings('nothing', [posting('Ann', 4)]).map((m) => m.start)).toEqual([4]);
  });

  it('matches the term at its place in any case and uses each start once', () => {
    const placed = placePostings('ann, Ann', [posting('Ann', 0), posting('Ann', 0)]);
    expect(placed.map((m) => m.start)).toEqual([0, 5]);
  });
});

describe('the References panel and the Appears in list', () => {
  it('leaves out mentions that begin inside a card link', () => {
    const body = 'Ann met [[Ann]] and [[x|Ann]].';
    const kept = mentionsOutsideLinks([posting('Ann', 0), posting('Ann', 10), posting('Ann', 24)], body);
    expect(kept.map((m) => m.start)).toEqual([0]);
  });

  it('groups postings by source card in order of first occurrence, without the card itself or cards gone', () => {
    const from = (sourceCard: string, excerpt: string): MentionPosting => ({ ...posting('Ann', 0), sourceCard, excerpt });
    const groups = appearsInGroups(project, 'ann', [
      from('mina', 'first of mina'),
      from('scene', 'scene'),
      from('ann', 'itself'),
      from('mina', 'second'),
      from('gone', 'gone'),
      from('mina', 'third'),
    ]);
    expect(groups.map((g) => [g.card.id, g.count, g.excerpt])).toEqual([
      ['mina', 3, 'first of mina'],
      ['scene', 1, 'scene'],
    ]);
  });
});
