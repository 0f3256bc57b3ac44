import { describe, expect, it, vi } from 'vitest';
import { cardDropAllowed, insertIndex, parseCardPayload, sourceBoardOfTypes } from './dragDrop';
import { criterionHolds, filterCardIds } from './filters';
import { CARD_MOVE_ARROWS, cardMoveKeyOf, cellInPlaceOf, keyGridOf, keyMoveTarget, moveInGrid, tabStopOf } from './keyGrid';
import { defaultShortcutBindings, matchShortcut } from '../kit/shortcuts';
import { columnHeading, contextCardIds, neighbours, readingOrder, whereCardOpens } from './readingOrder';
import { defaultPublishRole, pickerGroups, sectionPathOf } from './sections';
import { createBoardFromTemplate, fieldKeyOf, suggestedBoardName } from './templates';
import { displayTitle, faceFieldLine, faceStyle, preview } from './tileText';
import type { BoardRecord, CardRecord, FieldSchema, FilterCriterion, ProjectRecord, SectionNode } from '../native/records';
import { filterTileLines } from './FilterView';
import { alignedMiddles, drawnTiles, rangeOf, scrollToShow, tileRange } from './tileWindow';
import { clampZoom, fitZoom, stepZoom, wheelZoomStep } from './zoom';

const settings = { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [] } };
const cols = (...spec: [string, string[]][]) => spec.map(([id, cards]) => ({ id, name: id.toUpperCase(), placements: cards.map((card) => ({ card })) }));
const strip = (id: string, name: string, columnIds: string[]): SectionNode => ({ id, name, children: { type: 'columns', columnIds } });
const group = (id: string, name: string, items: SectionNode[]): SectionNode => ({ id, name, children: { type: 'sections', items } });
const kanban = (id: string, columns: ReturnType<typeof cols>, sections?: SectionNode): BoardRecord => ({ id, name: id, kind: 'kanban', columns, settings, sections });

describe('reading order', () => {
  it.each([
    ['no tree: board column order', kanban('b', cols(['a', ['1']], ['b', ['2', '3']])), ['a', 'b']],
    ['tree order first, then columns the tree leaves out', kanban('b', cols(['a', []], ['b', []], ['c', []]), group('r', '', [strip('s1', 'Act', ['c']), strip('s2', '', ['a'])])), ['c', 'a', 'b']],
    ['ids of no column are skipped', kanban('b', cols(['a', []]), strip('r', '', ['gone', 'a'])), ['a']],
  ])('%s', (_, board, ids) => {
    expect(readingOrder(board).map((c) => c.id)).toEqual(ids);
  });

  it('heads the first card of each column, with the section path label', () => {
    const board = kanban('b', cols(['a', ['1', '2']], ['b', ['3']]), group('r', '', [strip('s1', ' Act 1 ', ['a', 'b'])]));
    expect(columnHeading(board, '2', '1')).toBeNull();
    expect(columnHeading(board, '3', '2')).toEqual({ columnName: 'B', section: { id: 's1', name: ' Act 1 ' }, otherSections: [], label: 'Act 1 · B' });
    expect(columnHeading(kanban('b', cols(['a', ['1']]), strip('r', '  ', ['a'])), '1', null)?.label).toBe('A');
  });

  it('finds neighbours in a context and where a card opens', () => {
    const project = { name: 'P', boards: [kanban('b', cols(['a', ['1', '2']]))], cards: [{ id: '1', title: 'x' }, { id: '2', title: 'y' }, { id: '9', title: 'z' }], filters: [] } as ProjectRecord;
    expect(neighbours(contextCardIds(project, { kind: 'filter', id: 'allCards' }), '1')).toEqual({ previous: null, next: '2' });
    expect(neighbours(['1'], '5')).toBeNull();
    const request = { currentBoardId: null, fromBoardId: null, fromFilterId: null, preferredOrder: [], boardWindows: new Set<string>(), filterWindows: new Set<string>() };
    expect(whereCardOpens(project.boards, { ...request, cardId: '9' })).toEqual({ kind: 'filter', id: 'allCards', windowOpen: false });
    expect(whereCardOpens(project.boards, { ...request, cardId: '2', boardWindows: new Set(['b']) })).toEqual({ kind: 'board', id: 'b', windowOpen: true });
  });
});

describe('tile text', () => {
  it.each([
    ['title kept, trimmed', ' Storm ', 'The rain', { text: 'Storm', fromBody: false, placeholder: false }],
    ['blank title takes the first non-blank body line', '   ', '\n  ## Second line \nmore', { text: '## Second line', fromBody: true, placeholder: false }],
    ['nothing at all is the placeholder', '', '', { text: 'Empty', fromBody: false, placeholder: true }],
  ])('display title: %s', (_, title, body, expected) => {
    expect(displayTitle(title, body)).toEqual(expected);
  });

  it.each([
    ['two cleaned lines', 'T', '# Head\n**bold** [link](x) `code` ![i](p.png)\n\n> quoted\nfourth', 'Head\nbold link\nquoted'.split('\n').slice(0, 2).join('\n')],
    ['only a fenced block gives nothing', 'T', '```\ncode\n```', ''],
    ['title from the body is not repeated', '', 'First\nSecond\nThird\nFourth', 'Second\nThird'],
    ['placeholder has no preview', '', '   ', ''],
  ])('preview: %s', (_, title, body, expected) => {
    expect(preview(title, body)).toBe(expected);
  });

  const fields: FieldSchema[] = [
    { key: 'done', label: 'Done', kind: { type: 'flag' } },
    { key: 'words', label: 'Words', kind: { type: 'number' } },
  ];
  it.each([
    ['flag true is a badge of its label', 'done', true, { key: 'done', text: 'Done', badge: true }],
    ['flag "true" text counts as true', 'done', 'true', { key: 'done', text: 'Done', badge: true }],
    ['flag false gives nothing', 'done', false, null],
    ['number shows label and value', 'words', 1200, { key: 'words', text: 'Words: 1200', badge: false }],
    ['unknown key shows the key, a list joined without spaces', 'tags', ['a', 'b'], { key: 'tags', text: 'tags: a,b', badge: false }],
    ['blank text makes no line', 'pov', '  ', null],
    ['an empty list makes no line', 'tags', [], null],
  ])('face line: %s', (_, key, value, expected) => {
    expect(faceFieldLine(key, value, fields)).toEqual(expected);
  });

  it('a gradient wins over a colour, and a styled face has white text', () => {
    expect(faceStyle({ faceColorId: 'rose', faceGradientId: 'sea' }).background).toMatch(/^linear-gradient\(145deg, #22d3ee/);
    expect(faceStyle({ faceColorId: 'rose' })).toEqual({ background: '#9f1239', borderColor: '#be123c', color: '#ffffff' });
    expect(faceStyle({ faceColorId: 'nope' })).toEqual({ background: 'var(--card-face-default)', color: '#ffffff' });
    expect(faceStyle({})).toEqual({ background: 'var(--card-face-default)' });
  });
});

const CARD = 'application/x-norvi-card';

describe('drag and drop', () => {
  // Three cards with middles at 10, 30 and 50.
  const middles = [10, 30, 50];
  it.each([
    ['lower half of its own last card: no change', 55, ['a', 'b', 'c'], 'c', 2],
    ['first card onto the upper half of the third goes second', 45, ['a', 'b', 'c'], 'a', 1],
    ['card from elsewhere at the top', 0, ['a', 'b', 'c'], 'x', 0],
    ['card from elsewhere below everything', 99, ['a', 'b', 'c'], 'x', 3],
  ])('insert index: %s', (_, pointer, ids, dragged, expected) => {
    expect(insertIndex(middles, pointer, ids, dragged)).toBe(expected);
  });

  it.each([
    ['{"card":"c","fromBoard":"b"}', { card: 'c', fromBoard: 'b' }],
    ['{"card":"c"}', null],
    ['{"card":1,"fromBoard":"b"}', null],
    ['plain words', null],
    ['null', null],
  ])('payload %s', (text, expected) => {
    expect(parseCardPayload(text)).toEqual(expected);
  });

  it('reads the source board from the drag types', () => {
    expect(sourceBoardOfTypes(['text/plain', 'Application/X-Norvi-From-b7'])).toBe('b7');
    expect(sourceBoardOfTypes(['application/x-norvi-from-'])).toBeNull();
  });

  it.each([
    ['a card tab of another board', [CARD, 'application/x-norvi-from-other', 'text/plain'], true],
    ['a card tab of this board, whatever the case', [CARD, 'application/x-norvi-from-board-a'], false],
    ['a tile or row: no source-board type', [CARD, 'text/plain'], false],
    ['a source board without card data', ['application/x-norvi-from-other', 'text/plain'], false],
    ['plain text from elsewhere', ['text/plain'], false],
  ])('board as a whole takes %s: %s', (_, types, expected) => {
    expect(cardDropAllowed(types, 'Board-A')).toBe(expected);
  });
});

describe('zoom', () => {
  it.each([
    [3, 2.5],
    [0.1, 0.5],
    [Number.NaN, 1],
    ['2', 1],
    [1.25, 1.25],
  ])('clamps %s to %s', (value, expected) => expect(clampZoom(value)).toBe(expected));

  it.each([
    [2.5, 1, 2.5],
    [0.5, -1, 0.5],
    [3, -1, 2.5],
    [1, 1, 1.25],
  ] as const)('steps %s by %s to %s', (value, direction, expected) => expect(stepZoom(value, direction)).toBe(expected));

  it.each([
    [8, 0.5],
    [5, 0.8],
    [3, 1],
    [4, 1],
    [100, 0.5],
  ])('Fit with %s cards is %s', (n, expected) => expect(fitZoom(n)).toBe(expected));

  it('counts a wheel turn only with Ctrl or Meta and vertical movement', () => {
    expect(wheelZoomStep({ ctrlKey: true, metaKey: false, deltaY: -100 })).toBe(1);
    expect(wheelZoomStep({ ctrlKey: false, metaKey: true, deltaY: 3 })).toBe(-1);
    expect(wheelZoomStep({ ctrlKey: true, metaKey: false, deltaY: 0 })).toBeNull();
    expect(wheelZoomStep({ ctrlKey: false, metaKey: false, deltaY: -100 })).toBeNull();
  });
});

describe('key grid', () => {
  const grid = keyGridOf([
    { id: 'a', name: 'A', cardIds: ['1', '2', '3'] },
    { id: 'b', name: 'B', cardIds: ['4'] },
    { id: 'c', name: 'C', cardIds: [] },
  ]);
  it.each([
    [null, 'ArrowDown', '1'],
    ['gone', 'ArrowLeft', '1'],
    ['3', 'ArrowRight', 'new:b'],
    ['1', 'ArrowLeft', '1'],
    ['4', 'ArrowRight', 'new:c'],
    ['1', 'ArrowUp', '1'],
    ['3', 'ArrowDown', 'new:a'],
    ['new:b', 'ArrowLeft', '2'],
    // Home and End stay in the column: its first cell, its last card, the slot of an empty one.
    ['3', 'Home', '1'],
    ['new:a', 'Home', '1'],
    ['1', 'End', '3'],
    ['new:a', 'End', '3'],
    ['4', 'End', '4'],
    ['new:c', 'End', 'new:c'],
    ['new:c', 'Home', 'new:c'],
  ] as const)('from %s, %s goes to %s', (from, key, to) => expect(moveInGrid(grid, from, key)).toBe(to));

  it('starts on the new-card slot of a first column without cards', () => {
    expect(moveInGrid(keyGridOf([{ id: 'a', name: 'A', cardIds: [] }]), null, 'ArrowUp')).toBe('new:a');
  });

  it.each([
    ['2', '2'],
    ['new:c', 'new:c'],
    [null, '1'],
    // A highlight of a card that has left the board leaves Tab a way in.
    ['gone', '1'],
  ] as const)('Tab reaches %s as %s', (highlight, stop) => expect(tabStopOf(grid, highlight)).toBe(stop));

  const columns = [
    { id: 'a', name: 'A', cardIds: ['1', '2', '3'] },
    { id: 'b', name: 'B', cardIds: ['4'] },
    { id: 'c', name: 'C', cardIds: [] },
  ];
  it.each([
    ['2', 'ArrowUp', { column: 'a', index: 0 }],
    ['2', 'ArrowDown', { column: 'a', index: 2 }],
    ['1', 'ArrowUp', null],
    ['3', 'ArrowDown', null],
    ['3', 'ArrowRight', { column: 'b', index: 1 }],
    ['2', 'ArrowRight', { column: 'b', index: 1 }],
    ['1', 'ArrowRight', { column: 'b', index: 0 }],
    ['4', 'ArrowRight', { column: 'c', index: 0 }],
    ['4', 'ArrowLeft', { column: 'a', index: 0 }],
    ['1', 'ArrowLeft', null],
    ['gone', 'ArrowDown', null],
  ] as const)('the keys move %s by %s to %o', (card, key, to) => expect(keyMoveTarget(columns, card, key)).toEqual(to));

  it.each([
    // A card gone from the middle of its column: the card that moved up into its place.
    ['2', [['1', '3', 'new:a'], ['4', 'new:b']], '3'],
    // The last card of a column: the column's new-card slot.
    ['4', [['1', '2', '3', 'new:a'], ['new:b']], 'new:b'],
    // A column that went with it: nothing.
    ['4', [['1', '2', '3', 'new:a']], null],
  ] as const)('a card %s that left gives its place to the cell there', (cell, after, expected) =>
    expect(cellInPlaceOf(grid, after.map((c) => [...c]), cell)).toBe(expected),
  );
});

describe('filters', () => {
  const project = {
    name: 'P',
    fields: [{ key: 'pov', label: 'POV', kind: { type: 'text' } }, { key: 'tags', label: 'Tags', kind: { type: 'list' } }],
    boards: [kanban('k', cols(['a', ['1']])), { id: 't', name: 'T', kind: 'timeline', columns: [], settings, timeline: { items: [{ kind: 'card', cardId: '2' }] } }],
    cards: [
      { id: '1', title: 'The storm', fields: { tags: ['sea', 'night'] } },
      { id: '2', title: 'Harbour', fields: { POV: 'Ann' } },
      { id: '3', title: 'Loose', fields: {} },
    ],
    filters: [],
  } as unknown as ProjectRecord;
  const match = (field: string, kind: 'exact' | 'contains' | 'startsWith', value: string): FilterCriterion => ({ type: 'fieldMatch', field, kind, value });
  it.each([
    ['case is ignored', match('title', 'contains', 'STORM'), ['1']],
    ['a trailing space in the value is kept', match('title', 'contains', 'storm '), []],
    ['starts with', match('title', 'startsWith', 'har'), ['2']],
    ['a value kept under the label is found by key', match('pov', 'exact', 'ann'), ['2']],
    ['a card without the field is not selected', match('pov', 'contains', ''), ['2']],
    ['a list matches exact as its items joined', match('tags', 'exact', 'sea, night'), ['1']],
    ['on a board that no longer exists', { type: 'onBoard', boardId: 'gone' }, []],
    ['a timeline holds its card items', { type: 'onBoard', boardId: 't' }, ['2']],
    ['not on any board', { type: 'notOnAnyBoard' }, ['3']],
  ] as [string, FilterCriterion, string[]][])('%s', (_, criterion, ids) => {
    expect(project.cards.filter((c) => criterionHolds(project, c, criterion)).map((c) => c.id)).toEqual(ids);
  });

  it.each([
    ['blank text makes no line', { pov: '  ' }, []],
    ['an empty list makes no line', { tags: [] }, []],
    ['text and a list', { pov: 'Ann', tags: ['sea', 'night'] }, ['POV: Ann', 'Tags: sea,night']],
    ['a flag is shown like any field, unset as well', { done: false }, ['Done: false']],
  ])('a filter tile: %s', (_, fields, lines) => {
    const faced = {
      ...project,
      fields: [...project.fields!, { key: 'done', label: 'Done', kind: { type: 'flag' } }],
      boards: [{ ...kanban('k', cols(['a', ['1']])), settings: { ...settings, cardFaceFields: ['pov', 'tags', 'done'] } }],
    } as ProjectRecord;
    expect(filterTileLines(faced, { id: '9', title: 'Any', fields } as unknown as CardRecord).map((line) => line.text)).toEqual(lines);
  });

  it('built-in filters and a filter without criteria', () => {
    expect(filterCardIds(project, 'cardsWithoutBoards')).toEqual(['3']);
    expect(filterCardIds({ ...project, filters: [{ id: 'f', name: 'F', criteria: [] }] }, 'f')).toEqual(['1', '2', '3']);
    expect(filterCardIds(project, 'nope')).toEqual([]);
  });
});

describe('sections', () => {
  it('shows the path with the editable section over a column', () => {
    const board = kanban('b', cols(['x', []]), group('r', 'Act 1', [group('m', ' ', [strip('s', 'Chapter 3', ['x'])])]));
    expect(sectionPathOf(board, 'x', 'X')).toMatchObject({ label: 'Act 1 · Chapter 3 · X', ancestors: ['Act 1'], editable: { id: 's' } });
    expect(sectionPathOf(kanban('b', cols(['x', []])), 'x', 'X')).toEqual({ label: 'X', columnName: 'X', editable: null, ancestors: [] });
  });

  it('gives publishing roles by named depth', () => {
    const columns = cols(['a', []], ['b', []], ['f', []]);
    columns[2].name = 'Front Matter ';
    const board = kanban('b', columns, group('r', '', [group('o', '', [group('m', 'Part', [strip('i', '', ['a'])])]), strip('u', '', ['b', 'f'])]));
    expect(['a', 'b', 'f'].map((id) => defaultPublishRole(board, id))).toEqual(['chapter', 'none', 'front']);
  });

  it('groups the picker by named sections and drops empty groups', () => {
    const board = kanban('b', cols(['a', []], ['b', []]), group('r', '', [strip('s1', 'Act', ['a']), strip('s2', '', ['b']), strip('s3', 'Empty', [])]));
    expect(pickerGroups(board)).toEqual({ name: '', groups: [{ name: 'Act', groups: [], columns: [{ id: 'a', name: 'A' }] }], columns: [{ id: 'b', name: 'B' }] });
  });
});

describe('templates', () => {
  it.each([
    ['Time period', 'timeperiod'],
    ['Open question', 'openquestion'],
    ['  ', 'field'],
    ['Née 2', 'ne2'],
  ])('field key of %s', (label, key) => expect(fieldKeyOf(label)).toBe(key));

  it('suggests the first free number ignoring case', () => {
    expect(suggestedBoardName([{ name: 'Characters' }, { name: 'characters 2' }], 'Characters')).toBe('Characters 3');
    expect(suggestedBoardName([{ name: 'Notes' }], 'Tasks')).toBe('Tasks');
  });

  const stateWith = (boards: BoardRecord[], fields: FieldSchema[] = []) => ({ kind: 'project-open' as const, root: '/p', history: { canUndo: true, canRedo: false }, project: { name: 'P', cards: [], boards, fields } as never });

  it('builds the board in one group, reusing fields and ending the group on a failure', async () => {
    const calls: string[] = [];
    const board = kanban('new', cols(['story', []]));
    const backend = {
      beginProjectHistoryGroup: vi.fn(async (label: string) => void calls.push(`begin ${label}`)),
      endProjectHistoryGroup: vi.fn(async () => void calls.push('end')),
      createBoard: vi.fn(async () => stateWith([{ ...board, name: 'Tasks' }], [{ key: 'status', label: 'Status', kind: { type: 'longText' } }])),
      renameColumn: vi.fn(async (_b: string, _c: string, name: string) => (calls.push(`rename ${name}`), stateWith([{ ...board, name: 'Tasks' }], [{ key: 'status', label: 'Status', kind: { type: 'longText' } }]))),
      addColumn: vi.fn(async (_b: string, name: string) => {
        calls.push(`add ${name}`);
        if (name === 'Done') throw new Error('disk full');
        return stateWith([{ ...board, name: 'Tasks' }], [{ key: 'status', label: 'Status', kind: { type: 'longText' } }]);
      }),
      createProjectField: vi.fn(),
      updateBoardSettings: vi.fn(),
    };
    const states: unknown[] = [];
    await expect(createBoardFromTemplate(backend as never, 'tasks', 'Tasks', (s) => states.push(s))).rejects.toThrow('disk full');
    expect(calls).toEqual(['begin Create Tasks board', 'rename To do', 'add Doing', 'add Done', 'end']);
    expect(states).toHaveLength(3);

    calls.length = 0;
    backend.addColumn.mockImplementation(async () => stateWith([{ ...board, name: 'Tasks' }], [{ key: 'status', label: 'Status', kind: { type: 'longText' } }]));
    backend.createProjectField.mockImplementation(async () => stateWith([{ ...board, name: 'Tasks' }]));
    backend.updateBoardSettings.mockImplementation(async () => stateWith([{ ...board, name: 'Tasks' }]));
    const done = await createBoardFromTemplate(backend as never, 'tasks', 'Tasks', () => {});
    expect(done.boardId).toBe('new');
    // "Status" exists (of another kind) and is left alone; the state after it no longer has it, so
    // only the fields missing from the latest state are made.
    expect(backend.createProjectField.mock.calls.map((c) => c[0])).toEqual(['Priority', 'Due', 'Related']);
    expect(backend.updateBoardSettings.mock.calls[0][1]).toMatchObject({
      cardFaceFields: ['status', 'priority', 'due'],
      emphasizedFields: ['status', 'priority', 'due', 'related'],
      bodyScaffoldMarkdown: '## Task\n\n## Definition of done\n\n## Notes\n',
    });
    expect(calls[calls.length - 1]).toBe('end');
  });

  it('refuses an unknown template before sending anything', async () => {
    const backend = { beginProjectHistoryGroup: vi.fn() };
    await expect(createBoardFromTemplate(backend as never, 'poems', 'P', () => {})).rejects.toThrow('Unknown board template: poems');
    expect(backend.beginProjectHistoryGroup).not.toHaveBeenCalled();
  });
});

describe('tile window', () => {
  // Ten tiles of 92 px: with the gap of 8 each starts 100 px below the one before.
  const heights = Array.from({ length: 10 }, () => 92);
  /** A range of one run. */
  const run = (start: number, end: number, before: number, after: number) => ({ runs: [{ start, end, before }], after });
  it.each([
    ['the top of the list', 0, 250, [], run(0, 3, 0, 692)],
    ['a middle part: spacers keep the full height', 420, 150, [], run(4, 6, 392, 392)],
    ['the bottom of the list', 900, 100, [], run(9, 10, 892, 0)],
    ['a kept tile far above is drawn on its own, a spacer between', 900, 100, [2], { runs: [{ start: 2, end: 3, before: 192 }, { start: 9, end: 10, before: 592 }], after: 0 }],
    ['a kept tile far below, and one beside the part in sight', 420, 150, [8, 6], { runs: [{ start: 4, end: 7, before: 392 }, { start: 8, end: 9, before: 92 }], after: 92 }],
  ])('%s', (_, scrollTop, viewHeight, keep, expected) => {
    expect(tileRange(heights, scrollTop as number, viewHeight as number, keep as number[], 0)).toEqual(expected);
  });

  // The same ten lines, as a grid of three tiles a line, a list lying down its region, a list
  // drawn at half its size: the lines seen, as tiles.
  const view = { scrollTop: 420, height: 150, offset: 0, across: 1, scale: 1 };
  it.each([
    ['a grid draws whole lines', 30, { ...view, across: 3 }, [], run(12, 18, 392, 392)],
    ["a grid's last line, not full", 29, { ...view, scrollTop: 900, height: 100, across: 3 }, [], run(27, 29, 892, 0)],
    ['a kept tile keeps its line', 30, { ...view, across: 3 }, [28], { runs: [{ start: 12, end: 18, before: 392 }, { start: 27, end: 30, before: 292 }], after: 0 }],
    ['a list 1,000 px down its region', 10, { ...view, scrollTop: 1420, offset: 1000 }, [], run(4, 6, 392, 392)],
    ['a list drawn at half its size', 10, { ...view, scrollTop: 210, height: 75, scale: 0.5 }, [], run(4, 6, 392, 392)],
  ])('%s', (_, count, at, keep, expected) => {
    expect(rangeOf(count as number, heights, at, keep as number[], 8, 0)).toEqual(expected);
  });

  it('spacers and drawn tiles add up to the full list at every position, with a tile kept anywhere', () => {
    const mixed = [40, 120, 60, 300, 80, 80, 200, 50];
    const full = mixed.reduce((a, b) => a + b, 0) + TILE_GAPS(mixed.length);
    for (const keep of [[], [0], [3], [7]])
      for (let top = 0; top < full; top += 37) {
        const sizes = drawnTiles(tileRange(mixed, top, 90, keep, 0), (index) => mixed[index], (size) => size);
        expect(sizes.reduce((a, b) => a + b, 0) + TILE_GAPS(sizes.length), `from ${top}, keeping ${keep}`).toBe(full);
      }
  });

  it('scrolls a card into the window a third of the way down', () => {
    expect(scrollToShow(heights, 5, 300)).toBe(400);
    expect(scrollToShow(heights, 0, 300)).toBe(0);
  });

  it.each([
    ['every card drawn', ['a', 'b', 'c'], ['a', 'b', 'c'], [10, 30, 50], [10, 30, 50]],
    ['cards before the drawn ones lie above, after them below', ['a', 'b', 'c', 'd'], ['b', 'c'], [30, 50], [-Infinity, 30, 50, Infinity]],
    ['nothing drawn: every card below', ['a', 'b'], [], [], [Infinity, Infinity]],
    ['a card left out between two drawn lies where the next drawn does', ['a', 'b', 'c', 'd', 'e'], ['a', 'd'], [10, 400], [10, 400, 400, 400, Infinity]],
  ])('drop middles: %s', (_, ids, drawn, middles, expected) => {
    expect(alignedMiddles(ids, drawn, middles)).toEqual(expected);
  });
});

const TILE_GAPS = (count: number) => Math.max(0, count - 1) * 8;

describe('the keys that move a card', () => {
  // Every arrow the board declares, against every default binding of the window's registry.
  it.each([
    ['elsewhere', false],
    ['on a Mac', true],
  ])('are the arrows with Ctrl (Cmd on a Mac) and Shift %s, and no registered shortcut uses them', (_, mac) => {
    const bindings = defaultShortcutBindings(mac);
    for (const arrow of CARD_MOVE_ARROWS) {
      const press = { key: arrow, ctrlKey: !mac, metaKey: mac, shiftKey: true, altKey: false };
      expect(cardMoveKeyOf(press)).toBe(arrow);
      expect(matchShortcut(bindings, press)).toBeNull();
    }
  });

  it.each([
    ['an arrow alone', { key: 'ArrowUp' }],
    ['Shift and an arrow', { key: 'ArrowUp', shiftKey: true }],
    ['Ctrl and an arrow', { key: 'ArrowRight', ctrlKey: true }],
    ['Alt and an arrow', { key: 'ArrowDown', altKey: true }],
    ['Ctrl, Alt, Shift and an arrow', { key: 'ArrowLeft', ctrlKey: true, altKey: true, shiftKey: true }],
    ['Ctrl, Shift and Home', { key: 'Home', ctrlKey: true, shiftKey: true }],
  ])('%s moves no card', (_, press) => {
    expect(cardMoveKeyOf({ ctrlKey: false, shiftKey: false, altKey: false, metaKey: false, ...press })).toBeNull();
  });
});
