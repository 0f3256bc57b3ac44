import { describe, expect, it } from 'vitest';
import { chatMarkdownHtml, chatMarkdownRenderer } from './ChatMarkdown';
import { MarkdownStream } from './markdownStream';

const TEXTS: Record<string, string> = {
  paragraphs: 'One line\nand the next.\n\nA second paragraph.\n\n\nA third after two blank lines.\n',
  lists: '- one\n- two\n\n- three, now loose\n\n  still three\n\n1. first\n2. second\n\nAfter.\n\n* a\n\n+ b\n',
  'fenced code spanning blank lines': 'Before:\n\n```ts\nconst a = 1;\n\n\nconst b = "**not bold**";\n```\n\nAfter the code.\n\n~~~\nopen fence to the end\n\n- no list',
  tables: '| Name | Role |\n| --- | :-: |\n| Ann | lead |\n| Bo | *aide* |\nmore row\n\nText after.\n\n| a |\n|---|\n',
  'links and a definition that comes later': 'See [the card](norvi://card/c1?line=2) and [ref][later] and <https://example.org>.\n\nAlso www.example.com/x.\n\n[later]: https://example.org/later "Later"\n\nAnd [later] again. [x](javascript:alert(1))\n',
  'emphasis across lines and blocks': 'Some **bold\ntext** and *em*.\n\n_under\nscore_ and ~~gone~~ and `code *x*`\n\n**not closed\n\nnext** block\n',
  'headings, rules and quotes': '# Title\nSetext\n---\n\nUnder\n===\n\n> quoted\nlazy line\n\n> second quote\n\n***\n\n    indented code\n\n    more of it\n\nend',
  'raw HTML the sanitiser keeps or drops': 'Text <b>bold\n\nstill bold?</b> done.\n\n<div>\nblock\n\n*inside*\n\n</div>\n\n<em>open\n\nparagraph\n\n<script>alert(1)</script>\n\n<!-- a comment\n\nthat goes on -->\n\nlast <table>\n\nafter',
  'line ends of every kind': 'one\r\ntwo\r\rthree\n\r\nfour\r\n\r\n- a\r- b\r\n\r\nend\r',
  'lists that turn loose, change their mark or nest': '- a\n- b\n  - b1\n  - b2\n- c\n\n- d\n+ other mark\n\n3. three\n4) four\n5) five\nlazy line\n# heading\n',
  'a table ended by another block, and one with markup': '| a | b |\n|:--|--:|\n| 1 | 2 |\n| 3 |\n- list after\n\n| x |\n|---|\n| <b>y |\n| z</b> |\n\nend',
  'code fences indented, long and closed by a longer fence': '  ```py\n  def f():\n      return 1\n  ```\n\n````\n```\ninner\n`````\nafter\n\n~~~\n\n\nx\n~~~\n\ntext',
  'a definition met inside a growing list': '- [a][r]\n- two\n\n  [r]: https://example.org/r\n- three [r]\n',
};

// A stand-in for Math.random that gives the same pieces in every run.
function pieces(text: string, seed: number): string[] {
  let state = seed;
  const next = () => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return state / 2147483648;
  };
  const out: string[] = [];
  for (let at = 0; at < text.length; ) {
    const size = 1 + Math.floor(next() * 12);
    out.push(text.slice(at, at + size));
    at += size;
  }
  return out;
}

const drawn = (stream: MarkdownStream) => stream.closed.join('') + stream.open;

describe('a reply drawn as it grows', () => {
  it.each(Object.entries(TEXTS))('%s: cut at every position, both parts give the whole text at once', (_, text) => {
    const whole = chatMarkdownHtml(text);
    for (let cut = 0; cut <= text.length; cut++) {
      const stream = new MarkdownStream(chatMarkdownRenderer);
      stream.update(text.slice(0, cut));
      expect(drawn(stream), `after ${JSON.stringify(text.slice(0, cut))}`).toBe(chatMarkdownHtml(text.slice(0, cut)));
      stream.update(text);
      expect(drawn(stream), `cut after ${JSON.stringify(text.slice(0, cut))}`).toBe(whole);
    }
  });

  it.each(Object.entries(TEXTS))('%s: in random pieces, every step gives its text at once', (_, text) => {
    for (const seed of [1, 7, 42]) {
      const stream = new MarkdownStream(chatMarkdownRenderer);
      let sofar = '';
      for (const piece of pieces(text, seed)) {
        sofar += piece;
        stream.update(sofar);
        expect(drawn(stream), `seed ${seed} at ${JSON.stringify(sofar)}`).toBe(chatMarkdownHtml(sofar));
      }
    }
  });

  // Each about 1,500 updates of 5 characters (each costs a lexing and a sanitising in the test's
  // document, which is slow on a loaded machine).
  const LONG: Record<string, string> = {
    paragraphs: Array.from({ length: 100 }, (_, n) => `Paragraph ${n} with **some** words and a [link](https://example.org/${n}).`).join('\n\n'),
    'a code block': `Code:\n\n\`\`\`js\n${Array.from({ length: 160 }, (_, n) => `const v${n} = f(${n}) < 2;`).join('\n')}\n\`\`\`\n\nAfter.`,
    'a table': `| n | name |\n|---|:-:|\n${Array.from({ length: 160 }, (_, n) => `| ${n} | *row* ${n} |`).join('\n')}\n\nAfter.`,
    'a tight list': Array.from({ length: 160 }, (_, n) => `- item ${n} with [a link](https://example.org/${n})`).join('\n'),
    'a loose list': Array.from({ length: 120 }, (_, n) => `${n + 1}. item ${n} with **some** words`).join('\n\n'),
  };

  it.each(Object.entries(LONG))('%s: keeps what stands as it was and reads again only the open end', (_, text) => {
    let sanitized = 0;
    let lexed = 0;
    const stream = new MarkdownStream({
      ...chatMarkdownRenderer,
      lex: (src, links) => {
        lexed += src.length;
        return chatMarkdownRenderer.lex(src, links);
      },
      sanitize: (html) => {
        sanitized += html.length;
        return chatMarkdownRenderer.sanitize(html);
      },
    });
    const seen: string[] = [];
    const parts: string[] = [];
    for (let at = 0; at < text.length; at += 5) {
      stream.update(text.slice(0, at + 5));
      // A chunk once closed stays the same string, and so does a part of a growing block.
      expect(stream.closed.slice(0, seen.length)).toEqual(seen);
      seen.splice(0, seen.length, ...stream.closed);
      if (stream.grown) {
        expect(stream.grown.parts.slice(0, parts.length)).toEqual(parts);
        parts.splice(0, parts.length, ...stream.grown.parts);
      } else {
        parts.length = 0;
      }
    }
    expect(drawn(stream)).toBe(chatMarkdownHtml(text));
    // Reading the whole text again for each piece would be ~700 times its length.
    expect(lexed).toBeLessThan(text.length * 60);
    expect(sanitized).toBeLessThan(chatMarkdownHtml(text).length * 60);
  });

  it('starts over for a text that does not go on from the last one', () => {
    const stream = new MarkdownStream(chatMarkdownRenderer);
    stream.update('First.\n\nSecond.\n\nThird');
    expect(stream.update('Other.\n\nText').reset).toBe(true);
    expect(drawn(stream)).toBe(chatMarkdownHtml('Other.\n\nText'));
    expect(stream.update('Other.\n\nText goes on').reset).toBe(false);
  });
});
