// The shipped documentation: every page starts with its heading, every link between pages and
// every link of the tutorial's lessons leads to a page, every screenshot to a file, and the index
// holds every page; every lesson of the tutorial tells what to try and links into the documentation.
import { existsSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, posix } from 'node:path';
import { describe, expect, it } from 'vitest';
import { DOCS_DIR, buildDocsIndex, pagePaths } from './docsIndex';
import { fittingFieldKeys } from '../src/editor/fieldValues';
import { faceFieldLines } from '../src/boards/tileText';
import type { CardRecord, FieldSchema } from '../src/native/records';

const PUBLIC_DIR = join(DOCS_DIR, '..');
const TUTORIAL_CARDS = join(import.meta.dirname, '..', '..', 'resources', 'tutorial', 'cards');
const MARKDOWN_LINK = /!?\[[^\]]*\]\(([^)\s]+)\)/g;

const linksIn = (text: string) => [...text.matchAll(MARKDOWN_LINK)].map((match) => ({ image: match[0].startsWith('!'), href: match[1] }));

/** What is wrong with one link of a page, or null when it leads somewhere that exists. */
function brokenLink(page: string, link: { image: boolean; href: string }, pages: Set<string>): string | null {
  const { href } = link;
  if (/^(https?|mailto):/.test(href)) return null;
  if (href.startsWith('/img/')) return existsSync(join(PUBLIC_DIR, href)) ? null : `missing image ${href}`;
  if (link.image) return `image outside /img/: ${href}`;
  const file = href.split('#')[0];
  if (!file) return null;
  const target = posix.normalize(posix.join(posix.dirname(page), file));
  return pages.has(target) ? null : `no page ${target}`;
}

describe('the documentation pages', () => {
  const paths = pagePaths(DOCS_DIR);
  const pages = new Set(paths);

  it('begin with a level-1 heading and stay at most two folders deep', () => {
    const bad = paths.filter((path) => {
      const first = readFileSync(join(DOCS_DIR, path), 'utf8').split('\n', 1)[0];
      return !/^# \S/.test(first) || path.split('/').length > 3;
    });
    expect(bad).toEqual([]);
  });

  it('link only to pages and screenshots that exist', () => {
    const broken = paths.flatMap((path) =>
      linksIn(readFileSync(join(DOCS_DIR, path), 'utf8'))
        .map((link) => brokenLink(path, link, pages))
        .filter((problem) => problem !== null)
        .map((problem) => `${path}: ${problem}`),
    );
    expect(broken).toEqual([]);
  });

  it('are all in the index with their text as written, and every folder has a label', () => {
    const index = buildDocsIndex();
    expect(index.pages.map((page) => page.path)).toEqual(paths);
    for (const page of index.pages) expect(page.text).toBe(readFileSync(join(DOCS_DIR, page.path), 'utf8'));
    const howToFolders = [...new Set(paths.filter((p) => p.startsWith('how-to/')).map((p) => posix.dirname(p)))];
    expect(howToFolders.filter((folder) => !index.categories[folder])).toEqual([]);
  });
});

describe('the pictures of the pages', () => {
  const SCREENSHOTS = join(PUBLIC_DIR, 'img', 'screenshots');
  const TABLE = join(import.meta.dirname, '..', '..', 'tests', 'e2e', 'documentation-screens.json');
  /** For each picture the pages name, those pages. */
  const shownOn = new Map<string, string[]>();
  for (const path of pagePaths(DOCS_DIR))
    for (const link of linksIn(readFileSync(join(DOCS_DIR, path), 'utf8')).filter((l) => l.image && l.href.startsWith('/img/screenshots/')))
      shownOn.set(posix.basename(link.href), [...new Set([...(shownOn.get(posix.basename(link.href)) ?? []), path])]);

  it('are each named by a page, and each shown on a page is in the folder', () => {
    const files = readdirSync(SCREENSHOTS);
    expect(files.filter((file) => !shownOn.has(file))).toEqual([]);
    expect([...shownOn.keys()].filter((file) => !files.includes(file))).toEqual([]);
  });

  it('are taken by the end-to-end table of screens for the very pages that show them', () => {
    const screens = (JSON.parse(readFileSync(TABLE, 'utf8')) as { screens: { file: string; pages: string[] }[] }).screens;
    const table = new Map(screens.map((screen) => [screen.file, [...screen.pages].sort()]));
    expect(table.size).toBe(screens.length);
    expect(Object.fromEntries(table)).toEqual(Object.fromEntries([...shownOn].map(([file, pages]) => [file, [...pages].sort()])));
  });
});

describe('the tutorial lessons', () => {
  it('link to documentation pages that exist', () => {
    const pages = new Set(pagePaths(DOCS_DIR));
    const cards = readdirSync(TUTORIAL_CARDS).filter((name) => name.endsWith('.md'));
    const links = cards.flatMap((card) =>
      linksIn(readFileSync(join(TUTORIAL_CARDS, card), 'utf8'))
        .map((link) => link.href)
        .filter((href) => href.startsWith('/docs/'))
        .map((href) => ({ card, page: href.slice('/docs/'.length).split('#')[0] })),
    );
    expect(links.length).toBeGreaterThan(0);
    expect(links.filter((link) => !pages.has(link.page))).toEqual([]);
  });
});

describe('the tutorial lesson board', () => {
  it('gives every lesson something to try and a link into the documentation', () => {
    const board = JSON.parse(readFileSync(join(TUTORIAL_CARDS, '..', 'boards', 'Getting Started Tutorial.json'), 'utf8')) as {
      columns: { placements: { cardId: string }[] }[];
    };
    const lessonIds = new Set(board.columns.flatMap((column) => column.placements.map((placement) => placement.cardId)));
    const lessons = readdirSync(TUTORIAL_CARDS)
      .filter((name) => name.endsWith('.md'))
      .map((name) => ({ name, text: readFileSync(join(TUTORIAL_CARDS, name), 'utf8') }))
      .filter(({ text }) => lessonIds.has(/^id: (\S+)$/m.exec(text)?.[1] ?? ''));
    expect(lessons).toHaveLength(lessonIds.size);
    const lacking = lessons
      .filter(({ text }) => !/^(Try: |This project is an interactive tutorial)/m.test(text) || !linksIn(text).some((link) => link.href.startsWith('/docs/')))
      .map(({ name }) => name);
    expect(lacking).toEqual([]);
  });
});

// What the story jobs' pages once said of them, when they were not offered.
const NOT_OFFERED = [
  /does not (analy[sz]e|generate|run)[^.]*\byet\b/i,
  /\bnot (in this version|yet (make|run|analy[sz]e|generate))/i,
  /opens? (a new, )?(an )?empty conversation/i,
  /has no story analysis/i,
  /no AI option/i,
];

describe('the documentation and the lessons of the story jobs', () => {
  it('say what the analysis and the outline, timeline and board generation do, not that they are missing', () => {
    const texts = [
      ...pagePaths(DOCS_DIR).map((path) => ({ name: path, text: readFileSync(join(DOCS_DIR, path), 'utf8') })),
      ...readdirSync(TUTORIAL_CARDS)
        .filter((name) => name.endsWith('.md'))
        .map((name) => ({ name, text: readFileSync(join(TUTORIAL_CARDS, name), 'utf8') })),
    ];
    const stale = texts.flatMap(({ name, text }) => NOT_OFFERED.filter((pattern) => pattern.test(text)).map((pattern) => `${name}: ${pattern}`));
    expect(stale).toEqual([]);
  });
});

describe('the fields of the tutorial', () => {
  const BOARDS = join(TUTORIAL_CARDS, '..', 'boards');
  const boards = readdirSync(BOARDS).map((name) => {
    const board = JSON.parse(readFileSync(join(BOARDS, name), 'utf8')) as {
      name: string;
      columns: { placements: { cardId: string }[] }[];
      settings: { cardFaceFields: string[]; emphasizedFields: string[]; publish: { columns: []; includeFields: [] } };
    };
    return { ...board, columns: board.columns.map((column) => ({ id: '', name: '', placements: column.placements.map((p) => ({ card: p.cardId })) })) };
  });
  /** The front matter's field values of a card file (one level of "key: value" under "fields:"). */
  const fieldsOf = (text: string) => {
    const block = /^fields:\n((?:  .*\n)*)/m.exec(text)?.[1] ?? '';
    return Object.fromEntries(
      block
        .split('\n')
        .filter((line) => /^  [^ ]/.test(line))
        .map((line) => {
          const [key, ...rest] = line.trim().split(':');
          const value = rest.join(':').trim();
          return [key, value === 'true' ? true : value === 'false' ? false : value.replace(/^"(.*)"$/, '$1')];
        }),
    );
  };

  it('show on a lesson only the fields of a lesson, and on a character its profile', () => {
    const cards = readdirSync(TUTORIAL_CARDS)
      .filter((name) => name.endsWith('.md'))
      .map((name) => {
        const text = readFileSync(join(TUTORIAL_CARDS, name), 'utf8');
        return { name, id: /^id: (\S+)$/m.exec(text)?.[1] ?? '', fields: fieldsOf(text) };
      });
    const on = (boardName: string) => {
      const board = boards.find((b) => b.name === boardName)!;
      const ids = new Set(board.columns.flatMap((column) => column.placements.map((placement) => placement.card)));
      return cards.filter((card) => ids.has(card.id));
    };
    const lessons = on('Getting Started Tutorial');
    expect(lessons.length).toBeGreaterThan(10);
    for (const lesson of lessons) {
      expect([...(fittingFieldKeys(boards, lesson.id, lesson.fields) ?? ['every field'])].sort(), lesson.name).toEqual(['completedtutorialstep', 'tutorialnotes']);
    }
    for (const character of on('Characters')) expect(fittingFieldKeys(boards, character.id, character.fields)?.has('role'), character.name).toBe(true);
  });

  it('end no lesson with an empty "Tutorial Notes:" line, and give no lesson the fields of a character', () => {
    const schema = (JSON.parse(readFileSync(join(TUTORIAL_CARDS, '..', '.norvi', 'fields.json'), 'utf8')) as { fields: FieldSchema[] }).fields;
    const cards = readdirSync(TUTORIAL_CARDS)
      .filter((name) => name.endsWith('.md'))
      .map((name) => {
        const text = readFileSync(join(TUTORIAL_CARDS, name), 'utf8');
        const body = text.replace(/^---\n[\s\S]*?\n---\n/, '');
        return { name, id: /^id: (\S+)$/m.exec(text)?.[1] ?? '', fields: fieldsOf(text), body };
      });
    const placedOn = (board: (typeof boards)[number]) => new Set(board.columns.flatMap((column) => column.placements.map((placement) => placement.card)));
    const lessonBoard = boards.find((board) => board.name === 'Getting Started Tutorial')!;
    const lessons = cards.filter((card) => placedOn(lessonBoard).has(card.id));
    expect(lessons.length).toBeGreaterThan(10);
    // What a tile shows below its text: the lines of the face fields of each board the card is on.
    const emptyLines = cards.flatMap((card) => {
      const lastLine = card.body.trimEnd().split('\n').pop() ?? '';
      const tileLines = boards
        .filter((board) => placedOn(board).has(card.id))
        .flatMap((board) => faceFieldLines({ fields: card.fields } as CardRecord, board.settings.cardFaceFields, schema).map((line) => line.text));
      return [lastLine, ...tileLines].filter((line) => /^\W*[\w ]+:\W*$/.test(line)).map((line) => `${card.name}: ${line}`);
    });
    expect(emptyLines).toEqual([]);
    // The profile of a character: every field a card of the Characters board holds a value in.
    const characters = boards.find((board) => board.name === 'Characters')!;
    const profile = new Set(cards.filter((card) => placedOn(characters).has(card.id)).flatMap((card) => Object.keys(card.fields)));
    expect(profile.has('wound')).toBe(true);
    const carried = lessons.flatMap((lesson) => Object.keys(lesson.fields).filter((key) => profile.has(key)).map((key) => `${lesson.name}: ${key}`));
    expect(carried).toEqual([]);
    expect(lessonBoard.settings.cardFaceFields.filter((key) => profile.has(key))).toEqual([]);
  });
});

describe('the index builder', () => {
  it('refuses a page without its heading and sorts pages and labels', () => {
    const dir = mkdtempSync(join(tmpdir(), 'docs-index-'));
    mkdirSync(join(dir, 'b'));
    writeFileSync(join(dir, 'b', 'z.md'), '# Zed\r\nBody TEXT\r\n');
    writeFileSync(join(dir, 'a.md'), '# A\n');
    writeFileSync(join(dir, 'categories.json'), '{"b":"Bee","a":"Ay"}');
    const index = buildDocsIndex(dir);
    expect(index.pages).toEqual([
      { path: 'a.md', title: 'A', text: '# A\n' },
      { path: 'b/z.md', title: 'Zed', text: '# Zed\r\nBody TEXT\r\n' },
    ]);
    expect(Object.keys(index.categories)).toEqual(['a', 'b']);
    writeFileSync(join(dir, 'c.md'), 'no heading\n');
    expect(() => buildDocsIndex(dir)).toThrow('c.md does not begin with a level-1 heading');
  });
});
