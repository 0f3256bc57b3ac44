// The texts an author types that read as markup, and the places of a body they are typed in:
// the editor's tests read each back as typed, the publishing tests publish each
// (publish/tests/card_body_cases.json, written from these by publishedBodies.test.ts).
import type { TEXT_PLACES } from './bodyFormat';

/** The editor HTML of one place of each kind holding a text (every place whose text the writer
 * writes as it stands, and a paragraph, whose text the Markdown writer escapes). */
export const TYPED_PLACES: Record<keyof typeof TEXT_PLACES | 'paragraph', (html: string) => string> = {
  paragraph: (html) => `<p>${html}</p>`,
  titleHeading: (html) => `<h1 class="title">${html}</h1>`,
  caption: (html) => `<p class="caption" data-label="figure">${html}</p>`,
  wikiLink: (html) => `<p>See <a href="wiki:Anna">${html}</a> now.</p>`,
};

export const TYPED_TEXTS = [
  '<kbd>', '<br>', 'a <b>bold</b> claim', '<!-- x -->', '<!-- open', 'x < y > z', 'a<b', '&amp;', '&copy;', '&#169;',
  '<callout>x</callout>', 'a &nosuch; b', '</caption>', 'a ==marked== word', 'a \\<kbd> key', '<span style="font-size: 2em">s</span>',
  '<aside>', '==x==', '\\==x==', 'a\\&copy;',
  // Markdown's own marks and escapes, which a paragraph's writer escapes and the other places take as they stand.
  '*x*', '**x**', '_x_', '`x`', '~~x~~', '[x](y)', 'a \\ b', '\\*x\\*',
];
