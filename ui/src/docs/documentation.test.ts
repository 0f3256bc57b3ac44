import { beforeEach, describe, expect, it, vi } from 'vitest';
import {
  STORAGE_KEY,
  addHeadingIds,
  buildDocumentationTree,
  documentationLinkTarget,
  groupsContaining,
  documentationSearch,
  isValidLocation,
  searchHits,
  HISTORY_LIMIT,
  step,
  visit,
  openDocumentationAt,
  openDocumentationLink,
  pageHeading,
  parseIndex,
  resolveDocumentationLink,
  storedLocation,
  type DocumentationGroup,
  type DocumentationNode,
} from './documentation';

const page = (path: string, title: string, text = '') => ({ path, title, text: text.toLowerCase() });

/** The tree as nested [label, children] / page titles, for comparing shapes. */
const shape = (nodes: DocumentationNode[]): unknown[] =>
  nodes.map((node) => (node.kind === 'page' ? node.page.title : [node.label, shape(node.children)]));

describe('documentation links from cards', () => {
  it.each([
    ['/docs/how-to/search/search-for-a-card.md#steps', 'how-to/search/search-for-a-card.md#steps'],
    ['  docs/concepts/cards.md  ', 'concepts/cards.md'],
    ['/docs/concepts/cards.md#', 'concepts/cards.md'],
    ['docs/../secret.md', null],
    ['/docs/how-to/../x.md', null],
    ['docs/concepts/cards', null],
    ['/docs//etc/passwd.md', null],
    ['https://example.org/docs/a.md', null],
    ['attachments/a.md', null],
  ])('%s', (href, expected) => {
    expect(documentationLinkTarget(href)).toBe(expected);
  });
});

describe('stored locations', () => {
  beforeEach(() => window.localStorage.clear());

  it.each([
    ['concepts/cards.md', true],
    ['concepts/cards.md#a', true],
    ['/concepts/cards.md', false],
    ['../cards.md', false],
    ['concepts/cards', false],
    ['#a', false],
    [42, false],
  ])('%s is valid: %s', (value, valid) => {
    expect(isValidLocation(value)).toBe(valid);
  });

  it('stores the location and announces it in the window', () => {
    const heard = vi.fn();
    window.addEventListener('norvi-open-documentation', heard);
    openDocumentationAt('how-to/cards/link-cards.md#step-2');
    window.removeEventListener('norvi-open-documentation', heard);
    expect(window.localStorage.getItem(STORAGE_KEY)).toBe('how-to/cards/link-cards.md#step-2');
    expect(storedLocation()).toBe('how-to/cards/link-cards.md#step-2');
    expect((heard.mock.calls[0][0] as CustomEvent).detail).toEqual({ path: 'how-to/cards/link-cards.md#step-2' });
  });

  it('ignores a stored value that is not a page', () => {
    window.localStorage.setItem(STORAGE_KEY, '/etc/passwd.md');
    expect(storedLocation()).toBeNull();
  });
});

describe('links inside a page', () => {
  const current = 'how-to/cards/link-cards.md';
  it.each([
    ['../../concepts/cards.md', 'concepts/cards.md'],
    ['edit-card-fields', null],
    ['edit-card-fields.md#step-2', 'how-to/cards/edit-card-fields.md#step-2'],
    ['#', current],
    ['#steps', `${current}#steps`],
    ['https://example.org/readme.md', null],
    ['/img/screenshots/board.png', null],
    ['sub%20page.md', 'how-to/cards/sub page.md'],
  ])('%s', (href, expected) => {
    expect(resolveDocumentationLink(current, href)).toBe(expected);
  });

  it('resolves against the root for a page without a folder', () => {
    expect(resolveDocumentationLink('index.md', 'concepts/cards.md')).toBe('concepts/cards.md');
  });
});

describe('heading ids', () => {
  it('numbers repeated slugs and keeps letters with diacritics', () => {
    const html = addHeadingIds('<h2>Steps</h2><p>x</p><h2>Steps</h2><h3>Écrire &amp; lire</h3><h4 id="kept">Steps</h4><h5>&amp;</h5><h2>Steps</h2>');
    expect(html).toBe(
      '<h2 id="steps">Steps</h2><p>x</p><h2 id="steps-1">Steps</h2><h3 id="écrire-lire">Écrire &amp; lire</h3><h4 id="kept">Steps</h4><h5>&amp;</h5><h2 id="steps-2">Steps</h2>',
    );
  });

  it('makes the slug from the text without tags', () => {
    expect(addHeadingIds('<h1>Use <em>the</em>&nbsp;board</h1>')).toBe('<h1 id="use-the-board">Use <em>the</em>&nbsp;board</h1>');
  });
});

describe('the tree', () => {
  const pages = [
    page('guides/plan.md', 'Plan'),
    page('concepts/cards.md', 'Cards'),
    page('how-to/boards-and-columns/create-a-board.md', 'Create a board', 'Boards hold COLUMNS'),
    page('how-to/appearance/choose-a-color-theme.md', 'Choose a colour theme', 'light or dark'),
    page('how-to/overview.md', 'Overview'),
    page('getting-started/your-first-project.md', 'Your first project'),
    page('getting-started/what-is-norvi.md', 'What is Norvi?'),
    page('changelog/index.md', 'Changelog'),
  ];

  it('orders the fixed groups first, then the others by key, sub-groups before pages', () => {
    const tree = buildDocumentationTree(pages, { 'how-to/appearance': 'Appearance' });
    expect(shape(tree)).toEqual([
      ['Getting started', ['What is Norvi?', 'Your first project']],
      ['How-to guides', [['Appearance', ['Choose a colour theme']], ['Boards And Columns', ['Create a board']], 'Overview']],
      ['Changelog', ['Changelog']],
      ['Concepts', ['Cards']],
      ['Guides', ['Plan']],
    ]);
    expect((tree[1].children[1] as DocumentationGroup).key).toBe('how-to/boards-and-columns');
  });

  it('filters by every term of the query in the title or the text', () => {
    const found = (query: string) => searchHits(documentationSearch(pages), query).map((hit) => hit.page);
    expect(found('  board   COLUMN ').map((p) => p.path)).toEqual(['how-to/boards-and-columns/create-a-board.md']);
    expect(found('colour dark').map((p) => p.title)).toEqual(['Choose a colour theme']);
    expect(found('nothing-like-this')).toEqual([]);
    expect(found('   ')).toEqual([]);
  });

  it('names the groups that hold a page', () => {
    expect(groupsContaining('how-to/boards-and-columns/create-a-board.md')).toEqual(['how-to', 'how-to/boards-and-columns']);
    expect(groupsContaining('index.md')).toEqual([]);
  });
});

describe('the index and the page title', () => {
  it('takes an object with pages or a bare array, and refuses anything else', () => {
    expect(parseIndex({ pages: [page('a/b.md', 'B')], categories: { a: 'A' } }).categories).toEqual({ a: 'A' });
    expect(parseIndex([page('a/b.md', 'B')])).toEqual({ pages: [page('a/b.md', 'B')], categories: {} });
    expect(() => parseIndex({ pages: 3 })).toThrow('Could not load the documentation index');
    expect(() => parseIndex(null)).toThrow('Could not load the documentation index');
  });

  it.each([
    ['# Boards\n\ntext', 'Boards'],
    ['intro\n## Later heading  \n', 'Later heading'],
    ['#hashtag\nno heading', 'Documentation'],
    [null, 'Documentation'],
  ])('%j has the title %s', (markdown, title) => {
    expect(pageHeading(markdown)).toBe(title);
  });
});

describe('opening a card link to the documentation', () => {
  it('stores the page and opens the window only for documentation links', () => {
    window.localStorage.clear();
    const backend = { openOrFocusDocumentationWindow: vi.fn(() => Promise.resolve(null)) };
    expect(openDocumentationLink(backend, 'https://example.org/a.md')).toBe(false);
    expect(backend.openOrFocusDocumentationWindow).not.toHaveBeenCalled();
    expect(openDocumentationLink(backend, '/docs/how-to/search/search-for-a-card.md#steps')).toBe(true);
    expect(storedLocation()).toBe('how-to/search/search-for-a-card.md#steps');
    expect(backend.openOrFocusDocumentationWindow).toHaveBeenCalledTimes(1);
  });
});

describe('where a search finds its words', () => {
  const text = [
    '# Tides',
    '',
    'A **board** holds the columns of a story.',
    '',
    '## Moving cards',
    '',
    'Drag a card, or press `Alt+Arrow` keys to [move it](../cards/move.md) along the column and across the board.',
    '',
    '## Moving cards',
    '',
    'The second heading of that name: a tide of words that a passage cuts short before the end of its long line, which goes on past the room of a list.',
    '',
    '| Element | Use |',
    '|---|:-:|',
    '| Scene Heading | Dialogue | Transition |',
  ].join('\n');
  const pages = [page('how-to/boards.md', 'Boards and columns', ''), { path: 'how-to/tides.md', title: 'Tides', text }];

  /** The passage as its pieces: plain text as it stands, a marked word as [word]. */
  const pieces = (...parts: (string | [string])[]) => parts.map((part) => (typeof part === 'string' ? { text: part, marked: false } : { text: part[0], marked: true }));
  const search = documentationSearch(pages);

  it.each([
    // A word of a section: the section's heading, the passage as it reads, the location of the heading.
    ['alt+arrow', 'how-to/tides.md#moving-cards', 'Moving cards', pieces('Drag a card, or press ', ['Alt+Arrow'], ' keys to move it along the column and across the board.')],
    // A repeated heading takes the numbered id the page gives it; a long line is cut at words.
    ['TIDE', 'how-to/tides.md#moving-cards-1', 'Moving cards', pieces('The second heading of that name: a ', ['tide'], ' of words that a passage cuts short before the end of its long line, which goes on past …')],
    // A table row reads as its cells; its rule row is skipped.
    ['dialogue', 'how-to/tides.md#moving-cards-1', 'Moving cards', pieces('Scene Heading · ', ['Dialogue'], ' · Transition')],
    // Before the first section: the page itself.
    ['holds', 'how-to/tides.md', null, pieces('A board ', ['holds'], ' the columns of a story.')],
    // The line that holds the most of the words is shown, with every one of them marked wherever it stands.
    ['card column', 'how-to/tides.md#moving-cards', 'Moving cards', pieces('Drag a ', ['card'], ', or press Alt+Arrow keys to move it along the ', ['column'], ' and across the board.')],
    ['board the', 'how-to/tides.md', null, pieces('A ', ['board'], ' holds ', ['the'], ' columns of a story.')],
    // Words that overlap are marked as one stretch; a link's target is not text of the page.
    ['tide ide', 'how-to/tides.md#moving-cards-1', 'Moving cards', pieces('The second heading of that name: a ', ['tide'], ' of words that a passage cuts short before the end of its long line, which goes on past …')],
    ['move.md', null, null, null],
  ])('%s', (query, location, section, passage) => {
    const [hit] = searchHits(search, query);
    if (location === null) expect(hit).toBeUndefined();
    else expect(hit).toMatchObject({ location, section, passage });
  });

  it('lists pages whose title holds the words first, and shows the start of a page found by its title only', () => {
    const hits = searchHits(search, 'boards');
    expect(hits.map((hit) => hit.page.path)).toEqual(['how-to/boards.md']);
    expect(searchHits(search, 'columns').map((hit) => hit.page.path)).toEqual(['how-to/boards.md', 'how-to/tides.md']);
    const [titleOnly] = searchHits(documentationSearch([{ path: 'a/b.md', title: 'Tides', text: '# Tides\n\n## Start\n\nFirst words here.' }]), 'tides');
    expect(titleOnly).toMatchObject({ location: 'a/b.md', section: null, passage: pieces('First words here.') });
    expect(searchHits(search, '   ')).toEqual([]);
  });

  it.each([
    // Every word in the title comes before some of them there, which comes before the text alone.
    ['lamp wick', ['c/lamp-wick.md', 'a/lamp.md', 'b/keeper.md']],
    ['keeper', ['b/keeper.md', 'a/lamp.md']],
    ['wick', ['c/lamp-wick.md', 'a/lamp.md', 'b/keeper.md']],
  ])('ranks the pages found for "%s" by the words their titles hold', (query, order) => {
    const ranked = documentationSearch([
      { path: 'a/lamp.md', title: 'The lamp', text: '# The lamp\n\nTrim the wick before the keeper lights it.' },
      { path: 'b/keeper.md', title: 'Keeper', text: '# Keeper\n\nThe lamp and its wick.' },
      { path: 'c/lamp-wick.md', title: 'Lamp wick', text: '# Lamp wick\n\nCotton.' },
    ]);
    expect(searchHits(ranked, query).map((hit) => hit.page.path)).toEqual(order);
  });
});

describe('the pages read in a window', () => {
  const at = (back: string[], current: string, forward: string[]) => ({ back, current, forward });
  const start = at([], 'a.md', []);

  it.each([
    ['a visit keeps the page left to go back to', visit(start, 'b.md'), at(['a.md'], 'b.md', [])],
    ['a visit to the page shown changes nothing', visit(start, 'a.md'), start],
    ['back with nothing before stays', step(start, false), start],
    ['forward with nothing ahead stays', step(start, true), start],
    ['back keeps the page left to go forward to', step(visit(visit(start, 'b.md'), 'c.md'), false), at(['a.md'], 'b.md', ['c.md'])],
    ['forward after back returns', step(step(visit(visit(start, 'b.md'), 'c.md'), false), true), at(['a.md', 'b.md'], 'c.md', [])],
    ['back twice then forward once', step(step(step(visit(visit(start, 'b.md'), 'c.md'), false), false), true), at(['a.md'], 'b.md', ['c.md'])],
    ['a visit after going back drops what lay ahead', visit(step(visit(visit(start, 'b.md'), 'c.md'), false), 'd.md'), at(['a.md', 'b.md'], 'd.md', [])],
    ['an anchor of the same page is a place of its own', visit(start, 'a.md#steps'), at(['a.md'], 'a.md#steps', [])],
  ])('%s', (_name, history, expected) => {
    expect(history).toEqual(expected);
  });

  it('keeps at most its limit of places behind', () => {
    let history = start;
    for (let n = 0; n < HISTORY_LIMIT + 5; n++) history = visit(history, `p${n}.md`);
    expect(history.back).toHaveLength(HISTORY_LIMIT);
    expect(history.back[HISTORY_LIMIT - 1]).toBe(`p${HISTORY_LIMIT + 3}.md`);
  });
});
