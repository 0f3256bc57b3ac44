import { describe, expect, it } from 'vitest';
import {
  type ImportPlan,
  importFileTarget,
  importHint,
  planSummary,
  proposedProjectName,
  readyText,
  skippedHeading,
  sourceBaseName,
  sourceKinds,
  startingCopyProgress,
  warningsHeading,
} from './importRules';

const cards = (n: number) => Array.from({ length: n }, (_, i) => ({ title: `Card ${i + 1}` }));

const plan = (title: string, boards: [string, number[]][]): ImportPlan => ({
  source: 'docx',
  title,
  boards: boards.map(([name, columns]) => ({ name, columns: columns.map((n, i) => ({ name: `Column ${i + 1}`, cards: cards(n) })) })),
  warnings: [],
  skipped: [],
});

describe('the source kinds', () => {
  it('lists the nine kinds in order with the texts of each mode', () => {
    const order = ['docx', 'epub', 'html', 'scrivener', 'obsidian', 'ulysses', 'ywriter', 'finalDraft', 'fountain'];
    expect(sourceKinds('new-project').map((k) => k.kind)).toEqual(order);
    expect(sourceKinds('file').map((k) => k.kind)).toEqual(order);
  });

  it.each([
    ['ulysses', 'new-project', 'Ulysses External Folder / Markdown', 'Import a Ulysses External Folder or Markdown export.'],
    ['ulysses', 'file', 'Markdown (.md)', 'Import one Markdown file as a card. Other files in the same folder are left alone.'],
    ['scrivener', 'new-project', 'Scrivener', 'Import a Scrivener project folder and preserve its binder structure.'],
    ['scrivener', 'file', 'Scrivener', 'Import one Scrivener project package into this project.'],
    ['obsidian', 'file', 'Obsidian / Longform', 'Import one Obsidian vault into this project.'],
    ['ywriter', 'file', 'yWriter', 'Import one yWriter project file into this project.'],
    ['docx', 'file', 'Microsoft Word / Google Docs (.docx)', 'Import a Word document or a Google Doc downloaded as DOCX.'],
    ['fountain', 'file', 'Fountain (.fountain)', 'Import a Fountain screenplay and preserve scene formatting.'],
  ] as const)('%s in mode %s is "%s"', (kind, mode, label, description) => {
    expect(sourceKinds(mode).find((k) => k.kind === kind)).toEqual({ kind, label, description });
  });
});

describe('the review texts', () => {
  const layouts: [[string, number[]][], string][] = [
    [[], '0 boards · 0 columns · 0 cards'],
    [[['Story', [1]]], '1 board · 1 column · 1 card'],
    [[['Story', [2, 0]], ['Notes', [3]]], '2 boards · 3 columns · 5 cards'],
  ];
  it.each(layouts)('summarises %j as "%s"', (boards, summary) => {
    expect(planSummary(plan('Book', boards))).toBe(summary);
  });

  it.each([
    [0, '0 warnings', 'Skipped 0 items'],
    [1, '1 warning', 'Skipped 1 item'],
    [9, '9 warnings', 'Skipped 9 items'],
  ])('counts %i warnings and skipped items', (n, warnings, skipped) => {
    expect(warningsHeading(n)).toBe(warnings);
    expect(skippedHeading(n)).toBe(skipped);
  });

  it.each([
    [1, '1 card ready to import'],
    [4, '4 cards ready to import'],
  ])('a plan of %i cards is "%s"', (n, text) => {
    expect(readyText(plan('Book', [['Story', [n]]]))).toBe(text);
  });
});

describe('the proposed project name', () => {
  it.each([
    ['the plan title, trimmed', plan('  Harbour Lights ', []), '/books/draft.docx', 'Harbour Lights'],
    ['the file name when the title is "Imported"', plan('Imported', []), '/books/draft.v2.docx', 'draft.v2'],
    ['the file name when the title is blank', plan('   ', []), 'C:\\Books\\Tide.epub', 'Tide'],
    ['the file name after a failed preview', null, '/books/Tide.fdx', 'Tide'],
    ['a folder name', null, '/vaults/Old Notes/', 'Old Notes'],
    ['a name that starts with a dot', null, '/vaults/.hidden', '.hidden'],
  ])('is %s', (_, given, path, name) => {
    expect(proposedProjectName(given, path)).toBe(name);
  });

  it.each([
    ['/a/b/c.tar.gz', 'c.tar'],
    ['plain', 'plain'],
    ['a\\b\\Word.DOCX', 'Word'],
    ['', ''],
  ])('the base name of %j is %j', (path, base) => {
    expect(sourceBaseName(path)).toBe(base);
  });
});

describe('the footer hint', () => {
  const ready = plan('Book', [['Story', [2]]]);
  it.each([
    ['new-project', null, '/p', 'Book', 'Select a source to continue'],
    ['file', null, '', '', 'Select a source to continue'],
    ['new-project', ready, '', 'Book', 'Choose where to save the project'],
    ['new-project', ready, '', '  ', 'Choose where to save the project'],
    ['new-project', ready, '/p', '  ', 'Enter a project name'],
    ['new-project', ready, '/p', 'Book', null],
    ['file', ready, '', '', null],
  ] as const)('mode %s, plan %j, destination %j, name %j: %j', (mode, given, destination, name, hint) => {
    expect(importHint(mode, given, destination, name)).toBe(hint);
  });
});

describe('where an imported file goes', () => {
  it.each([
    ['no board shown', null, { board: '', column: '' }],
    ['a board with columns', { id: 'b1', name: 'Story', columns: [{ id: 'c1', name: 'One' }, { id: 'c2', name: 'Two' }] }, { board: 'b1', column: 'c1' }],
    ['a timeline without columns', { id: 't1', name: 'Time', kind: 'timeline' }, { board: 't1', column: '' }],
  ])('%s', (_, board, target) => {
    expect(importFileTarget(board)).toEqual(target);
  });
});

describe('the copy progress a new project starts from', () => {
  it.each([
    ['no cards', plan('Book', []), { done: 0, total: 1, label: 'Book' }],
    ['three cards over two boards', plan('Book', [['A', [1]], ['B', [0, 2]]]), { done: 0, total: 3, label: 'Book' }],
    ['an empty title', plan('', [['A', [2]]]), { done: 0, total: 2, label: 'Preparing' }],
  ])('%s', (_, given, progress) => {
    expect(startingCopyProgress(given)).toEqual(progress);
  });
});
