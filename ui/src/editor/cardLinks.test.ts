import { describe, expect, it, vi } from 'vitest';
import { bodyLineFocusOf, classifyLink, isUntitledTitle, locateBodyLine, parseBoardLink, parseCardLink, titleFromBody } from './cardLinks';
import type { Project } from '../native/types';

describe('links of the norvi scheme', () => {
  it('parses card links with and without a line', () => {
    const cases: [string, ReturnType<typeof parseCardLink>][] = [
      ['norvi://card/abc', { cardId: 'abc', line: null }],
      ['  norvi://card/abc?line=12.9 ', { cardId: 'abc', line: 12 }],
      ['norvi://card/a%20b', { cardId: 'a b', line: null }],
      ['norvi://card/a/b', { cardId: 'a/b', line: null }],
      ['norvi://card/abc?line=0', null],
      ['norvi://card/abc?line=-3', null],
      ['norvi://card/abc?line=', null],
      ['norvi://card/abc?line=x', null],
      ['norvi://card/%E0%A4%A', null],
      ['norvi://card/', null],
      ['NORVI://card/abc', null],
      ['norvi://board/abc', null],
    ];
    for (const [text, link] of cases) expect(parseCardLink(text), text).toEqual(link);
    expect(parseBoardLink('norvi://board/b1')).toEqual({ boardId: 'b1' });
    expect(parseBoardLink('norvi://card/b1')).toBeNull();
  });

  it('reads the links where the web engine gives unknown schemes no host', () => {
    // The desktop window's engine reads "norvi://card/abc" as the path "//card/abc" without a host.
    class HostlessUrl extends URL {
      get host() {
        return this.protocol === 'norvi:' ? '' : super.host;
      }
      get pathname() {
        return this.protocol === 'norvi:' ? this.href.slice('norvi:'.length).split(/[?#]/)[0] : super.pathname;
      }
    }
    vi.stubGlobal('URL', HostlessUrl);
    try {
      expect(parseCardLink('norvi://card/abc?line=2#x')).toEqual({ cardId: 'abc', line: 2 });
      expect(parseBoardLink('norvi://board/b1')).toEqual({ boardId: 'b1' });
      expect(classifyLink('norvi://card/gone', null)).toEqual({ kind: 'card', cardId: 'gone', line: null });
    } finally {
      vi.unstubAllGlobals();
    }
  });

  it('classifies a card link by what the project holds under its id', () => {
    const project = {
      name: 'P',
      cards: [{ id: 'c1', title: 'A' }],
      boards: [{ id: 'b1', name: 'B', columns: [{ id: 'col1', name: 'C' }] }],
    } as Project;
    expect(classifyLink('norvi://card/c1?line=2', project)).toEqual({ kind: 'card', cardId: 'c1', line: 2 });
    expect(classifyLink('norvi://card/b1', project)).toEqual({ kind: 'board', boardId: 'b1' });
    expect(classifyLink('norvi://card/col1', project)).toBe('plain');
    expect(classifyLink('norvi://card/gone', project)).toEqual({ kind: 'card', cardId: 'gone', line: null });
    expect(classifyLink('https://example.com', project)).toBeNull();
  });

  it('locates a line of a body', () => {
    expect(locateBodyLine('', 5)).toEqual({ lineCount: 1, nearest: 1, stale: true, offset: 0 });
    expect(locateBodyLine('ab\r\ncde\nf', 3)).toEqual({ lineCount: 3, nearest: 3, stale: false, offset: 8 });
    expect(locateBodyLine('a\nb', 0.5)).toMatchObject({ nearest: 1, stale: true });
  });

  it.each([
    [null, null],
    [0, null],
    [-2, null],
    [Number.NaN, null],
    [3, { card: 'c', line: 3, stale: false }],
    [3.7, { card: 'c', line: 3, stale: false }],
    // Past the end: the last line, stale.
    [9, { card: 'c', line: 5, stale: true }],
  ])('the body-line focus of line %s is %o', (line, focus) => expect(bodyLineFocusOf('c', 'a\n\nb\nc\nd', line)).toEqual(focus));
});

describe('titles from bodies', () => {
  it('takes the first words of the cleaned text', () => {
    const cases: [string, string][] = [
      ['# Heading words\n\n**Bold** and [a link](https://x.org) here', 'Heading words Bold and a link'],
      ['```\ncode only\n```', ''],
      ['Incomprehensibilities notwithstanding, extraordinarily uncharacteristically long words', 'Incomprehensibilities notwithstanding,'],
      ['![pic](a.png) Four words right here.', 'Four words right here.'],
      ['Supercalifragilisticexpialidociouslyandthensomemorecharacters', 'Supercalifragilisticexpialidociouslyandthensomem'],
    ];
    for (const [body, title] of cases) expect(titleFromBody(body), body).toBe(title);
    expect(isUntitledTitle('  untitled ')).toBe(true);
    expect(isUntitledTitle('Untitled two')).toBe(false);
  });
});
