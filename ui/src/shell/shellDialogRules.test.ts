import { describe, expect, it } from 'vitest';
import { type BoardRecord, type BoardSettings, emptyBoardSettings } from '../native/records';
import {
  addedCardId,
  canAddExpansion,
  expansionsWith,
  expansionsWithout,
  newCardBelowPosition,
  newCardColumn,
  projectSettingsForm,
  projectSettingsValues,
  saveBoardSettings,
} from './shellDialogRules';
import type { Project, WorkspaceState } from '../native/types';

const settings: BoardSettings = { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [] } };
const board = (kind: string, columns: [string, string[]][]): BoardRecord =>
  ({ id: 'b', name: 'B', kind, settings, columns: columns.map(([id, cards]) => ({ id, name: id, placements: cards.map((card) => ({ card })) })) }) as BoardRecord;
const story = board('kanban', [
  ['todo', ['c1', 'c2']],
  ['done', ['c3']],
]);

describe('the New Card prompt', () => {
  it.each([
    ['a highlighted new-card cell of a column on the board', 'new:done', 'done'],
    ['a new-card cell of a column the board no longer has', 'new:gone', 'todo'],
    ['a highlighted card', 'c3', 'todo'],
    ['no highlight', null, 'todo'],
  ])('puts the card, with %s, into the named or the first column', (_, highlight, column) => {
    expect(newCardColumn(story, highlight)).toBe(column);
  });

  it('has no column on a board without columns', () => {
    expect(newCardColumn(board('kanban', []), 'new:x')).toBeNull();
  });

  it('takes the card the project did not hold before as the new one', () => {
    const before = { cards: [{ id: 'a', title: 'A' }] } as Project;
    const after = { kind: 'project-open', root: '/p', history: { canUndo: true, canRedo: false }, project: { cards: [{ id: 'a' }, { id: 'n' }] } } as WorkspaceState;
    expect(addedCardId(before, after)).toBe('n');
    expect(addedCardId(before, null)).toBeNull();
  });
});

describe('New Card below the current card', () => {
  it.each([
    ['a card tab', { activeTab: 'c1', highlight: null }, { column: 'todo', index: 0, card: 'c1' }],
    ['the board tab with a highlighted card', { activeTab: 'board', highlight: 'c3' }, { column: 'done', index: 0, card: 'c3' }],
    ['the continuous document at its anchor', { activeTab: 'continuous', continuousAnchorCardId: 'c2', highlight: 'c3' }, { column: 'todo', index: 1, card: 'c2' }],
    ['the board tab with a new-card cell highlighted', { activeTab: 'board', highlight: 'new:done' }, null],
    ['the board tab without a highlight', { activeTab: 'board', highlight: null }, null],
    ['the continuous document without an anchor', { activeTab: 'continuous', highlight: 'c1' }, null],
    ['a card tab of a card not on the board', { activeTab: 'elsewhere', highlight: null }, null],
  ])('from %s', (_, sources, position) => {
    expect(newCardBelowPosition(story, sources)).toEqual(position);
  });

  it('never on a timeline', () => {
    expect(newCardBelowPosition(board('timeline', [['todo', ['c1']]]), { activeTab: 'c1', highlight: null })).toBeNull();
  });
});

describe('saving board settings', () => {
  const recording = () => {
    const calls: string[] = [];
    const answer = (name: string) => async () => {
      calls.push(name);
      return { kind: 'project-open', root: name } as unknown as WorkspaceState;
    };
    const backend = { updateBoardSettings: answer('settings'), updateBoardRole: answer('role') };
    return { calls, backend: backend as unknown as Parameters<typeof saveBoardSettings>[0] };
  };

  it.each([
    ['an unchanged role', 'notes', 'notes', ['settings'], 'settings'],
    ['no role chosen', 'notes', '', ['settings'], 'settings'],
    ['a changed role', 'notes', 'tasks', ['settings', 'role'], 'role'],
    ['a first role', undefined, 'story', ['settings', 'role'], 'role'],
  ])('with %s sends %j and answers the last state', async (_, current, role, calls, last) => {
    const { backend, calls: made } = recording();
    const state = await saveBoardSettings(backend, { id: 'b', role: current }, settings, role as string);
    expect(made).toEqual(calls);
    expect((state as { root: string }).root).toBe(last);
  });
});

describe('Project Settings', () => {
  const project = (change: Partial<Project>): Project => ({
    name: 'Novel',
    cards: [],
    boards: [
      { id: 'b1', name: 'Story', kind: 'kanban', columns: [], settings: emptyBoardSettings() },
      { id: 'b2', name: 'Notes', kind: 'kanban', columns: [], settings: emptyBoardSettings() },
    ],
    ...change,
  });

  it.each([
    ['the stored values', { defaultBoardId: 'b2', pageWidth: 'full', lineBreaks: 'markdown', commentShortcuts: false, colorThemeId: 'dusk' },
      { defaultBoardId: 'b2', pageWidth: 'full', lineBreaks: 'markdown', commentShortcuts: 'off', colorThemeId: 'dusk' }],
    ['the first board without a default, odd values read as their defaults', { pageWidth: 'huge', lineBreaks: 'Markdown', colorThemeId: ' ' },
      { defaultBoardId: 'b1', pageWidth: 'wide', lineBreaks: 'hard', commentShortcuts: 'inherit', colorThemeId: null }],
    ['a default board that is gone', { defaultBoardId: 'gone', commentShortcuts: true }, { defaultBoardId: 'b1', commentShortcuts: 'on' }],
  ])('open with %s', (_, change, expected) => {
    expect(projectSettingsForm(project(change as Partial<Project>))).toMatchObject(expected);
  });

  it.each([
    ['inherit', null],
    ['on', true],
    ['off', false],
  ] as const)('save the comment choice %s as %s with every other value', (choice, sent) => {
    const p = project({});
    const form = { ...projectSettingsForm(p), name: '  The Long Road  ', commentShortcuts: choice, paragraphIndent: true, colorThemeId: 'dusk' };
    expect(projectSettingsValues(form, p)).toEqual({
      name: 'The Long Road',
      defaultBoardId: 'b1',
      alwaysOpenCardsAsTabs: false,
      industryScreenplayTypography: false,
      lineBreaks: 'hard',
      paragraphIndent: true,
      pageWidth: 'wide',
      colorThemeId: 'dusk',
      commentShortcuts: sent,
    });
  });

  it('saves no default board for a project without boards', () => {
    const p = project({ boards: [] });
    expect(projectSettingsValues(projectSettingsForm(p), p).defaultBoardId).toBeNull();
  });
});

describe('text expansions', () => {
  const list = [
    { trigger: 'cap', replacement: 'the captain' },
    { trigger: 'Capt', replacement: 'Captain' },
  ];

  it('adds a trimmed trigger at the end, replacing an entry of the same trigger', () => {
    expect(expansionsWith(list, '  cap ', 'the commander')).toEqual([
      { trigger: 'Capt', replacement: 'Captain' },
      { trigger: 'cap', replacement: 'the commander' },
    ]);
    expect(expansionsWith(list, 'CAP', 'x')).toHaveLength(3);
  });

  it('removes every entry of a trigger and nothing else', () => {
    expect(expansionsWithout([...list, { trigger: 'cap', replacement: 'again' }], 'cap')).toEqual([{ trigger: 'Capt', replacement: 'Captain' }]);
  });

  it.each([
    ['cap', 'the captain', true],
    ['   ', 'x', false],
    ['cap', '', false],
    ['cap', '  ', true],
  ])('offers Add for %j → %j: %s', (trigger, replacement, offered) => {
    expect(canAddExpansion(trigger, replacement)).toBe(offered);
  });
});
