// The bodies the publishing tests publish to every format (publish/tests/card_body_cases.json),
// each with the text the editor shows for it: every text of typedTexts.ts typed in every place
// the writer knows, and bodies holding code, raw HTML the editor keeps as written and a table
// with its columns aligned. The file is what the editor writes and shows now; after a change
// here or in the editor, write it again with NORVI_WRITE_BODY_CASES=1 npx vitest run publishedBodies.
import { describe, expect, it } from 'vitest';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { escapeAttribute, KEPT_SOURCE, readCardBody, TEXT_PLACES, writeCardBody } from './bodyFormat';
import { editorWith } from './testEditors';
import { TYPED_PLACES, TYPED_TEXTS } from './typedTexts';

const CASES_FILE = join(process.cwd(), '..', 'publish', 'tests', 'card_body_cases.json');

const WRITTEN_BODIES: [string, string][] = [
  ['highlights and wiki links in code spans', 'Test `a == b && c == d` and `[[ -f x ]]`.'],
  ['highlights and wiki links in a code block', '```\nif [[ -f x ]] && [[ $a == "b" ]]; then\n  echo ==x== [[Anna|A]]\nfi\n```'],
  ['a title line, block tags, a caption and a comment in a code block', '```\n# A {.title}\n<callout>\nx\n</callout>\n<caption>c</caption>\n%%x%%\n```'],
  ['block tags in code spans', 'Use `<caption>x</caption>` or `<aside>` and `<callout>`.'],
  ['a block tag in code in a quote', '> ```\n> <callout>\n> ```'],
  ['code in a callout', '<callout>\n```\n</callout>\n```\n</callout>'],
  ['a paragraph aligned', '<p align="center">Centered</p>'],
  ['a link opening elsewhere', 'See <a href="https://example.org" target="_blank">it</a>.'],
  ['a callout of a class', '<callout class="wide">\nA note\n</callout>'],
  ['a table with its columns aligned', '| a | b | c |\n| :---: | ---: | :--- |\n| 1 | 2 | 3 |'],
];

const BLOCKS = 'p, h1, h2, h3, h4, h5, h6, li, pre, div, td, th, blockquote';

/**
 * The text the editor shows for a body, as a published book lays it out: blocks apart, a
 * caption after its label ("Figure. "), and raw HTML kept as written by what its elements show.
 */
function shownText(body: string): string {
  const box = document.createElement('template');
  box.innerHTML = readCardBody(body, true, null);
  box.content.querySelectorAll(`[${KEPT_SOURCE}]`).forEach((kept) => {
    const source = document.createElement('template');
    source.innerHTML = kept.getAttribute(KEPT_SOURCE) ?? '';
    kept.replaceWith(source.content.textContent ?? '');
  });
  box.content.querySelectorAll('p.caption').forEach((caption) => {
    const label = caption.getAttribute('data-label') ?? '';
    caption.prepend(`${label.charAt(0).toUpperCase()}${label.slice(1)}. `);
  });
  box.content.querySelectorAll(BLOCKS).forEach((block) => block.append(' '));
  return (box.content.textContent ?? '').replace(/\s+/g, ' ').trim();
}

function cases() {
  const typed = Object.keys({ paragraph: 0, ...TEXT_PLACES }).flatMap((place) =>
    TYPED_TEXTS.map((text) => {
      const body = writeCardBody(editorWith(TYPED_PLACES[place as keyof typeof TYPED_PLACES](escapeAttribute(text))).getHTML());
      return { name: `${JSON.stringify(text)} typed in a ${place}`, body };
    }),
  );
  const written = WRITTEN_BODIES.map(([name, body]) => ({ name, body }));
  return [...typed, ...written].map((found) => ({ ...found, shown: shownText(found.body) }));
}

describe('the bodies published to every format', () => {
  it('are the ones the editor writes, with the text it shows', () => {
    const made = `${JSON.stringify(cases(), null, 2)}\n`;
    if (process.env.NORVI_WRITE_BODY_CASES) writeFileSync(CASES_FILE, made);
    expect(readFileSync(CASES_FILE, 'utf8') === made, `write ${CASES_FILE} again: NORVI_WRITE_BODY_CASES=1 npx vitest run publishedBodies`).toBe(true);
  });
});
