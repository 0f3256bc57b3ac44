// The card body format: the text stored in a card's file and the editor HTML it reads into.
// Prose cards are Markdown with the editor's own constructs (title lines, highlights, sizes,
// wiki links, callouts, asides, captions, sized images, tables, task lists); screenplay cards
// hold one line per screenplay element. Reading goes through marked, writing through turndown;
// every HTML that reaches the editor is sanitised first.
import DOMPurify from 'dompurify';
import { Marked } from 'marked';
import TurndownService from 'turndown';
import { projectFileUrl } from '../native/bridge';

export const FONT_SIZE_STEPS = ['0.75em', '0.875em', '1em', '1.125em', '1.25em', '1.5em', '1.75em', '2em'] as const;
export const IMAGE_EXTENSIONS = ['png', 'jpg', 'jpeg', 'gif', 'webp', 'svg', 'bmp', 'avif'];
export const WIKI_PREFIX = 'wiki:';

// HTML is parsed in a document of its own, made once, where it runs no script and loads nothing.
let inertDocument: Document | null = null;

const escapeText = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
/** Text made safe to stand in HTML, as an element's text or a double-quoted attribute value. */
export const escapeAttribute = (text: string) => escapeText(text).replace(/"/g, '&quot;');

// Links the editor keeps: the web, mail, wiki targets, the app's own files and relative paths.
const ALLOWED_URI = /^(?:(?:https?|mailto|wiki|norvi|norvi-app):|[^a-z]|[a-z+.-]+(?:[^a-z+.\-:]|$))/i;

/** Whether a link address is one a body keeps (the sanitiser drops any other). */
export const isAllowedLinkAddress = (address: string) => address.trim() !== '' && ALLOWED_URI.test(address.trim());

/** The attribute of a picture that holds an address the page does not load, as written. */
export const KEPT_REFERENCE = 'data-reference';
/** The address a picture's Markdown is written with: its source, else its kept reference. */
const imageAddress = (img: Element) => img.getAttribute('src') || img.getAttribute(KEPT_REFERENCE) || '';

// What a body may not bring into a page, wherever it is shown: style sheets and document
// settings (they would restyle the whole window), embedded frames and objects, media and forms
// with their controls.
export const FORBIDDEN_BODY_TAGS = [
  'style', 'link', 'meta', 'base', 'template', 'noscript',
  'iframe', 'frame', 'frameset', 'object', 'embed', 'portal',
  'audio', 'video', 'source', 'track',
  'form', 'input', 'button', 'select', 'option', 'optgroup', 'datalist', 'textarea', 'fieldset', 'legend', 'output', 'dialog',
];

/** The elements a body loses with what they hold, besides those the sanitiser drops so by itself. */
const DROPPED_WITH_WHAT_THEY_HOLD = ['audio', 'video', 'button', 'select', 'datalist', 'textarea', 'output', 'object'];

/**
 * The one sanitising configuration of card bodies: every surface that shows a body (the editor,
 * the page previews, pasted HTML) goes through it. A task item's checkbox is read into the
 * item's state before the sanitiser runs (see `markTaskItems`).
 */
const SANITIZING = {
  ALLOWED_URI_REGEXP: ALLOWED_URI,
  ADD_ATTR: ['target'],
  FORBID_TAGS: FORBIDDEN_BODY_TAGS,
  // Controls and media go with what they hold (a button's label, a list's options, a fallback text).
  ADD_FORBID_CONTENTS: DROPPED_WITH_WHAT_THEY_HOLD,
};

/**
 * The elements whose start tag takes in all that follows it until their own end tag: those read
 * as raw text and those the sanitiser then drops with what they hold. Written into a body and
 * never closed (a "<textarea>" in prose, a card file another program wrote), one would take the
 * rest of the card with it, and the next save would write the card without it.
 */
export const UNCLOSED_TAKES_THE_REST = [
  'script', 'style', 'xmp', 'iframe', 'noembed', 'noframes', 'noscript', 'title', 'plaintext', 'template',
  ...DROPPED_WITH_WHAT_THEY_HOLD,
];
// What follows this one is its text whatever comes after: it never ends.
const NEVER_ENDS = 'plaintext';
const TAKING_START = new RegExp(`<(${UNCLOSED_TAKES_THE_REST.join('|')})(?=[\\s/>])`, 'gi');

/** Whether an end tag of the element (lower case) starts at `at` of the lower-cased HTML. */
const endTagAt = (lower: string, at: number, name: string) => {
  const after = lower.charAt(at + 2 + name.length);
  return lower.startsWith(name, at + 2) && (after === '' || after === '>' || after === '/' || /\s/.test(after));
};

/**
 * The HTML with the start tag of every element of `UNCLOSED_TAKES_THE_REST` that no end tag of its
 * own follows written as text, so that what follows it stays the body's.
 */
export function unclosedAsText(html: string): string {
  TAKING_START.lastIndex = 0;
  if (!TAKING_START.test(html)) return html;
  const lower = html.toLowerCase();
  const lastEnd = new Map<string, number>();
  const lastEndOf = (name: string) => {
    let found = lastEnd.get(name);
    if (found === undefined) {
      found = -1;
      for (let at = lower.lastIndexOf('</' + name); at >= 0; at = at === 0 ? -1 : lower.lastIndexOf('</' + name, at - 1)) {
        if (endTagAt(lower, at, name)) {
          found = at;
          break;
        }
      }
      lastEnd.set(name, found);
    }
    return found;
  };
  return html.replace(TAKING_START, (start: string, name: string, offset: number) => {
    const element = name.toLowerCase();
    return element !== NEVER_ENDS && lastEndOf(element) > offset ? start : `&lt;${name}`;
  });
}

/**
 * Sanitises HTML bound for the editor: scripts, handlers, foreign schemes, style sheets, media and
 * forms go. A kept piece's text (a comment, raw HTML, copied from a card) stays its element's: it
 * is only ever shown as text, and the sanitiser would drop the attribute of a text holding "-->".
 */
export function sanitizeEditorHtml(html: string): string {
  if (!html.includes(KEPT_SOURCE)) return DOMPurify.sanitize(unclosedAsText(html), SANITIZING) as string;
  const box = parseHtml(html);
  const kept = Array.from(box.querySelectorAll(`[${KEPT_SOURCE}]`), (element) => {
    const text = element.getAttribute(KEPT_SOURCE) ?? '';
    element.setAttribute(KEPT_SOURCE, '');
    return [element, text] as const;
  });
  DOMPurify.sanitize(box, { ...SANITIZING, IN_PLACE: true });
  for (const [element, text] of kept) if (box.contains(element) && element.hasAttribute(KEPT_SOURCE)) element.setAttribute(KEPT_SOURCE, text);
  return box.innerHTML;
}


function parseHtml(html: string): HTMLElement {
  inertDocument ??= document.implementation.createHTMLDocument('');
  const box = inertDocument.createElement('div');
  box.innerHTML = unclosedAsText(html);
  return box;
}

/**
 * HTML parsed and then sanitised where it lies, as `sanitizeEditorHtml` does, in one parse;
 * `prepare` sees the parsed HTML first.
 */
function parseSanitized(html: string, prepare?: (box: HTMLElement) => void): HTMLElement {
  const box = parseHtml(html);
  prepare?.(box);
  DOMPurify.sanitize(box, { ...SANITIZING, IN_PLACE: true });
  return box;
}

// ---------------------------------------------------------------------------------------------
// Wiki links

/** The target of a wiki link's inner text: the part before its first "|", trimmed. */
const wikiTargetOf = (inner: string) => (inner.includes('|') ? inner.slice(0, inner.indexOf('|')) : inner).trim();

// Markdown's punctuation: any of it may open a construct (emphasis, code, a link, an escape, an
// address read as a link).
const ASCII_PUNCTUATION = /[!-/:-@[-`{-~]/g;

/**
 * HTML of a text that the Markdown reader around it takes as it stands: every punctuation
 * character as a character reference, which opens no construct and reads as the character.
 */
const literalHtml = (text: string) => text.replace(ASCII_PUNCTUATION, (char) => `&#${char.charCodeAt(0)};`);

/** The anchor HTML of one "[[target|label]]", or null when its target is empty. Its text (the label, else the target) is taken as it stands. */
function wikiAnchor(shielded: string): string | null {
  const inner = unshield(shielded);
  const bar = inner.indexOf('|');
  const target = wikiTargetOf(inner);
  const label = bar < 0 ? '' : inner.slice(bar + 1).trim();
  if (!target) return null;
  return `<a href="${WIKI_PREFIX}${encodeURIComponent(target)}">${literalHtml(label ? unescapeLiteral(label) : target)}</a>`;
}

// "[[", the inner text (no line break, and no "]" but one alone: a label may hold a "]"), "]]".
const WIKI_LINK = /\[\[((?:[^\]\n]|\](?!\]))+)\]\]/g;

function wikiLinksToAnchors(text: string, escapeRest: boolean, made: (source: string, html: string) => string = (_source, html) => html): string {
  let out = '';
  let last = 0;
  for (const match of text.matchAll(WIKI_LINK)) {
    const anchor = wikiAnchor(match[1]);
    if (anchor === null) continue;
    const before = text.slice(last, match.index);
    out += (escapeRest ? escapeText(before) : before) + made(match[0], anchor);
    last = match.index! + match[0].length;
  }
  const rest = text.slice(last);
  return out + (escapeRest ? escapeText(rest) : rest);
}

/** The title a wiki anchor's href names: the decoded rest after the prefix (the raw rest when it does not decode). */
export function wikiTarget(href: string): string {
  const rest = href.slice(WIKI_PREFIX.length);
  try {
    return decodeURIComponent(rest);
  } catch {
    return rest;
  }
}

const wikiMarkdown = (target: string, label: string) =>
  label && label !== target ? `[[${target}|${label}]]` : `[[${target}]]`;

// ---------------------------------------------------------------------------------------------
// Attachments

/** The attachment file a path names ("attachments/<file>"), or null. */
export function attachmentFile(path: string | null | undefined): string | null {
  if (!path) return null;
  let decoded = path;
  try {
    decoded = decodeURIComponent(path);
  } catch {
    // An undecodable path is looked at as it stands.
  }
  decoded = decoded.replace(/\\/g, '/');
  const at = decoded.toLowerCase().lastIndexOf('attachments/');
  if (at < 0) return null;
  const file = decoded.slice(at + 'attachments/'.length).split(/[?#]/)[0];
  return file || null;
}

const extensionOf = (name: string) => (name.includes('.') ? name.slice(name.lastIndexOf('.') + 1).toLowerCase() : '');
export const isImageFile = (name: string) => IMAGE_EXTENSIONS.includes(extensionOf(name));

function attachmentUrl(root: string | null | undefined, file: string): string {
  if (!root || typeof window === 'undefined' || !window.__norviHost) return `attachments/${file}`;
  return projectFileUrl(`${root.replace(/[/\\]+$/, '')}/attachments/${file}`);
}

// ---------------------------------------------------------------------------------------------
// Reading prose bodies

const markedFor = (breaks: boolean) => new Marked({ gfm: true, breaks });
const markedBreaks = markedFor(true);
const markedPlain = markedFor(false);

function markdownPiece(text: string, breaks: boolean): string {
  if (text.trim() === '') return '<p></p>';
  return (breaks ? markedBreaks : markedPlain).parse(text, { async: false }) as string;
}

const BLOCK_TAGS = ['callout', 'aside', 'caption'] as const;

// A caption's text, which the reader takes as it stands, and the characters for private use that
// stand for its "=" and "[" (and for the "=" of a wiki link) while the highlights and wiki links
// of the rest are read.
const CAPTION_TEXT = /(<caption(?:\s[^>]*)?>)([\s\S]*?)<\/caption>/gi;
const SHIELDED: Record<string, string> = { '=': '\uE002', '[': '\uE003' };
const shield = (char: string) => SHIELDED[char];
const unshield = (text: string) => text.replace(/\uE002/g, '=').replace(/\uE003/g, '[');

/** Whether the character at `at` is escaped by the backslashes before it. */
function escapedAt(text: string, at: number): boolean {
  let slashes = 0;
  while (at - slashes - 1 >= 0 && text.charAt(at - slashes - 1) === '\\') slashes += 1;
  return slashes % 2 === 1;
}

/** Where `needle` first stands from `from` with its first character not escaped, or -1. */
function unescapedIndexOf(text: string, needle: string, from: number): number {
  let at = text.indexOf(needle, from);
  while (at >= 0 && escapedAt(text, at)) at = text.indexOf(needle, at + 1);
  return at;
}

function readBlocks(text: string, breaks: boolean): string {
  let out = '';
  let pending = '';
  let rest = text;
  const flush = () => {
    if (pending.trim() !== '') out += markdownPiece(pending, breaks);
    pending = '';
  };
  for (;;) {
    const found = /<(callout|aside|caption)/i.exec(rest);
    if (!found) break;
    if (escapedAt(rest, found.index)) {
      pending += rest.slice(0, found.index + 1);
      rest = rest.slice(found.index + 1);
      continue;
    }
    const name = found[1].toLowerCase() as (typeof BLOCK_TAGS)[number];
    pending += rest.slice(0, found.index);
    const fromTag = rest.slice(found.index);
    const opening = new RegExp(`^<${name}(\\s[^>]*)?>`, 'i').exec(fromTag);
    const closeAt = opening ? unescapedIndexOf(fromTag.toLowerCase(), `</${name}>`, opening[0].length) : -1;
    if (!opening || closeAt < 0) {
      // Not a block: the "<" stays as text and the scan goes on after it.
      pending += '&lt;';
      rest = fromTag.slice(1);
      continue;
    }
    flush();
    const inner = fromTag.slice(opening[0].length, closeAt);
    if (name === 'caption') {
      const label = /\slabel\s*=\s*(?:"([^"]*)"|'([^']*)')/i.exec(opening[1] ?? '');
      const value = (label?.[1] ?? label?.[2] ?? '').trim() || 'figure';
      out += `<p class="caption" data-label="${escapeAttribute(value)}">${escapeText(unescapeLiteral(unshield(inner.trim())))}</p>`;
    } else {
      out += `<div class="${name}">${markdownPiece(inner, breaks)}</div>`;
    }
    rest = fromTag.slice(closeAt + name.length + 3);
  }
  pending += rest;
  if (pending.trim() !== '' || out === '') out += markdownPiece(pending, breaks);
  return out;
}

/**
 * A picture whose address the page does not load (a file of another machine, a scheme of
 * its own) keeps the address as written in `data-reference`, without a source: the picture is
 * not shown, and the body is written back with the reference as it was.
 */
function keepUnloadedImageReferences(body: HTMLElement): void {
  body.querySelectorAll('img[src]').forEach((img) => {
    const src = img.getAttribute('src') ?? '';
    if (src.trim() === '' || isAllowedLinkAddress(src)) return;
    img.setAttribute(KEPT_REFERENCE, src);
    img.removeAttribute('src');
  });
}

/** What the body reader prepares before the sanitiser runs. */
function prepareProse(body: HTMLElement): void {
  markTaskItems(body);
  keepUnloadedImageReferences(body);
}

/** Marked's task lists in the editor's form: each item's checkbox becomes the item's state. */
function markTaskItems(body: HTMLElement): void {
  body.querySelectorAll('li').forEach((li) => {
    const box = li.querySelector(':scope > input[type="checkbox"], :scope > p:first-child > input[type="checkbox"]');
    if (!box) return;
    li.setAttribute('data-type', 'taskItem');
    li.setAttribute('data-checked', box.hasAttribute('checked') ? 'true' : 'false');
    box.remove();
    li.parentElement?.setAttribute('data-type', 'taskList');
  });
}

/** Attachment images pointed at the project's files. */
function finishReadHtml(body: HTMLElement, root: string | null | undefined): string {
  body.querySelectorAll('img').forEach((img) => {
    const file = attachmentFile(img.getAttribute('src')) ?? attachmentFile(img.getAttribute('data-attachment'));
    if (!file || !isImageFile(file)) return;
    img.setAttribute('src', attachmentUrl(root, file));
    img.setAttribute('data-attachment', `attachments/${file}`);
  });
  return body.innerHTML;
}

/** Whether the prose reader has read a body (and so has paid its one-time setup). */
let proseRead = false;

// ---------------------------------------------------------------------------------------------
// Kept source: HTML comments and the raw HTML the reader does not read

/**
 * The attribute of the element that stands for a piece of a body's text kept as written: an
 * HTML comment ("<!-- … -->"), or raw HTML whose elements the reader does not read (a frame, a
 * video, a form, a "details" block, a "div", a "kbd", a script). It holds the piece's exact
 * text, which the editor shows as text (none of its elements reaches the page, no address of it
 * is loaded) and the writer writes back where it stood. The sanitiser drops or flattens those
 * elements, and the body would lose them at its next save.
 */
export const KEPT_SOURCE = 'data-kept-source';

// A comment as Markdown reads one, "<!-->" and "<!--->" included.
const COMMENT = /<!--(?:>|->|[\s\S]*?-->)/y;
// An opening and a closing tag as Markdown reads raw HTML: the name, then the attributes (each
// value unquoted, in single or in double quotes).
const OPEN_TAG = /<([a-z][a-z0-9-]*)((?:\s+[a-z_:][\w.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*)\s*(\/?)>/iy;
const CLOSE_TAG = /<\/([a-z][a-z0-9-]*)\s*>/iy;
// Where a "<" of the text starts what Markdown reads as markup rather than text: a comment, a
// declaration or a processing instruction, an autolink, a tag, the start of an HTML block, or a
// tag not yet closed where the text ends (what follows it, a break or another run, may close it).
const MARKUP_OPENING = /<(?:!--|![A-Za-z]|!\[CDATA\[|\?)/y;
const AUTOLINK = /<(?:[A-Za-z][A-Za-z0-9+.-]{1,31}:[^\s<>]*|[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9][A-Za-z0-9.-]*)>/y;
const TAG_TO_THE_END = /<\/?[a-z][a-z0-9-]*(?:\s+[a-z_:][\w.:-]*(?:\s*=\s*(?:[^\s"'=<>`]+|'[^']*'|"[^"]*"))?)*\s*\/?$/iy;
const HTML_BLOCK_START = new RegExp(
  '<\\/?(?:address|article|aside|base|basefont|blockquote|body|callout|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|' +
    'fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|' +
    'meta|nav|noframes|ol|optgroup|option|p|param|pre|script|search|section|style|summary|table|tbody|td|textarea|tfoot|th|thead|' +
    'title|tr|track|ul)(?=[\\s/>]|$)',
  'iy',
);
// What Markdown passes on as a character reference ("&amp;", "&#169;", "&#xA9;", "&nosuch;").
const REFERENCE = /&(#\d{1,7};|#[xX][0-9a-fA-F]{1,6};|\w+;)/g;
const referenceReads = new Map<string, boolean>();

/** Whether a character reference as Markdown passes it on reads as a character (else it stays its text). */
function readsAsCharacter(reference: string): boolean {
  let reads = referenceReads.get(reference);
  if (reads === undefined) {
    inertDocument ??= document.implementation.createHTMLDocument('');
    const box = inertDocument.createElement('div');
    box.innerHTML = reference;
    reads = box.textContent !== reference;
    referenceReads.set(reference, reads);
  }
  return reads;
}
// A "==" that opens a highlight the reader reads ("==marked=="), not escaped already.
const HIGHLIGHT_START = /(?<!\\)==(?=[^=\n]+==)/g;

// A "~" or "~~" that opens a strike-through the reader reads ("~~gone~~"), not escaped already.
const STRIKE_START = /(?<![\\~])~~?(?=[^\s~](?:[^\n]*?[^\s~\\])?(?<!~)~~?(?!~))/g;

/** Whether the "<" at `at` of the text is read as markup (see above), not as the character. */
function markupAt(text: string, at: number): boolean {
  const startsHere = (pattern: RegExp) => {
    pattern.lastIndex = at;
    return pattern.test(text);
  };
  return [MARKUP_OPENING, AUTOLINK, OPEN_TAG, CLOSE_TAG, HTML_BLOCK_START, TAG_TO_THE_END].some(startsHere);
}

/**
 * Text the author typed, as the prose writer escapes it (turndown has escaped Markdown's own
 * characters, backslashes included): a "<" or an "&" that would be read as HTML, a comment or a
 * character reference, and a "==" that would be read as a highlight, get a backslash, so that
 * the text reads back as typed. Any other "<" and "&" stays as it is.
 */
function escapeMarkup(text: string): string {
  let out = '';
  let last = 0;
  for (let at = text.indexOf('<'); at >= 0; at = text.indexOf('<', at + 1)) {
    if (!markupAt(text, at) || (!commentsCanClose && text.startsWith(UNCLOSED_COMMENT, at))) continue;
    out += `${text.slice(last, at)}\\`;
    last = at;
  }
  return (out + text.slice(last))
    .replace(REFERENCE, (reference: string) => (readsAsCharacter(reference) ? `\\${reference}` : reference))
    .replace(HIGHLIGHT_START, '\\==')
    .replace(STRIKE_START, (run: string) => run.replace(/~/g, '\\~'));
}

/**
 * The text of a place the reader takes literally (a title line, a caption, a wiki link's text),
 * with each "<" that would be read as markup escaped by a backslash (and the backslashes right
 * before it doubled); `unescapeLiteral` reads it back.
 */
export function escapeLiteral(text: string): string {
  if (!text.includes('<')) return text;
  return text.replace(/(\\*)</g, (all: string, slashes: string, offset: number) =>
    markupAt(text, offset + slashes.length) ? `${slashes}${slashes}\\<` : all,
  );
}

/** The text of a literal place as written by `escapeLiteral`, read back. */
export function unescapeLiteral(text: string): string {
  if (!text.includes('\\<')) return text;
  return text.replace(/(\\+)</g, (all: string, slashes: string, offset: number) =>
    slashes.length % 2 === 1 && markupAt(text, offset + slashes.length) ? `${slashes.slice((slashes.length + 1) / 2)}<` : all,
  );
}

// What stands for a kept piece while the rest of the text is read or written: characters for
// private use around its number, which neither Markdown nor HTML gives a meaning.
const KEPT_MARK = /\uE000(\d+)\uE001/g;
const keptMark = (index: number) => `\uE000${index}\uE001`;

// A "<!--" that no "-->" closes: read as a comment it would take the rest of the card with it.
const UNCLOSED_COMMENT = '<!--';

/**
 * The elements the reader reads on purpose: the editor's own nodes and marks, the tags this
 * program writes (underline, superscript, subscript, strike-through, highlights, sizes, callouts,
 * asides, captions, pictures, breaks) and tables. Raw HTML of any other element is kept as written.
 */
const READ_ELEMENTS = new Set([
  'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'blockquote', 'ul', 'ol', 'li', 'pre', 'code', 'hr', 'br',
  'b', 'strong', 'i', 'em', 'u', 's', 'strike', 'del', 'sup', 'sub', 'mark', 'img',
  'table', 'thead', 'tbody', 'tfoot', 'tr', 'th', 'td',
  ...BLOCK_TAGS,
]);
// A span's style as the editor writes a text size.
const SIZE_STYLE = /^\s*font-size\s*:\s*([^;]*?)\s*;?\s*$/i;
const anyValue = () => true;

/**
 * The attributes of the read elements that the document holds and the writer writes back, with
 * the values it holds them with. Raw HTML of a read element carrying any other attribute (a
 * paragraph's alignment, a link's target, a picture's class, a span's colour) is kept as written,
 * as that of an element the reader does not read, so that nothing of it is lost at the next save.
 */
export const HELD_ATTRIBUTES: Readonly<Record<string, Readonly<Record<string, (value: string) => boolean>>>> = {
  a: { href: isAllowedLinkAddress, title: anyValue },
  img: { src: (value) => value.trim() !== '', alt: anyValue, title: anyValue, width: (value) => imageWidth(value) !== null },
  span: { style: (value) => (FONT_SIZE_STEPS as readonly string[]).includes(SIZE_STYLE.exec(value)?.[1] ?? '') },
  ol: { start: (value) => /^\s*\d{1,9}\s*$/.test(value) },
  caption: { label: anyValue },
};
// The attribute without which an element means nothing here: a span is read for its text size
// alone, a link for its address, a picture for its source.
const REQUIRED_ATTRIBUTE: Readonly<Record<string, string>> = { span: 'style', a: 'href', img: 'src' };
const ATTRIBUTE = /\s+([a-z_:][\w.:-]*)(?:\s*=\s*(?:([^\s"'=<>`]+)|'([^']*)'|"([^"]*)"))?/iy;

/** The attributes of a tag's attribute text (as `OPEN_TAG` takes it), by lower-case name. */
function tagAttributes(attributes: string): Map<string, string> {
  const found = new Map<string, string>();
  ATTRIBUTE.lastIndex = 0;
  for (let match = ATTRIBUTE.exec(attributes); match; match = ATTRIBUTE.exec(attributes)) {
    const name = match[1].toLowerCase();
    // A name given twice is not one the document holds twice: the tag is kept as written.
    found.set(found.has(name) ? ' twice' : name, match[2] ?? match[3] ?? match[4] ?? '');
  }
  return found;
}

/** Whether raw HTML of the element, with these attributes, is read into the document (else kept as written). */
function isReadElement(name: string, attributes: string): boolean {
  if (!READ_ELEMENTS.has(name) && name !== 'span' && name !== 'a') return false;
  const held = HELD_ATTRIBUTES[name] ?? {};
  const given = tagAttributes(attributes);
  const required = REQUIRED_ATTRIBUTE[name];
  if (required !== undefined && !given.has(required)) return false;
  return [...given].every(([attribute, value]) => held[attribute]?.(value) ?? false);
}

// The parts of a table: a table is read only when all of them are.
const TABLE_PARTS = new Set(['thead', 'tbody', 'tfoot', 'tr', 'th', 'td', 'caption', 'colgroup', 'col']);

/** Whether every part tag of the table's text (from its start tag to its end) is one the reader reads. */
function tablePartsRead(text: string): boolean {
  for (let at = text.indexOf('<', 1); at >= 0; at = text.indexOf('<', at + 1)) {
    OPEN_TAG.lastIndex = at;
    const open = OPEN_TAG.exec(text);
    if (open && TABLE_PARTS.has(open[1].toLowerCase()) && !isReadElement(open[1].toLowerCase(), open[2])) return false;
  }
  return true;
}

// Elements that have no end tag.
const VOID_ELEMENTS = new Set([
  'area', 'base', 'br', 'col', 'embed', 'hr', 'img', 'input', 'keygen', 'link', 'meta', 'param', 'source', 'track', 'wbr',
]);
// Elements whose text is not Markdown: they go on to their end tag, across blank lines (a
// preformatted block's blank lines are its own).
const RAW_TEXT_ELEMENTS = new Set(['script', 'style', 'textarea', 'xmp', 'title', 'noembed', 'noframes', 'pre']);

/**
 * Where the HTML block ends that the tag at `at` (ending at `tagEnd`) opens, as Markdown reads
 * one: a tag that starts its line (after at most three spaces) and is a block element's, or stands
 * alone on its line after a blank line, takes the lines after it up to the next blank line as raw
 * HTML, Markdown not read in them. `tagEnd` when the tag opens no block.
 */
function htmlBlockEnd(text: string, at: number, tagEnd: number): number {
  const lineStart = text.lastIndexOf('\n', at - 1) + 1;
  if (!/^ {0,3}$/.test(text.slice(lineStart, at))) return tagEnd;
  const lineEnd = (from: number) => (text.indexOf('\n', from) < 0 ? text.length : text.indexOf('\n', from));
  HTML_BLOCK_START.lastIndex = at;
  const blockElement = HTML_BLOCK_START.test(text);
  const alone = text.slice(tagEnd, lineEnd(tagEnd)).trim() === '' && (lineStart === 0 || /(?:^|\n)[ \t\r]*\n$/.test(text.slice(0, lineStart)));
  if (!blockElement && !alone) return tagEnd;
  let end = lineEnd(tagEnd);
  for (let next = lineEnd(end + 1); end < text.length && text.slice(end + 1, next).trim() !== ''; next = lineEnd(next + 1)) end = next;
  return end;
}


/**
 * Where the element opened by the tag that ends at `from` ends: past its matching end tag
 * (elements of the same name nest), or -1 when none follows within its reach. Raw text goes
 * on to its end tag; any other element stays within its paragraph and outside code, so that it
 * never takes a blank line or a backtick with it.
 */
function elementEnd(text: string, name: string, from: number): number {
  const lower = text.toLowerCase();
  if (RAW_TEXT_ELEMENTS.has(name)) {
    for (let at = lower.indexOf(`</${name}`, from); at >= 0; at = lower.indexOf(`</${name}`, at + 1)) {
      CLOSE_TAG.lastIndex = at;
      const close = CLOSE_TAG.exec(text);
      if (close && close[1].toLowerCase() === name) return at + close[0].length;
    }
    return -1;
  }
  let depth = 1;
  for (let at = from; at < text.length; at += 1) {
    const char = text.charAt(at);
    if (char === '`') return -1;
    if (char === '\n' && /^[ \t\r]*(?:\n|$)/.test(text.slice(at + 1, at + 80))) return -1;
    if (char !== '<') continue;
    OPEN_TAG.lastIndex = at;
    const open = OPEN_TAG.exec(text);
    if (open && open[1].toLowerCase() === name && open[3] !== '/') depth += 1;
    CLOSE_TAG.lastIndex = at;
    const close = open ? null : CLOSE_TAG.exec(text);
    if (close && close[1].toLowerCase() === name && (depth -= 1) === 0) return at + close[0].length;
  }
  return -1;
}

/**
 * The text with each piece kept as written replaced by its mark, and the pieces in their order:
 * HTML comments, and raw HTML elements the reader does not read, each whole from its start tag
 * to its end tag (or the tag alone when its end is out of reach). They are taken out before
 * anything else reads the text, so that no step changes them (a highlight, a wiki link or a
 * callout tag written inside one stays as written). A "<!--" that no "-->" closes is taken out
 * the same way and put back as text.
 */
function takeOutKeptSource(text: string, pieces: string[] = []): { text: string; pieces: string[] } {
  if (!text.includes('<')) return { text, pieces };
  // The elements whose start tag was kept alone: their end tags are kept too.
  const openAlone = new Map<string, number>();
  let out = '';
  let last = 0;
  // A piece's text as written: the code taken out of it before (`takeOutCode`) put back, its
  // lines ending as the rest of the body's.
  const take = (from: number, to: number) => {
    const piece = text.slice(from, to).replace(KEPT_MARK, (all, index: string) => pieces[Number(index)] ?? all);
    out += text.slice(last, from) + keptMark(pieces.push(piece.includes('\n') ? piece.replace(/\r(?=\n|$)/g, '') : piece) - 1);
    last = to;
  };
  for (let at = text.indexOf('<'); at >= 0; at = text.indexOf('<', Math.max(at + 1, last))) {
    if (at < last || escapedAt(text, at)) continue;
    if (text.startsWith(UNCLOSED_COMMENT, at)) {
      COMMENT.lastIndex = at;
      take(at, COMMENT.test(text) ? COMMENT.lastIndex : at + UNCLOSED_COMMENT.length);
      continue;
    }
    OPEN_TAG.lastIndex = at;
    const open = OPEN_TAG.exec(text);
    // A link's address in angle brackets ("](<my file.mp3>)") is no tag.
    const name = open?.[1].toLowerCase() ?? '';
    const tagEnd = at + (open?.[0].length ?? 0);
    if (open && !text.endsWith('](', at) && name === 'table' && isReadElement(name, open[2])) {
      // A table whose parts carry what the document does not hold (a cell's alignment, a span
      // across columns) is kept whole.
      const end = elementEnd(text, name, tagEnd);
      if (end >= 0 && !tablePartsRead(text.slice(at, end))) take(at, end);
      continue;
    }
    if (open && !text.endsWith('](', at) && !isReadElement(name, open[2])) {
      const end = open[3] === '/' || VOID_ELEMENTS.has(name) ? tagEnd : elementEnd(text, name, tagEnd);
      if (end < 0) openAlone.set(name, (openAlone.get(name) ?? 0) + 1);
      take(at, Math.max(end < 0 ? tagEnd : end, htmlBlockEnd(text, at, tagEnd)));
      continue;
    }
    CLOSE_TAG.lastIndex = at;
    const close = open ? null : CLOSE_TAG.exec(text);
    if (!close) continue;
    const closing = close[1].toLowerCase();
    const alone = openAlone.get(closing) ?? 0;
    if (alone > 0) openAlone.set(closing, alone - 1);
    // The end tag of an element the reader reads stays for it; the end tags of the others stay as written.
    if (alone > 0 || (!READ_ELEMENTS.has(closing) && closing !== 'span' && closing !== 'a')) {
      take(at, htmlBlockEnd(text, at, at + close[0].length));
    }
  }
  return { text: out + text.slice(last), pieces };
}

// A title line ("# text {.title}"), its indentation and its text; and a line's wiki link or caption.
const TITLE_LINE = /^([ \t]*)#\s+(.*?)\s*\{\.title\}[ \t]*$/;
const TITLE_LINES = new RegExp(TITLE_LINE.source, 'gm');
const LITERAL_PLACE = new RegExp(`${WIKI_LINK.source}|<caption(?:\\s[^>]*)?>.*?</caption>`, 'gi');

// A fence line: its quote markers, its indentation, its fence and what follows it.
const FENCE_LINE = /^((?:[ \t]*>)*)([ \t]*)(`{3,}|~{3,})(.*)$/;
const QUOTE_MARKERS = /^(?:[ \t]*>)*/;

/**
 * Code's text taken out of the body before the reader's other steps read it, as kept pieces put
 * back as the code's text (`putBackKeptSource`): so that a title line, a callout or caption tag, a
 * highlight or a wiki link written in code stays what the code says. Fenced blocks are taken line
 * by line (each line's text after its quote markers and indentation) when a closing fence ends
 * them in the same quote, code spans within one line (a space at both ends stays for the reader,
 * which takes one off each). What is not surely code (a fence never closed, a span across lines)
 * is left to the other steps, as before.
 */
function takeOutCode(text: string, pieces: string[]): string {
  if (!text.includes('`') && !text.includes('~~~')) return text;
  const lines = text.split('\n');
  const code = new Array<boolean>(lines.length).fill(false);
  for (let at = 0; at < lines.length; at += 1) {
    const open = FENCE_LINE.exec(lines[at]);
    if (!open || (open[3][0] === '`' && open[4].includes('`'))) continue;
    const [, quotes, indent, fence] = open;
    const depth = (quotes.match(/>/g) ?? []).length;
    let close = -1;
    for (let next = at + 1; next < lines.length; next += 1) {
      const line = lines[next];
      const markers = QUOTE_MARKERS.exec(line)![0];
      if ((markers.match(/>/g) ?? []).length !== depth) break;
      const rest = line.slice(markers.length);
      if (rest.trim() !== '' && rest.length - rest.trimStart().length < indent.length) break;
      const closing = /^[ \t]*(`{3,}|~{3,})[ \t]*$/.exec(rest);
      if (closing && closing[1][0] === fence[0] && closing[1].length >= fence.length) {
        close = next;
        break;
      }
    }
    if (close < 0) continue;
    for (let line = at + 1; line < close; line += 1) code[line] = true;
    at = close;
  }
  return lines
    .map((line, at) => {
      if (code[at]) {
        const start = QUOTE_MARKERS.exec(line)![0].length;
        const lead = start + (line.slice(start).length - line.slice(start).trimStart().length);
        return lead < line.length ? line.slice(0, lead) + keptMark(pieces.push(line.slice(lead)) - 1) : line;
      }
      if (!line.includes('`') || TITLE_LINE.test(line)) return line;
      // The places on the line whose text is taken as it stands, where no code span opens: a
      // wiki link and a caption that start before any code span that would hold them.
      const places = [...line.matchAll(LITERAL_PLACE)]
        .filter((place) => place[1] === undefined || wikiTargetOf(place[1]) !== '')
        .map((place) => ({ from: place.index!, to: place.index! + place[0].length }));
      let out = '';
      let last = 0;
      let literalTo = 0;
      // The runs of backticks, each whole; a run whose first backtick is escaped opens with the rest.
      const runs = [...line.matchAll(/`+/g)].map((run) => ({ from: run.index!, length: run[0].length }));
      for (let i = 0; i < runs.length; i += 1) {
        const escaped = escapedAt(line, runs[i].from) ? 1 : 0;
        const from = runs[i].from + runs[i].length;
        const ticks = runs[i].length - escaped;
        if (ticks === 0 || runs[i].from < last || runs[i].from < literalTo) continue;
        const place = places.find((found) => found.from >= last && found.from < runs[i].from && found.to > runs[i].from);
        if (place) {
          literalTo = place.to;
          continue;
        }
        // Escapes do not work in code: the closing run is the next run of the same length.
        const j = runs.findIndex((run, k) => k > i && run.length === ticks);
        if (j < 0) continue;
        const to = runs[j].from;
        let inner = line.slice(from, to);
        const spaced = inner.length > 2 && inner.startsWith(' ') && inner.endsWith(' ') && inner.trim() !== '';
        if (spaced) inner = inner.slice(1, -1);
        if (inner.trim() !== '') {
          out += line.slice(last, from) + (spaced ? ' ' : '') + keptMark(pieces.push(inner) - 1) + (spaced ? ' ' : '');
          last = to;
        }
        i = j;
      }
      return out + line.slice(last);
    })
    .join('\n');
}

/**
 * The marks of read HTML replaced: inside code by the kept text (there it is what the code
 * says), elsewhere by the element that holds it.
 */
function putBackKeptSource(body: HTMLElement, pieces: readonly string[]): void {
  if (pieces.length === 0) return;
  const walker = body.ownerDocument.createTreeWalker(body, 4 /* text */);
  const marked: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if ((node.textContent ?? '').includes('\uE000')) marked.push(node as Text);
  }
  const piece = (index: string) => pieces[Number(index)];
  const asText = (text: string) => text.replace(KEPT_MARK, (all, index: string) => piece(index) ?? all);
  for (const node of marked) {
    const text = node.textContent ?? '';
    if (node.parentElement?.closest('code, pre')) {
      node.textContent = asText(text);
      continue;
    }
    // Split at the marks: the even parts are text, the odd ones the numbers of pieces.
    const parts: Node[] = [];
    let pending = '';
    text.split(KEPT_MARK).forEach((part, i) => {
      const kept = i % 2 === 1 ? piece(part) : undefined;
      if (kept === undefined || kept === UNCLOSED_COMMENT) {
        pending += i % 2 === 0 ? part : (kept ?? keptMark(Number(part)));
        return;
      }
      if (pending) parts.push(body.ownerDocument.createTextNode(pending));
      pending = '';
      const element = body.ownerDocument.createElement('span');
      element.setAttribute(KEPT_SOURCE, kept);
      parts.push(element);
    });
    if (pending) parts.push(body.ownerDocument.createTextNode(pending));
    node.replaceWith(...parts);
  }
  // A piece inside an address or a picture's text stays there as text; so does one inside a
  // wiki link's target, which the link's address holds encoded.
  body.querySelectorAll('*').forEach((element) => {
    for (const attribute of Array.from(element.attributes)) {
      if (attribute.value.includes('\uE000')) attribute.value = asText(attribute.value);
      else if (attribute.name === 'href' && attribute.value.startsWith(WIKI_PREFIX) && wikiTarget(attribute.value).includes('\uE000')) {
        attribute.value = WIKI_PREFIX + encodeURIComponent(asText(wikiTarget(attribute.value)));
      }
    }
  });
}
// The highlights and wiki links are read from the text before the Markdown is: what each one made
// stands between marks (characters for private use) that hold the number of its source text, so
// that inside code, which shows what it holds as text, the source comes back as written.
const MADE_OPEN = '\uE006';
const MADE_NUMBER_END = '\uE007';
const MADE_CLOSE = '\uE008';
const MADE_INNERMOST = /\uE006(\d+)\uE007[^\uE006\uE008]*\uE008/g;
const MADE_MARKS = /\uE006\d+\uE007|\uE008/g;

/** Code's text gets back the highlights and wiki links written in it; everywhere else the marks go. */
function putBackMadeSource(body: HTMLElement, sources: readonly string[]): void {
  if (sources.length === 0) return;
  const walker = body.ownerDocument.createTreeWalker(body, 4 /* text */);
  const marked: Text[] = [];
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (/[\uE006\uE008]/.test(node.textContent ?? '')) marked.push(node as Text);
  }
  for (const node of marked) {
    let text = node.textContent ?? '';
    if (node.parentElement?.closest('code, pre')) {
      // A highlight holding a wiki link holds its marks: the innermost comes back first.
      for (let before = ''; before !== text; ) {
        before = text;
        text = text.replace(MADE_INNERMOST, (all, index: string) => (sources[Number(index)] !== undefined ? unshield(sources[Number(index)]) : all));
      }
    }
    node.textContent = text.replace(MADE_MARKS, '');
  }
  body.querySelectorAll('*').forEach((element) => {
    for (const attribute of Array.from(element.attributes)) {
      if (/[\uE006\uE008]/.test(attribute.value)) attribute.value = attribute.value.replace(MADE_MARKS, '');
    }
  });
}

// A link's text holding wiki links ("[see [[Anna]]](https://…)"): links do not nest, so each wiki
// link in it is kept as written, the link's text around it.
const LINK_TEXT_WITH_WIKI_LINKS = /\[(?:[^[\]\n]|\[\[[^\]\n]+\]\])*\[\[[^\]\n]+\]\](?:[^[\]\n]|\[\[[^\]\n]+\]\])*\]\(/g;

/** The editor HTML of a prose body. */
export function readCardBody(body: string, lineBreaksAsBreaks: boolean, projectRoot?: string | null): string {
  proseRead = true;
  const codePieces: string[] = [];
  const { text: withoutKept, pieces } = takeOutKeptSource(takeOutCode(body, codePieces), codePieces);
  // A title line's text is taken as it stands: neither a highlight nor a wiki link is read in it.
  let text = withoutKept.replace(
    TITLE_LINES,
    (_all, indent: string, heading: string) =>
      `${indent}<h1 class="title">${literalHtml(unescapeLiteral(heading))}</h1>`,
  );
  text = text.replace(LINK_TEXT_WITH_WIKI_LINKS, (all: string) => all.replace(WIKI_LINK, (link: string) => keptMark(pieces.push(link) - 1)));
  text = text.replace(CAPTION_TEXT, (_all, start: string, inner: string) => `${start}${inner.replace(/[=[]/g, shield)}</caption>`);
  text = text.replace(WIKI_LINK, (all: string) => all.replace(/=/g, shield));
  const sources: string[] = [];
  const made = (source: string, html: string) => `${MADE_OPEN}${sources.push(source) - 1}${MADE_NUMBER_END}${html}${MADE_CLOSE}`;
  text = text.replace(/(?<!\\)==([^=\n]+)==/g, (all: string, inner: string) => made(all, `<mark>${inner}</mark>`));
  text = wikiLinksToAnchors(text, false, made);
  const html = parseSanitized(readBlocks(text, lineBreaksAsBreaks), prepareProse);
  putBackMadeSource(html, sources);
  putBackKeptSource(html, pieces);
  return finishReadHtml(html, projectRoot);
}

// A few lines with the constructs bodies hold most (a heading, paragraphs with a line break,
// emphasis, a link, a quote, lists, a task, a highlight, a callout).
export const WARMING_BODY =
  '# A heading\n\nA *short* line with a [link](https://example.org) and `code`,\nthen ==marked== and **strong** text.\n\n' +
  '> A quote\n\n- an item\n- [ ] a task\n\n1. first\n\n<callout>\nA note\n</callout>\n';

/**
 * Reads a small body twice through the prose reader (with line breaks kept, the default) and
 * throws the result away: the reader's one-time setup (its patterns are compiled on their first
 * uses, the sanitiser builds its tables) is then paid before the first body a page shows. Once
 * a body was read there is nothing left to pay.
 */
export function warmBodyReader(): void {
  if (proseRead) return;
  for (let round = 0; round < 2; round += 1) readCardBody(WARMING_BODY, true, null);
}

// ---------------------------------------------------------------------------------------------
// Writing prose bodies

const MARKER_ESCAPES: [RegExp, (...groups: string[]) => string][] = [
  // A footnote marker of any id a notes line may have ("[^1]", "[^note]", "[^my_note]").
  [/\\\[\^([^\]\s]+?)\\\]/g, (_all, id) => `[^${id.replace(/\\(.)/g, '$1')}]`],
  // An inline footnote ("^[the note's text]"), its text left as written.
  [/\^\\\[([^\]\n]*?)\\\]/g, (_all, inner) => `^[${inner}]`],
  [/\\\[@([^\]\n]*?)\\\]/g, (_all, id) => `[@${id.replace(/\\(.)/g, '$1')}]`],
  [/\\\[\\\[([^\]\n]*?)\\\]\\\]/g, (_all, inner) => `[[${inner.replace(/\\(.)/g, '$1')}]]`],
  // A typed comment ("[todo: …]") keeps its brackets, so that its comment finds it in the body.
  [/\\\[((?:todo|idea|note)\s*:[^\]\n]*?)\\\]/gi, (_all, inner) => `[${inner}]`],
];

/** Takes back the backslashes turndown puts into footnote and reference markers, wiki links and typed comments. */
function unescapeMarkers(text: string): string {
  return MARKER_ESCAPES.reduce((out, [pattern, replace]) => out.replace(pattern, replace as never), text);
}

const isElement = (node: Node): node is HTMLElement => node.nodeType === 1;

/**
 * The text of a place written as its text rather than by the writer's rules (a title line, a
 * caption, a wiki link's text): each run of text escaped by `escapeRun`, each kept piece in it as
 * written.
 */
function placeText(node: Node, escapeRun: (text: string) => string): string {
  let out = '';
  node.childNodes.forEach((child) => {
    if (isElement(child) && child.hasAttribute(KEPT_SOURCE)) out += child.getAttribute(KEPT_SOURCE);
    else if (isElement(child)) out += placeText(child, escapeRun);
    else if (child.nodeType === 3) out += escapeRun(child.textContent ?? '');
  });
  return out;
}

/**
 * The places whose text is written as it stands, each with how its runs of text are escaped: a
 * title line, a caption and a wiki link's text are read as they stand (`unescapeLiteral` reads
 * them back), no highlight, wiki link or backslash escape read in them.
 */
export const TEXT_PLACES = {
  titleHeading: escapeLiteral,
  caption: escapeLiteral,
  wikiLink: escapeLiteral,
} as const;
const hasClass = (node: Node, name: string) => isElement(node) && node.classList.contains(name);
const blankText = (node: Node) => (node.textContent ?? '').replace(/\u00a0/g, ' ').trim() === '';

function fontSizeOf(node: HTMLElement): string | null {
  const size = node.style?.fontSize || /font-size\s*:\s*([^;]+)/i.exec(node.getAttribute('style') ?? '')?.[1] || '';
  const clean = size.replace(/["']/g, '').trim();
  return clean || null;
}

function cellMarkdown(service: TurndownService, cell: HTMLElement): string {
  return service
    .turndown(cell.innerHTML)
    .trim()
    .replace(/\n+/g, '<br>')
    .replace(/\|/g, '\\|');
}

const COLUMN_DELIMITER: Record<string, string> = { left: ':---', center: ':---:', right: '---:' };

/** A cell's alignment as the editor holds it ("left", "center", "right"), or "". */
function cellAlignment(cell: HTMLTableCellElement | undefined): string {
  return ((cell?.style.textAlign || cell?.getAttribute('align')) ?? '').trim().toLowerCase();
}

function tableMarkdown(service: TurndownService, table: HTMLTableElement): string {
  const rows = Array.from(table.rows).map((row) => Array.from(row.cells).map((cell) => cellMarkdown(service, cell)));
  if (rows.length === 0) return '';
  const width = Math.max(...rows.map((row) => row.length));
  const line = (cells: string[]) => `| ${[...cells, ...Array(width - cells.length).fill('')].join(' | ')} |`;
  // Each column's alignment, as its first row's cell holds it (Markdown reads it into every cell of the column).
  const first = Array.from(table.rows[0].cells);
  const delimiter = Array.from({ length: width }, (_, i) => COLUMN_DELIMITER[cellAlignment(first[i])] ?? '---');
  return `\n\n${[line(rows[0]), line(delimiter), ...rows.slice(1).map(line)].join('\n')}\n\n`;
}

const block = (text: string) => `\n\n${text}\n\n`;
const INLINE_HTML: Record<string, string> = { U: 'u', SUP: 'sup', SUB: 'sub', S: 's', STRIKE: 's' };

function createProseWriter(): TurndownService {
  const service = new TurndownService({
    headingStyle: 'atx',
    codeBlockStyle: 'fenced',
    br: '\n',
    blankReplacement: (_content, node) => {
      if (hasClass(node, 'callout')) return block('<callout></callout>');
      if (hasClass(node, 'aside')) return block('<aside></aside>');
      if (hasClass(node, 'caption')) return block(captionMarkdown(node as HTMLElement));
      if (node.nodeName === 'P') return block('&nbsp;');
      return (node as unknown as { isBlock?: boolean }).isBlock ? '\n\n' : '';
    },
  });
  const escape = service.escape.bind(service);
  service.escape = (text: string) => escapeMarkup(unescapeMarkers(escape(text)));

  // The service's own rules come after these; `addRule` puts each added one first, so they go in reverse.
  const rules: [string, TurndownService.Rule][] = [
    [
      'keptSource',
      {
        filter: (node) => isElement(node) && node.hasAttribute(KEPT_SOURCE),
        // A mark here, the kept text itself once the text is finished: nothing after this rule
        // (the containers' prefixes, the taking back of escapes) changes what it says.
        replacement: (_content, node) => keptMark(writtenPieces.push((node as HTMLElement).getAttribute(KEPT_SOURCE)!) - 1),
      },
    ],
    ['hardBreak', { filter: 'br', replacement: (_content, node) => (breaksAsSpaces && hasFollowingText(node) ? '\\\n' : '\n') }],
    [
      'emptyParagraph',
      {
        filter: (node) =>
          node.nodeName === 'P' && !hasClass(node, 'caption') && blankText(node) && !node.querySelector(`img,table,[${KEPT_SOURCE}]`),
        replacement: () => block('&nbsp;'),
      },
    ],
    [
      'titleHeading',
      {
        filter: (node) => node.nodeName === 'H1' && hasClass(node, 'title'),
        replacement: (_content, node) => block(`# ${placeText(node, TEXT_PLACES.titleHeading).trim()} {.title}`),
      },
    ],
    [
      'fontSize',
      {
        filter: (node) => node.nodeName === 'SPAN' && fontSizeOf(node as HTMLElement) !== null,
        replacement: (content, node) => {
          const size = fontSizeOf(node as HTMLElement)!;
          return (FONT_SIZE_STEPS as readonly string[]).includes(size) ? `<span style="font-size: ${size}">${content}</span>` : content;
        },
      },
    ],
    [
      'markdownInlineHtml',
      {
        filter: (node) => node.nodeName in INLINE_HTML,
        replacement: (content, node) => {
          const name = INLINE_HTML[node.nodeName];
          return `<${name}>${content}</${name}>`;
        },
      },
    ],
    ['highlight', { filter: 'mark', replacement: (content) => `==${content}==` }],
    [
      'callout',
      {
        filter: (node) => node.nodeName === 'DIV' && hasClass(node, 'callout'),
        replacement: (content) => block(`<callout>\n${content.replace(/^\n+|\n+$/g, '')}\n</callout>`),
      },
    ],
    [
      'aside',
      {
        filter: (node) => node.nodeName === 'DIV' && hasClass(node, 'aside'),
        replacement: (content) => block(`<aside>\n${content.replace(/^\n+|\n+$/g, '')}\n</aside>`),
      },
    ],
    [
      'caption',
      {
        filter: (node) => node.nodeName === 'P' && hasClass(node, 'caption'),
        replacement: (_content, node) => block(captionMarkdown(node as HTMLElement)),
      },
    ],
    [
      'sizedImage',
      {
        filter: (node) => node.nodeName === 'IMG' && imageWidth((node as HTMLElement).getAttribute('width')) !== null,
        replacement: (_content, node) => {
          const img = node as HTMLElement;
          const src = imageAddress(img);
          if (!src) return '';
          const width = imageWidth(img.getAttribute('width'));
          const title = img.getAttribute('title');
          const titled = title ? ` title="${escapeAttribute(title)}"` : '';
          return block(`<img src="${escapeAttribute(src)}" width="${width}" alt="${escapeAttribute(img.getAttribute('alt') ?? '')}"${titled}>`);
        },
      },
    ],
    ['gfmTable', { filter: 'table', replacement: (_content, node) => tableMarkdown(service, node as HTMLTableElement) }],
    [
      'taskListItems',
      {
        filter: (node) => node.nodeName === 'LI' && (node as HTMLElement).getAttribute('data-type') === 'taskItem',
        replacement: (content, node) =>
          `- [${(node as HTMLElement).getAttribute('data-checked') === 'true' ? 'x' : ' '}] ${content.trim()}\n`,
      },
    ],
    [
      'wikiLink',
      {
        filter: (node) => node.nodeName === 'A' && ((node as HTMLElement).getAttribute('href') ?? '').startsWith(WIKI_PREFIX),
        replacement: (_content, node) => {
          const target = wikiTarget((node as HTMLElement).getAttribute('href')!);
          const label = (node.textContent ?? '').trim() === target ? target : placeText(node, TEXT_PLACES.wikiLink).trim();
          // As a kept piece is, so that nothing after this rule escapes it (the "|" of a table cell).
          return keptMark(writtenPieces.push(wikiMarkdown(target, label)) - 1);
        },
      },
    ],
  ];
  // Turndown's own image form, with a path holding a space put in angle brackets.
  service.addRule('image', {
    filter: 'img',
    replacement: (_content, node) => {
      const img = node as HTMLElement;
      const src = imageAddress(img);
      if (!src) return '';
      const title = img.getAttribute('title');
      const path = /\s/.test(src) ? `<${src}>` : src;
      return `![${img.getAttribute('alt') ?? ''}](${path}${title ? ` "${title}"` : ''})`;
    },
  });
  // List items without the indented blank line turndown leaves after an item's paragraph.
  service.addRule('listItem', {
    filter: 'li',
    replacement: (content, node, options) => {
      const parent = node.parentNode as HTMLElement | null;
      let prefix = `${options.bulletListMarker}   `;
      if (parent?.nodeName === 'OL') {
        const start = Number(parent.getAttribute('start') ?? '1') || 1;
        prefix = `${start + Array.prototype.indexOf.call(parent.children, node)}.  `;
      }
      const lines = content.replace(/^\n+|\s+$/g, '').split('\n');
      const indent = ' '.repeat(prefix.length);
      const text = lines.map((line, i) => (i === 0 || line === '' ? line : indent + line)).join('\n');
      return prefix + text + (node.nextSibling ? '\n' : '');
    },
  });
  for (const [name, rule] of [...rules].reverse()) service.addRule(name, rule);
  return service;
}

function captionMarkdown(node: HTMLElement): string {
  const label = (node.getAttribute('data-label') ?? '').trim() || 'figure';
  return `<caption label="${escapeAttribute(label)}">${placeText(node, TEXT_PLACES.caption).trim()}</caption>`;
}

/** A width attribute as a positive whole number, or null. */
export function imageWidth(value: string | number | null | undefined): number | null {
  const number = typeof value === 'number' ? value : Number(String(value ?? '').trim());
  return Number.isInteger(number) && number > 0 ? number : null;
}

let proseWriter: TurndownService | null = null;
// Whether the body being written holds a "-->" anywhere: else a "<!--" of its text opens no
// comment, and is written as it stands.
let commentsCanClose = true;
// Whether the body being written is read with single line breaks as spaces: a break is then
// written as a backslash before the line break, which reads as a break either way.
let breaksAsSpaces = false;

// The elements within a block's text that a break may stand in.
const INLINE_PARENTS = /^(A|B|STRONG|EM|I|U|S|STRIKE|DEL|SUB|SUP|SPAN|MARK|CODE)$/;

/** Whether anything but white space follows the node in its block (a break at a block's end reads as nothing). */
function hasFollowingText(node: Node): boolean {
  for (let next = node.nextSibling; next; next = next.nextSibling) {
    if (next.nodeName === 'BR' || next.nodeName === 'IMG' || (next.textContent ?? '').trim() !== '') return true;
    if (isElement(next) && next.querySelector('br,img')) return true;
  }
  const parent = node.parentNode;
  return parent !== null && INLINE_PARENTS.test(parent.nodeName) && hasFollowingText(parent);
}

// The elements of the editor's marks as the document writes them (a link, emphasis, a highlight, a
// size...): marks nest in any order, so one can be moved outside another that it wholly holds. Code
// holds no other mark, and a kept piece is a node of its own.
const isMarkElement = (node: Node | null): node is HTMLElement =>
  node !== null && isElement(node) && node.nodeName !== 'CODE' && INLINE_PARENTS.test(node.nodeName) && !node.hasAttribute(KEPT_SOURCE);
const isWikiAnchor = (node: Node) => node.nodeName === 'A' && ((node as HTMLElement).getAttribute('href') ?? '').startsWith(WIKI_PREFIX);
const sameMark = (a: Element, b: Element) =>
  a.nodeName === b.nodeName &&
  a.attributes.length === b.attributes.length &&
  Array.from(a.attributes).every((attribute) => b.getAttribute(attribute.name) === attribute.value);

/** The marks that hold the whole of an element's content, outermost first: the chain of its only children. */
function wholeMarks(element: Element): HTMLElement[] {
  const chain: HTMLElement[] = [];
  for (let inner = element.firstChild; inner && inner === inner.parentNode!.lastChild && isMarkElement(inner); inner = inner.firstChild) chain.push(inner);
  return chain;
}

/**
 * Whether a highlight holding the element would be written with a "=" in its text, and so not read
 * as one: a "=" of the text, a size's or a picture's tag, a link's address holding one.
 */
const writesEquals = (element: Element) =>
  (element.textContent ?? '').includes('=') ||
  [element, ...Array.from(element.querySelectorAll('*'))].some(
    (inner) => (inner.nodeName === 'SPAN' && inner.hasAttribute('style')) || inner.nodeName === 'IMG' || (inner.getAttribute('href') ?? '').includes('='),
  );

/** Whether white space stands where two elements side by side meet (the writer moves it out of their marks). */
const spaceAtJoint = (before: Node, after: Node) => /\s$/.test(before.textContent ?? '') || /^\s/.test(after.textContent ?? '');

/**
 * The document's marks nested as the body's text can hold them. The editor writes a link outside
 * every other mark, so a highlight or emphasis running across a link is cut at it ("<mark>see
 * </mark><a><mark>Anna</mark></a>"): a wiki link's text is written as it stands, so a mark inside
 * one was lost ("==see [[Anna]]==" came back as "==see== [[Anna]]"), and the white space at each
 * cut left its mark. Each mark over a wiki link's text, the whole of it or a part, goes outside the
 * link and covers the whole of it, and one
 * wholly holding an element's text goes outside it where the same mark stands beside it across
 * white space, so that the two are one again; so does code beside a mark across white space.
 * Elsewhere the nesting stays as it was written.
 */
function nestMarks(parent: Element): void {
  for (const child of Array.from(parent.children)) nestMarks(child);
  for (let changed = true; changed; ) {
    changed = false;
    for (let child = parent.firstChild; child && !changed; child = child.nextSibling) {
      if (!isMarkElement(child)) continue;
      const next = child.nextSibling;
      const previous = child.previousSibling;
      // Code holds no other mark: beside one across white space, it goes into it, as it was read.
      if (!isWikiAnchor(child) && next?.nodeName === 'CODE' && /\s$/.test(child.textContent ?? '')) {
        child.append(next);
        changed = true;
        continue;
      }
      if (!isWikiAnchor(child) && previous?.nodeName === 'CODE' && /^\s/.test(child.textContent ?? '')) {
        child.prepend(previous);
        changed = true;
        continue;
      }
      if (isMarkElement(next) && sameMark(child, next) && spaceAtJoint(child, next)) {
        child.append(...Array.from(next.childNodes));
        next.remove();
        nestMarks(child);
        changed = true;
        continue;
      }
      const spot = parent.ownerDocument.createTextNode('');
      if (isWikiAnchor(child)) {
        // The link's text is written as it stands: each mark over any of it goes outside the
        // link and covers the whole of it (a mark over part of it would be lost).
        const inner = Array.from(child.querySelectorAll('*')).filter(isMarkElement);
        if (inner.length === 0) continue;
        const marks = inner.filter((mark, i) => !inner.slice(0, i).some((before) => sameMark(before, mark))).map((mark) => mark.cloneNode(false) as Element);
        for (const mark of inner) mark.replaceWith(...Array.from(mark.childNodes));
        child.normalize();
        child.before(spot);
        spot.replaceWith(marks.reduceRight<Element>((held, mark) => (mark.replaceChildren(held), mark), child));
        changed = true;
        continue;
      }
      const chain = wholeMarks(child);
      if (chain.length === 0) continue;
      const lifted = chain.find(
        (mark) =>
          !(mark.nodeName === 'MARK' && writesEquals(child)) &&
          ((isMarkElement(previous) && sameMark(previous, mark) && spaceAtJoint(previous, child)) ||
            (isMarkElement(next) && sameMark(next, mark) && spaceAtJoint(child, next))),
      );
      if (!lifted) continue;
      child.before(spot);
      lifted.replaceWith(...Array.from(lifted.childNodes));
      lifted.replaceChildren(child);
      spot.replaceWith(lifted);
      changed = true;
    }
  }
}

// The kept pieces of the body being written, in the order their marks were given.
let writtenPieces: string[] = [];

/**
 * The stored text of the editor's prose HTML, for a project that reads single line breaks as
 * breaks (the default) or, with `lineBreaksAsBreaks` false, as spaces.
 */
export function writeCardBody(html: string, lineBreaksAsBreaks = true): string {
  const body = parseHtml(html);
  body.querySelectorAll('img').forEach((img) => {
    const file = attachmentFile(img.getAttribute('data-attachment')) ?? attachmentFile(img.getAttribute('src'));
    if (file && isImageFile(file)) img.setAttribute('src', `attachments/${file}`);
  });
  // A kept piece's element holds its text, so that nothing takes it for an empty one.
  body.querySelectorAll(`[${KEPT_SOURCE}]`).forEach((element) => {
    element.textContent = element.getAttribute(KEPT_SOURCE);
  });
  nestMarks(body);
  proseWriter ??= createProseWriter();
  writtenPieces = [];
  commentsCanClose = (body.textContent ?? '').includes('-->');
  breaksAsSpaces = !lineBreaksAsBreaks;
  const text = unescapeMarkers(proseWriter.turndown(body.innerHTML)).replace(
    KEPT_MARK,
    (all, index: string) => writtenPieces[Number(index)] ?? all,
  );
  writtenPieces = [];
  // An editor holding nothing shows one empty paragraph: that is an empty body, not a blank
  // line, so that opening an empty card does not give it a body of its own.
  return text.trim() === '&nbsp;' ? '' : text;
}

// ---------------------------------------------------------------------------------------------
// Screenplay bodies

export const SCREENPLAY_ELEMENTS = [
  { id: 'scene-heading', label: 'Scene Heading' },
  { id: 'action', label: 'Action' },
  { id: 'character', label: 'Character' },
  { id: 'dialogue', label: 'Dialogue' },
  { id: 'parenthetical', label: 'Parenthetical' },
  { id: 'transition', label: 'Transition' },
] as const;

export type ScreenplayElement = (typeof SCREENPLAY_ELEMENTS)[number]['id'];

const FORCED: Record<string, ScreenplayElement> = { '.': 'scene-heading', '@': 'character', '!': 'action', '>': 'transition' };

export const looksLikeSceneHeading = (line: string) => {
  const trimmed = line.trim();
  return /^(INT\/EXT|I\/E|INT|EXT|EST)[.\s]/i.test(trimmed) || (trimmed.startsWith('.') && trimmed.length > 1);
};
export const looksLikeTransition = (line: string) => {
  const trimmed = line.trim();
  return trimmed.startsWith('>') || /TO:$/i.test(trimmed) || /^(FADE OUT|FADE IN|CUT TO|DISSOLVE TO)\.?$/i.test(trimmed);
};
export const looksLikeCharacter = (line: string) => {
  const trimmed = line.trim();
  return trimmed.length > 0 && trimmed.length <= 40 && !/^[(.]/.test(trimmed) && /^[A-Z0-9 .'\-()]+$/.test(trimmed) && /[A-Z]/.test(trimmed);
};

function classifyScreenplayLine(line: string, previous: ScreenplayElement | null): ScreenplayElement {
  const trimmed = line.trim();
  if (trimmed === '') return previous === 'character' ? 'dialogue' : 'action';
  if (looksLikeSceneHeading(line)) return 'scene-heading';
  if (looksLikeTransition(line)) return 'transition';
  if (trimmed.startsWith('(') && trimmed.endsWith(')')) return 'parenthetical';
  if (previous === 'character' || previous === 'parenthetical') return 'dialogue';
  if (looksLikeCharacter(line)) return 'character';
  return 'action';
}

/** The editor HTML of a screenplay body. */
export function readScreenplayBody(body: string): string {
  const lines = body.replace(/\r\n/g, '\n').split('\n');
  if (body === '') return '<p data-screenplay-element="action" class="sp-action"></p>';
  let previous: ScreenplayElement | null = null;
  const html = lines.map((raw) => {
    let line = raw;
    let element: ScreenplayElement;
    const forced = FORCED[line.charAt(0)];
    if (forced) {
      element = forced;
      line = line.slice(1).replace(/^\s+/, '');
    } else {
      element = classifyScreenplayLine(line, previous);
    }
    previous = element;
    return `<p data-screenplay-element="${element}" class="sp-${element}">${wikiLinksToAnchors(line, true)}</p>`;
  });
  return sanitizeEditorHtml(html.join(''));
}

function screenplayLineText(node: Element): string {
  let text = '';
  node.childNodes.forEach((child) => {
    if (child.nodeType === 3) text += child.textContent;
    else if (isElement(child) && child.nodeName === 'A') {
      const href = child.getAttribute('href') ?? '';
      const label = child.textContent ?? '';
      text += href.startsWith(WIKI_PREFIX) ? wikiMarkdown(wikiTarget(href), label.trim()) : `[${label}](${href})`;
    } else if (isElement(child) && child.nodeName === 'BR') text += ' ';
    else if (isElement(child)) text += screenplayLineText(child);
  });
  return text;
}

/** The stored text of the editor's screenplay HTML. */
export function writeScreenplayBody(html: string): string {
  const body = parseHtml(html);
  const blocks = Array.from(body.querySelectorAll('p, h1, h2, h3, h4, h5, h6'));
  if (blocks.length === 0) return body.textContent ?? '';
  return blocks
    .map((node) => {
      const element = node.getAttribute('data-screenplay-element') || 'action';
      const text = screenplayLineText(node).replace(/\u00a0/g, ' ').replace(/\s+$/, '');
      if (text === '') return text;
      if (element === 'scene-heading' && !looksLikeSceneHeading(text)) return `.${text}`;
      if (element === 'character' && !looksLikeCharacter(text)) return `@${text}`;
      if (element === 'transition' && !looksLikeTransition(text)) return `>${text}`;
      if (element === 'action' && looksLikeSceneHeading(text)) return `!${text}`;
      return text;
    })
    .join('\n');
}

/** The element that follows a screenplay element on Enter. */
export function screenplayElementAfter(element: string): ScreenplayElement {
  switch (element) {
    case 'character':
      return 'dialogue';
    case 'dialogue':
      return 'character';
    case 'parenthetical':
      return 'dialogue';
    case 'transition':
      return 'scene-heading';
    default:
      return 'action';
  }
}

/** The element Tab moves to. */
export function nextScreenplayElement(element: string): ScreenplayElement {
  const at = SCREENPLAY_ELEMENTS.findIndex((entry) => entry.id === element);
  return SCREENPLAY_ELEMENTS[at < 0 ? 0 : (at + 1) % SCREENPLAY_ELEMENTS.length].id;
}

// ---------------------------------------------------------------------------------------------
// The notes block

export interface CardNote {
  id: string;
  kind: 'footnote' | 'reference';
  text: string;
}

const NOTE_LINE = /^\[([\^@])([^\]]+)\]:\s*(.*)$/;

export function parseCardNotes(body: string): { body: string; notes: CardNote[] } {
  const lines = body.split('\n');
  const notes: CardNote[] = [];
  let end = lines.length;
  for (let i = lines.length - 1; i >= 0; i--) {
    const match = NOTE_LINE.exec(lines[i]);
    if (match) {
      notes.unshift({ id: match[2], kind: match[1] === '@' ? 'reference' : 'footnote', text: match[3] });
      end = i;
    } else if (notes.length > 0 && lines[i].trim() === '') {
      continue;
    } else break;
  }
  if (notes.length === 0) return { body, notes };
  return { body: lines.slice(0, end).join('\n').replace(/\n+$/, ''), notes };
}

const noteLine = (note: CardNote) => `[${note.kind === 'reference' ? '@' : '^'}${note.id}]: ${note.text}`;

export function joinCardNotes(body: string, notes: readonly CardNote[]): string {
  const trimmed = body.replace(/\n+$/, '');
  return notes.length === 0 ? trimmed : `${trimmed}\n\n${notes.map(noteLine).join('\n')}`;
}

/** The id a new note of a kind takes in a block. */
export function nextNoteId(notes: readonly CardNote[], kind: CardNote['kind']): string {
  const ids = notes.filter((note) => note.kind === kind).map((note) => note.id);
  if (kind === 'footnote') return String(Math.max(0, ...ids.map((id) => (/^\d+$/.test(id) ? Number(id) : 0))) + 1);
  if (!ids.includes('ref')) return 'ref';
  let n = 2;
  while (ids.includes(`ref${n}`)) n++;
  return `ref${n}`;
}

/** The editor's new text with the notes block of the body it replaces carried over. */
export function carryNotesBlock(previousBody: string, nextText: string): string {
  const { notes } = parseCardNotes(previousBody);
  if (notes.length === 0) return nextText;
  return joinCardNotes(parseCardNotes(nextText).body, notes);
}

// ---------------------------------------------------------------------------------------------
// Wiki-link helpers of the editor

/** The distinct wiki-link targets of a text, in order of first appearance. */
export function wikiLinksIn(text: string): string[] {
  const seen = new Set<string>();
  for (const match of text.matchAll(WIKI_LINK)) {
    const target = wikiTargetOf(match[1]);
    if (target) seen.add(target);
  }
  return [...seen];
}
