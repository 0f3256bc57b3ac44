// The words of a card body without its Markdown: what a reader of the page sees, line for line.
// Card tiles preview it and the spelling dialog checks it, so that neither shows the markers the
// editor writes (emphasis, lists, quotes, highlights, inline HTML, escapes, wiki links).

const ENTITIES: Record<string, string> = { nbsp: ' ', amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", '#39': "'" };

// A backslash-escaped character stands for itself; it is put aside in the private-use area
// while the markers are taken out and given back at the end.
const ESCAPED = /\\([!-/:-@[-`{-~])/g;
const SET_ASIDE = 0xe000;
const setAside = (char: string) => String.fromCharCode(SET_ASIDE + char.charCodeAt(0));
const SET_ASIDE_CHARS = /[\ue000-\ue07f]/g;

function entity(name: string): string | null {
  if (name in ENTITIES) return ENTITIES[name];
  const code = /^#x([0-9a-f]+)$/i.exec(name)?.[1] ?? /^#(\d+)$/.exec(name)?.[1];
  if (!code) return null;
  const value = name[1] === 'x' || name[1] === 'X' ? parseInt(code, 16) : parseInt(code, 10);
  return value > 0 && value <= 0x10ffff ? String.fromCodePoint(value) : null;
}

/**
 * A body's text without Markdown: code, images and footnote or reference markers go; links and
 * wiki links leave their text; heading, list, task, quote, rule and table marks, highlight and
 * emphasis runs and inline HTML tags go; entities and escapes become their characters. Lines stay
 * lines, so that the text reads like the page.
 */
export function bodyPlainText(body: string): string {
  return body
    .replace(/\r\n/g, '\n')
    .replace(ESCAPED, (_all, char: string) => setAside(char))
    .replace(/```[\s\S]*?```/g, ' ')
    .replace(/`[^`\n]*`/g, ' ')
    .replace(/!\[[^\]]*\]\([^)]*\)/g, ' ')
    .replace(/\[\[([^\]|\n]*)\|([^\]\n]*)\]\]/g, '$2')
    .replace(/\[\[([^\]\n]*)\]\]/g, '$1')
    .replace(/\[([^\]]*)\]\([^)]*\)/g, '$1')
    .replace(/\[(?:\^[^\]\s]+|@[^\]\n]*)\]/g, '')
    .replace(/<\/?[A-Za-z][^<>\n]*>/g, '')
    .replace(/^#{1,6} */gm, '')
    .replace(/[ \t]*\{\.title\}[ \t]*$/gm, '')
    .replace(/^[ \t]*(?:(?:[-*_][ \t]*){3,}|\|?[ \t]*:?-+:?[ \t]*(?:\|[ \t]*:?-+:?[ \t]*)+\|?[ \t]*)$/gm, '')
    .replace(/^[ \t]*(?:>[ \t]?)+/gm, '')
    .replace(/^[ \t]*(?:[-+*]|\d+[.)])[ \t]+(?:\[[ xX]\][ \t]+)?/gm, '')
    .replace(/^[ \t]*\|(.*)\|[ \t]*$/gm, (_all, cells: string) => cells.replace(/\|/g, ' '))
    .replace(/==/g, '')
    .replace(/[*_~>]+/g, '')
    .replace(/&(#x[0-9a-fA-F]+|#\d+|[a-z]+|#39);/g, (all, name: string) => entity(name) ?? all)
    .replace(SET_ASIDE_CHARS, (char) => String.fromCharCode(char.charCodeAt(0) - SET_ASIDE));
}
