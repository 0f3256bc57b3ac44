import { describe, expect, it } from 'vitest';
import { filterSettingsSections } from '../kit/SectionedSettingsDialog';
import { boardSettingsSections, publishColumnsAfter, storedSettings } from './BoardSettingsDialog';
import { barWeight, currentIndexAt, documentEntries, estimatedPageHeight, firstDrawnRange, loadingBatches, nearRange, rangeWithin, scrollForPointer, stripBackground, stripPlaces, viewportBox } from './continuous';
import { arrowMovesCard, rawCaretAtEdge } from '../editor/continuousMode';
import { canSaveFilter, editorStart } from './FilterEditor';
import { storySourceBoards } from './NewTimelineDialog';
import { pageHtml, previewLook, screenplayLook } from './pagePreview';
import { pageDisplayOf } from '../editor/BodyEditor';
import { buttonMove, defaultTimelineName, filterValues, greyedByFilter, labelBefore, periodGroups, slotMove, storyDateText } from './timeline';
import type { BoardRecord, ProjectRecord, TimelineItem } from '../native/records';

const settings = { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [] } };
const L = (id: string, text = id): TimelineItem => ({ kind: 'label', id, text });
const C = (cardId: string): TimelineItem => ({ kind: 'card', cardId });

describe('timeline moves', () => {
  // Spring: a, b | Summer: c | Autumn (no cards)
  const items = [L('spring', 'Spring'), C('a'), C('b'), L('summer', 'Summer'), C('c'), L('autumn', 'Autumn')];
  it.each([
    ['first card may not move earlier', 1, -1, null],
    ['card earlier goes in front of the item before it', 2, -1, { kind: 'card', id: 'b', before: 'a' }],
    ['card in front of a label moves behind it', 2, 1, { kind: 'card', id: 'b', before: 'c' }],
    ['last card may not move later', 4, 1, null],
    ['period earlier goes in front of the previous label', 3, -1, { kind: 'label', id: 'summer', before: 'spring' }],
    ['period later goes in front of the label two on, or to the end', 3, 1, { kind: 'label', id: 'summer', before: null }],
    ['first period later', 0, 1, { kind: 'label', id: 'spring', before: 'autumn' }],
    ['last label may not move later', 5, 1, null],
  ] as const)('%s', (_, at, direction, expected) => {
    expect(buttonMove(items, at, direction)).toEqual(expected);
  });

  it('treats a drop on the slot in front of the item as no move, and sends the item id of a slot', () => {
    expect(slotMove(items, 2, 2)).toBeNull();
    expect(slotMove(items, 2, 0)).toEqual({ kind: 'card', id: 'b', before: 'spring' });
    expect(slotMove(items, 0, 6)).toEqual({ kind: 'label', id: 'spring', before: null });
    expect(labelBefore(items, 4)).toBe('Summer');
    expect(labelBefore([C('x')], 0)).toBe('the beginning');
  });

  it('groups periods, with a leading group of cards before the first label', () => {
    expect(periodGroups([C('x'), L('s'), L('t'), C('y')]).map((g) => [g.label?.id ?? null, g.cards])).toEqual([
      [null, [0]],
      ['s', []],
      ['t', [3]],
    ]);
    expect(periodGroups([])).toEqual([]);
  });
});

describe('timeline fields and names', () => {
  const project = { name: 'P', boards: [], cards: [], fields: [{ key: 'storydate', label: 'Story date', kind: { type: 'text' } }] } as unknown as ProjectRecord;
  it.each([
    ['value shown', { storydate: 'May 1850' }, 'May 1850'],
    ['empty value shows empty', { storydate: '' }, ''],
    ['no value', {}, 'Date not set'],
  ])('story date: %s', (_, fields, text) => {
    expect(storyDateText(project, { id: 'c', title: 't', fields })).toBe(text);
  });
  it('shows "Date not set" when the project has no story date field', () => {
    expect(storyDateText({ ...project, fields: [] }, { id: 'c', title: 't', fields: { storydate: 'x' } })).toBe('Date not set');
  });

  it('greys only with ticked values, and a card without the value when values are ticked', () => {
    const card = { id: 'c', title: 't', fields: { pov: 'Ann' } };
    expect(greyedByFilter(card, { fieldKey: 'pov', selectedValues: [] })).toBe(false);
    expect(greyedByFilter(card, { fieldKey: 'pov', selectedValues: ['Ann'] })).toBe(false);
    expect(greyedByFilter(card, { fieldKey: 'pov', selectedValues: ['Bo'] })).toBe(true);
    expect(greyedByFilter({ id: 'd', title: 'u' }, { fieldKey: 'pov', selectedValues: ['Ann'] })).toBe(true);
  });

  it('lists distinct non-blank values, list items apart, sorted', () => {
    const cards = [{ fields: { pov: 'Bo' } }, { fields: { pov: ['Ann', ' '] } }, { fields: { pov: 'Bo' } }, { fields: {} }].map((c, i) => ({ id: `${i}`, title: '', ...c }));
    expect(filterValues(cards, 'pov')).toEqual(['Ann', 'Bo']);
  });

  it.each([
    [[], 'Timeline'],
    [['Timeline', 'Timeline 2'], 'Timeline 3'],
    [['Timeline 2'], 'Timeline'],
  ])('default name with %j is %s', (names, expected) => {
    expect(defaultTimelineName(names.map((name) => ({ name })))).toBe(expected);
  });
});

describe('continuous document', () => {
  it('loads 17 cards in batches of 1, 8 and 8, the anchor first', () => {
    const ids = Array.from({ length: 17 }, (_, i) => `c${i}`);
    expect(loadingBatches(ids, null).map((b) => b.length)).toEqual([1, 8, 8]);
    const anchored = loadingBatches(ids, 'c5');
    expect(anchored[0]).toEqual(['c5']);
    expect(anchored.flat().sort()).toEqual([...ids].sort());
    expect(loadingBatches(ids, 'elsewhere')[0]).toEqual(['c0']);
    expect(loadingBatches([], null)).toEqual([]);
  });

  it('marks the first card of each column', () => {
    const board = {
      id: 'b', name: 'B', settings,
      columns: [{ id: 'k1', name: 'One', placements: [{ card: 'a' }, { card: 'b' }] }, { id: 'k2', name: 'Two', placements: [{ card: 'c' }] }],
    } as BoardRecord;
    expect(documentEntries(board).map((e) => [e.cardId, e.startsColumn])).toEqual([['a', true], ['b', false], ['c', true]]);
  });

  it.each([
    ['', 320],
    ['x'.repeat(72 * 10), 450],
    [Array.from({ length: 20 }, () => 'line').join('\n'), 750],
  ])('estimates the page height of %#', (body, height) => expect(estimatedPageHeight(body)).toBe(height));

  // A scroller 800 px high with the margin of 1.2: 960 px above (3 pages of 320 px) and 1760 px
  // below the anchor's top (6 pages), kept inside the list.
  it.each([
    ['anchor in the middle', 50, 500, 800, { from: 47, to: 56 }],
    ['anchor first', 0, 500, 800, { from: 0, to: 6 }],
    ['anchor near the end', 497, 500, 800, { from: 494, to: 499 }],
    ['no scroller height: the anchor alone', 10, 500, 0, { from: 10, to: 10 }],
  ])('finds the cards a first draw can show: %s', (_, anchor, count, height, range) => expect(firstDrawnRange(anchor, count, height, 1.2)).toEqual(range));

  it('counts a first draw with the least height a card can take', () => {
    // 960 px above: 5 cards of 194 px; 1760 px below: 10 cards.
    expect(firstDrawnRange(50, 500, 800, 1.2, 194)).toEqual({ from: 45, to: 60 });
  });

  // Cards by their heights; the range runs from the card reaching into the margin above to the
  // last card starting in the margin below.
  const topsOf = (heights: number[]) => heights.map((_, at) => heights.slice(0, at).reduce((a, b) => a + b, 0));
  it.each([
    ['at the top', Array(10).fill(100), 0, 100, 1, { from: 0, to: 2 }],
    ['in the middle', Array(10).fill(100), 250, 100, 1, { from: 1, to: 4 }],
    ['at the end', Array(10).fill(100), 900, 100, 1, { from: 8, to: 9 }],
    ['a tall card reaching into the margin', [50, 500, 50, 50], 600, 100, 0.5, { from: 2, to: 3 }],
    ['a tall card above the visible part', [50, 500, 50, 50], 555, 100, 0.1, { from: 1, to: 3 }],
    ['a card starting exactly at the margin below', Array(10).fill(100), 0, 100, 2, { from: 0, to: 3 }],
  ])('finds the cards near the visible part %s', (_, heights, scrollTop, height, margin, range) => {
    const tops = topsOf(heights);
    expect(nearRange(tops.length, (at) => tops[at], scrollTop, height, margin)).toEqual(range);
  });

  it('places the strip\'s bars by their weights', () => {
    expect(stripPlaces([24, 72, 24])).toEqual([{ top: 0, height: 0.2 }, { top: 0.2, height: 0.6 }, { top: 0.8, height: 0.2 }]);
  });

  // The strip's background: lines on top, then gradient faces, the bars' colours, and the base.
  const bar = (top: number, height: number, face: string, startsColumn = false) => ({ top, height, face, startsColumn });
  it.each([
    ['no bars', [], 'none'],
    ['one bar of the base face', [bar(0, 1, 'B')], 'linear-gradient(transparent 0% 100%), B'],
    ['a coloured bar after a base one', [bar(0, 0.25, 'B'), bar(0.25, 0.75, '#123')], 'linear-gradient(transparent 0% 25%, #123 25% 100%), B'],
    [
      'a gradient face as its own layer, placed in what the strip leaves free',
      [bar(0, 0.5, 'B'), bar(0.5, 0.25, 'linear-gradient(red, blue)'), bar(0.75, 0.25, 'B')],
      'linear-gradient(red, blue) 0 66.6667% / 100% 25% no-repeat, linear-gradient(transparent 0% 50%, transparent 50% 75%, transparent 75% 100%), B',
    ],
    [
      'a line over the first bar of each column',
      [bar(0, 0.5, 'B', true), bar(0.5, 0.5, 'B', true)],
      'linear-gradient(L, L) 0 calc(0% + 0px) / 100% 2px no-repeat, linear-gradient(L, L) 0 calc(50% + 1px) / 100% 2px no-repeat, linear-gradient(transparent 0% 50%, transparent 50% 100%), B',
    ],
  ])('draws the strip: %s', (_, bars, background) => expect(stripBackground(bars, 'B', 'L', 2)).toBe(background));

  it.each([
    [{ from: 2, to: 5 }, { from: 0, to: 9 }, true],
    [{ from: 2, to: 5 }, { from: 2, to: 5 }, true],
    [{ from: 1, to: 5 }, { from: 2, to: 9 }, false],
    [{ from: 2, to: 10 }, { from: 0, to: 9 }, false],
    [{ from: 2, to: 5 }, null, false],
  ])('range %j within %j: %s', (inner, outer, within) => expect(rangeWithin(inner, outer)).toBe(within));

  it('weighs bars and places the viewport box', () => {
    expect(barWeight('  hi  ')).toBe(24);
    expect(barWeight('x'.repeat(100))).toBe(100);
    expect(viewportBox(0, 1000, 1000)).toEqual({ top: 0, height: 1 });
    expect(viewportBox(500, 1000, 500)).toEqual({ top: 0.5, height: 0.5 });
    expect(viewportBox(0, 1_000_000, 100).height).toBe(0.02);
    expect(scrollForPointer(150, 100, 200, 50, 900)).toBe(((150 - 100 - 25) / 150) * 900);
    expect(scrollForPointer(0, 100, 200, 50, 900)).toBe(0);
  });

  it.each([
    ['the last card whose top has passed', [0, 100, 300], 150, false, 1],
    ['the very bottom takes the last card', [0, 100, 300], 0, true, 2],
    ['one pixel of slack', [0, 101], 100, false, 1],
    ['none passed yet keeps the first', [50, 100], 0, false, 0],
    ['equal tops of empty cards take the last of them', [0, 100, 100, 100, 400], 100, false, 3],
  ])('current card: %s', (_, tops, scrollerTop, atBottom, expected) => {
    const list = tops as number[];
    expect(currentIndexAt(list.length, (at) => list[at], scrollerTop as number, atBottom as boolean)).toBe(expected);
  });

  it.each([
    ['down on the last line', 'one\ntwo', 5, 5, 'down', true],
    ['down with a line below', 'one\ntwo', 2, 2, 'down', false],
    ['up on the first line', 'one\ntwo', 2, 2, 'up', true],
    ['up with a line above', 'one\ntwo', 6, 6, 'up', false],
    ['a selection never moves', 'one', 0, 3, 'down', false],
    ['an empty body is both edges', '', 0, 0, 'up', true],
  ])('raw caret at the edge: %s', (_, text, start, end, direction, expected) => {
    expect(rawCaretAtEdge(text as string, start as number, end as number, direction as 'up' | 'down')).toBe(expected);
  });

  it.each([
    ['Alt moves from anywhere', { altKey: true }, false, true],
    ['a plain arrow moves from the edge', {}, true, true],
    ['a plain arrow inside the text stays', {}, false, false],
    ['Shift never moves', { shiftKey: true, altKey: true }, true, false],
    ['Ctrl never moves', { ctrlKey: true }, true, false],
    ['Meta never moves', { metaKey: true }, true, false],
  ])('arrow moves to the next card: %s', (_, keys, atEdge, expected) => {
    const key = { altKey: false, shiftKey: false, ctrlKey: false, metaKey: false, ...keys };
    expect(arrowMovesCard(key, () => atEdge as boolean)).toBe(expected);
  });

  it('renders Markdown sanitised, keeping single line breaks unless the project writes plain Markdown', () => {
    const look = (project: { lineBreaks?: string }, screenplay = false) => previewLook(pageDisplayOf(project), screenplay, false, null);
    expect(pageHtml('one\ntwo', look({}))).toContain('<br>');
    expect(pageHtml('one\ntwo', look({ lineBreaks: 'markdown' }))).not.toContain('<br>');
    const html = pageHtml('<img src=x onerror="alert(1)"><script>alert(2)</script>[a](javascript:alert(3))', look({}));
    // What the body holds of them is at most text (a piece kept as written): no element or attribute of them.
    const page = document.createElement('template');
    page.innerHTML = html;
    expect(page.content.querySelector('[onerror], script, [href^="javascript:"]')).toBeNull();
  });
});

describe('filter editor', () => {
  const project = { name: 'P', boards: [], cards: [], filters: [{ id: 'f', name: 'Mine', criteria: [{ type: 'notOnAnyBoard' }] }] } as unknown as ProjectRecord;
  it.each([
    [null, { name: '', criteria: [] }],
    ['allCards', { name: '', criteria: [] }],
    ['cardsWithoutBoards', { name: '', criteria: [{ type: 'notOnAnyBoard' }] }],
    ['f', { name: 'Mine', criteria: [{ type: 'notOnAnyBoard' }] }],
  ])('starts editing %s', (id, expected) => expect(editorStart(project, id)).toEqual(expected));

  it.each([
    ['a name and a complete criterion', 'A', [{ type: 'notOnAnyBoard' }], true],
    ['a blank name', '  ', [{ type: 'notOnAnyBoard' }], false],
    ['no criteria', 'A', [], false],
    ['a blank value', 'A', [{ type: 'fieldMatch', field: 'title', kind: 'contains', value: '  ' }], false],
    ['an on-board without a board', 'A', [{ type: 'onBoard', boardId: '' }], false],
  ] as const)('can save with %s: %s', (_, name, criteria, expected) => {
    expect(canSaveFilter(name, criteria as never)).toBe(expected);
  });
});

describe('board settings', () => {
  it.each([
    ['canvas', ['appearance']],
    ['TABS', ['general']],
    ['columns', ['publish']],
    ['zzz', []],
  ])('search %s lists %j', (search, ids) => expect(filterSettingsSections(boardSettingsSections, search).map((s) => s.id)).toEqual(ids));

  const board = { id: 'b', name: 'B', settings, columns: ['a', 'b', 'c'].map((id) => ({ id, name: id })) } as BoardRecord;
  it('turns an empty publish column list into every column but the one unchecked', () => {
    expect(publishColumnsAfter(board, [], 'b', false)).toEqual(['a', 'c']);
    expect(publishColumnsAfter(board, ['a'], 'a', false)).toEqual([]);
    expect(publishColumnsAfter(board, ['a'], 'c', true)).toEqual(['a', 'c']);
  });

  it('stores the placeholder and image path trimmed, and no placeholder when empty', () => {
    const stored = storedSettings({ ...settings, background: { type: 'image', path: ' attachments/x.jpg ' }, publish: { columns: [], includeFields: [], emptyBodyPlaceholder: '   ' } });
    expect(stored.publish).toEqual({ columns: [], includeFields: [] });
    expect(stored.background).toEqual({ type: 'image', path: 'attachments/x.jpg' });
    expect(storedSettings({ ...settings, publish: { columns: [], includeFields: [], emptyBodyPlaceholder: ' TBD ' } }).publish.emptyBodyPlaceholder).toBe('TBD');
  });
});

describe('timeline sources', () => {
  const b = (id: string, name: string, role?: string) => ({ id, name, role, settings, columns: [] }) as BoardRecord;
  it.each([
    ['story role first', [b('1', 'Draft', 'story'), b('2', 'Story')], ['1']],
    ['else an unroled board named story', [b('1', 'Notes', 'notes'), b('2', ' STORY ')], ['2']],
    ['else every board', [b('1', 'Notes', 'notes'), b('2', 'Ideas')], ['1', '2']],
  ])('%s', (_, boards, ids) => expect(storySourceBoards(boards).map((x) => x.id)).toEqual(ids));
});

describe('page previews of the continuous document', () => {
  it.each([
    ['a screenplay card of a screenplay project', true, 'screenplay', true],
    ['a prose card of a screenplay project', true, 'normal', false],
    ['a screenplay card outside screenplay mode', false, 'screenplay', false],
  ])('%s takes the screenplay look: %s', (_, mode, formatting, expected) => {
    expect(screenplayLook(mode as boolean, { formatting: formatting as string })).toBe(expected);
  });

  it('draws the page with the project typography and the screenplay rendering for screenplays', () => {
    const display = pageDisplayOf({ paragraphIndent: true, pageWidth: 'narrow' });
    expect(previewLook(display, false, true, null).className.split(' ')).toEqual(['editor-body', 'editor-page-narrow', 'editor-page-indent']);
    expect(previewLook(display, true, false, null).className.split(' ')).toEqual(['editor-body', 'editor-page-narrow', 'editor-body--screenplay']);
    const industry = previewLook(display, true, true, null);
    expect(industry.className).toContain('editor-body--industry');
    const html = pageHtml('INT. HOUSE - NIGHT\n\nJOHN\nHello.', industry);
    expect(html).toContain('sp-scene-heading');
    expect(html).toContain('sp-character');
    expect(pageHtml('INT. HOUSE - NIGHT', previewLook(display, false, false, null))).not.toContain('sp-scene-heading');
  });
});
