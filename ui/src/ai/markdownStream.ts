// A reply's Markdown drawn as it grows. The text is cut into top-level blocks; a block is
// closed once a blank line and another block follow it, and from then on its sanitised HTML is
// kept as it is. Only the open blocks at the end are read again when more text comes, so that
// a long reply costs what arrives rather than the whole text once per piece. The HTML of the
// closed chunks and the open part, joined, is what rendering the whole text at once gives.
//
// A code block, a table or a list that stands open at the end grows by lines, rows and items
// without a blank line, so it would be read whole for every piece: such a block is kept as a
// growing block instead (`grown`). Its finished lines, rows or items are drawn once, as a block
// of the same kind holding only them, and their HTML inside that block's element is kept as a
// part; only the unfinished end is read again (after the block's head: its fence line, or its
// header and delimiter rows). A growing block that turns into something its parts do not give
// (a list grown loose, a link definition met, markup) is read whole again, as any open block.
import type { Token, Tokens, TokensList } from 'marked';

type Links = TokensList['links'];

export interface MarkdownRenderer {
  /** The block tokens of a text, knowing the link definitions met before it. */
  lex(text: string, links: Links): TokensList;
  /** The HTML of block tokens, before it is sanitised. */
  markup(tokens: Token[]): string;
  sanitize(html: string): string;
}

// Whether HTML leaves the parser where it found it: an empty paragraph written after it stands
// at the top, empty, so nothing is left open (an element, a comment, a table, text that is
// not markup) and no formatting is carried on into what follows.
let probeParser: DOMParser | null = null;
function closesEverything(markup: string): boolean {
  probeParser ??= new DOMParser();
  const last = probeParser.parseFromString(`${markup}<p></p>`, 'text/html').body.lastChild;
  return last !== null && last.nodeName === 'P' && !last.hasChildNodes();
}

export interface StreamUpdate {
  /** Everything drawn before is gone: the closed chunks are drawn again from the first. */
  reset: boolean;
}

/**
 * An open block drawn by parts: its HTML is `before`, the parts and the tail joined, and `after`.
 * The parts only grow; the tail is the unfinished end, drawn anew each time.
 */
export interface GrownBlock {
  /** The block's element opened up to where its lines, rows or items go, and closed after them. */
  readonly before: string;
  readonly after: string;
  readonly parts: string[];
  tail: string;
  /** What follows the block after a blank line, a block whose first line has not ended yet. */
  following: string;
}

type GrowingKind = 'code' | 'table' | 'list';

interface Growing {
  block: GrownBlock;
  kind: GrowingKind;
  // The text the unfinished end is read after: the fence line or the table's first two rows.
  head: string;
  // Where the unfinished end starts in the open text.
  from: number;
  // The link definitions known when the block began to grow.
  links: string;
  // A list's: whether it is loose, and the mark its items start with.
  loose: boolean;
  mark: string;
}

export class MarkdownStream {
  /** The sanitised HTML of the closed chunks, in order; a chunk once here does not change. */
  closed: string[] = [];
  /** The open block drawn by parts, when the open part is one; `open` is then its HTML joined. */
  grown: GrownBlock | null = null;
  /** The last growing block that closed, and which chunk it became. */
  grownChunk: { block: GrownBlock; at: number } | null = null;
  private openHtml = '';
  private growing: Growing | null = null;
  private source = '';
  // The text with its line ends made "\n", as the lexer reads it: the closed chunks' part and
  // the open part after it. They are kept apart so that a frame reads the open part without
  // cutting it out of the whole text (which would copy all of it).
  private closedText = '';
  private openText = '';
  // The link definitions of the closed chunks, and every definition known when they were drawn.
  private closedLinks: Links = Object.create(null);
  private drawnWith = '';

  constructor(private readonly renderer: MarkdownRenderer) {}

  /** The sanitised HTML of the open blocks after the closed chunks. */
  get open(): string {
    const grown = this.grown;
    return grown ? grown.before + grown.parts.join('') + grown.tail + grown.after + grown.following : this.openHtml;
  }

  /** The text this stream has drawn. */
  get text() {
    return this.source;
  }

  /** Whether the text goes on from the one this stream has drawn (or is it). */
  goesOn(text: string): boolean {
    return text.length >= this.source.length && text.startsWith(this.source);
  }

  /**
   * Takes the whole text; a text that does not go on from the last one starts over. A caller
   * that asked `goesOn` of this text already passes the answer, so that a long text is not read
   * through twice.
   */
  update(text: string, goesOn = this.goesOn(text)): StreamUpdate {
    let reset = false;
    if (!goesOn) {
      this.clear();
      reset = true;
    }
    this.append(text.slice(this.source.length));
    this.source = text;
    if (this.growing && this.grow(this.growing)) return { reset };
    this.growing = null;
    this.grown = null;
    for (;;) {
      const tokens = this.renderer.lex(this.openText, { ...this.closedLinks });
      const links = JSON.stringify(tokens.links);
      // A definition met or grown since may change a link of a closed chunk: all is drawn again.
      if (this.closedText !== '' && links !== this.drawnWith) {
        this.closed = [];
        this.openText = this.closedText + this.openText;
        this.closedText = '';
        this.closedLinks = Object.create(null);
        this.grownChunk = null;
        reset = true;
        continue;
      }
      this.closeFinished(tokens, links);
      return { reset };
    }
  }

  private clear() {
    this.closed = [];
    this.openHtml = '';
    this.growing = null;
    this.grown = null;
    this.grownChunk = null;
    this.source = '';
    this.closedText = '';
    this.openText = '';
    this.closedLinks = Object.create(null);
  }

  // "\r\n" and "\r" become "\n", across pieces as well.
  private append(piece: string) {
    if (piece === '') return;
    let rest = piece;
    if (this.source.endsWith('\r') && rest.startsWith('\n')) rest = rest.slice(1);
    this.openText += rest.replace(/\r\n?/g, '\n');
  }

  private closeFinished(tokens: Token[], links: string) {
    const { renderer } = this;
    let lastBlock = tokens.length - 1;
    while (lastBlock >= 0 && tokens[lastBlock].type === 'space') lastBlock -= 1;
    // A chunk may end after any blank line that another block follows, once that block's first
    // line has ended: till then it may still be an item going on with a list before the line.
    const cuts: number[] = [];
    const lastLineEnd = this.openText.lastIndexOf('\n');
    for (let at = 0, start = 0; at < lastBlock; at++) {
      start += tokens[at].raw.length;
      if (tokens[at].type === 'space' && start <= lastLineEnd) cuts.push(at + 1);
    }
    // Without a tag in its text a chunk's HTML is whole by itself; one with tags is tried.
    // Failing that, the blocks before the first tag close.
    const firstTag = tokens.findIndex((token) => token.raw.includes('<'));
    const before = firstTag < 0 ? [] : cuts.filter((cut) => cut <= firstTag);
    const tries = [cuts[cuts.length - 1], before[before.length - 1]];
    for (const cut of tries) {
      if (!cut) continue;
      const chunk = tokens.slice(0, cut);
      const markup = renderer.markup(chunk);
      if (firstTag >= 0 && firstTag < cut && !closesEverything(markup)) continue;
      this.closed.push(renderer.sanitize(markup));
      let length = 0;
      for (const token of chunk) length += token.raw.length;
      this.closedText += this.openText.slice(0, length);
      this.openText = this.openText.slice(length);
      addDefinitions(chunk, this.closedLinks);
      this.drawnWith = links;
      this.drawOpen(tokens.slice(cut), links);
      return;
    }
    this.drawOpen(tokens, links);
  }

  // The open blocks' HTML; a single block that may grow long starts growing by parts.
  private drawOpen(tokens: Token[], links: string) {
    const blocks = tokens.filter((token) => token.type !== 'space');
    const growing = blocks.length === 1 && tokens[0] === blocks[0] ? this.startGrowing(blocks[0], links) : null;
    if (growing && this.grow(growing)) return;
    this.openHtml = this.renderer.sanitize(this.renderer.markup(tokens));
  }

  private startGrowing(token: Token, links: string): Growing | null {
    const kind = growingKind(token);
    if (!kind) return null;
    const head = kind === 'list' ? '' : token.raw.slice(0, lineEnds(token.raw, kind === 'code' ? 1 : 2));
    if (kind !== 'list' && head.length === 0) return null;
    const list = kind === 'list' ? (token as Tokens.List) : null;
    const block: GrownBlock = { before: '', after: '', parts: [], tail: '', following: '' };
    return { block, kind, head, from: kind === 'list' ? 0 : head.length, links, loose: list?.loose ?? false, mark: list ? itemMark(list.items[0].raw) : '' };
  }

  /**
   * Reads the growing block's unfinished end again, drawing its finished lines, rows or items
   * as parts; a block followed by a blank line and another block closes. Answers false where
   * the block is no longer one its parts give: the open text is then read whole.
   */
  private grow(growing: Growing): boolean {
    const { renderer } = this;
    const end = this.openText.slice(growing.from);
    // Markup in a table or a list may reach past the part it is in.
    if (growing.kind !== 'code' && end.includes('<')) return false;
    const source = growing.head + end;
    const tokens = renderer.lex(source, { ...this.closedLinks });
    const links = JSON.stringify(tokens.links);
    const [token, space, next] = tokens;
    if (links !== growing.links || !token || growingKind(token) !== growing.kind) return false;
    if (token.type === 'list') {
      const list = token as Tokens.List;
      if (itemMark(list.items[0].raw) !== growing.mark || (list.loose && !growing.loose)) return false;
      if (growing.loose) loosen(list);
    }
    // A blank line and a block whose first line has ended close the block. Before that line
    // ends, the block it starts is drawn after this one as it stands.
    const after = tokens.slice(1);
    const blank = after.length === 0 || after[0].type === 'space';
    if (!blank) return false;
    const closes = next !== undefined && token.raw.length + space.raw.length <= source.lastIndexOf('\n');
    const following = next === undefined || closes ? '' : renderer.sanitize(renderer.markup(after));
    // The block as parts that stand and an end drawn anew, each drawn as a block of its kind.
    const cut = this.cutBlock(growing, token, source, closes);
    if (!cut) return false;
    const { standing, unfinished, finished } = cut;
    const block = growing.block;
    const inners: string[] = [];
    for (const piece of [standing, unfinished]) {
      if (piece === null) {
        inners.push('');
        continue;
      }
      const html = splitBlock(growing.kind, renderer.sanitize(renderer.markup([piece])));
      if (!html) return false;
      if (block.before === '') Object.assign(block, { before: html.before, after: html.after });
      inners.push(html.inner);
    }
    if (block.before === '') return false;
    if (inners[0] !== '') block.parts.push(inners[0]);
    block.tail = inners[1];
    block.following = following;
    this.growing = growing;
    this.grown = block;
    if (!closes) {
      growing.from += finished - growing.head.length;
      return true;
    }
    // The block and the blank line after it close as a chunk; the text after them is read anew.
    const closedTo = growing.from + token.raw.length + space.raw.length - growing.head.length;
    this.closed.push(block.before + block.parts.join('') + block.after);
    this.grownChunk = { block, at: this.closed.length - 1 };
    this.closedText += this.openText.slice(0, closedTo);
    this.openText = this.openText.slice(closedTo);
    this.drawnWith = links;
    this.growing = null;
    this.grown = null;
    this.openHtml = '';
    const rest = renderer.lex(this.openText, { ...this.closedLinks });
    this.closeFinished(rest, JSON.stringify(rest.links));
    return true;
  }

  /**
   * A growing block read after its head, cut into the part that stands (its finished lines, rows
   * or items; all of it where the block closes) and the unfinished end, each as a block token of
   * its own (null for none), and where the standing part ends in the text read; null where a
   * part does not read as a block of the kind.
   */
  private cutBlock(growing: Growing, token: Token, source: string, closes: boolean) {
    if (token.type === 'list') {
      const list = token as Tokens.List;
      const last = list.items.length - (closes ? 0 : 1);
      const of = (items: Tokens.ListItem[]) => (items.length === 0 ? null : { ...list, items });
      let finished = token.raw.length;
      if (!closes) {
        // The items' texts follow one another from the list's start.
        finished = 0;
        for (const item of list.items.slice(0, last)) {
          if (!source.startsWith(item.raw, finished)) return null;
          finished += item.raw.length;
        }
      }
      return { standing: of(list.items.slice(0, last)), unfinished: of(list.items.slice(last)), finished };
    }
    if (token.type === 'table') {
      const table = token as Tokens.Table;
      // Each row is a line; the last one is drawn anew, as what follows may still end the table.
      const last = table.rows.length - (closes ? 0 : 1);
      const of = (rows: Tokens.TableCell[][]) => (rows.length === 0 ? null : { ...table, rows });
      const rows = token.raw.endsWith('\n') ? token.raw.slice(0, -1) : token.raw;
      const finished = closes ? token.raw.length : rows.lastIndexOf('\n') + 1;
      return { standing: of(table.rows.slice(0, last)), unfinished: of(table.rows.slice(last)), finished };
    }
    // A code block's lines stand once ended, while its fence is open. Each part is read again
    // after the fence line, which sets how much of each line's indent is code.
    let finished = growing.head.length;
    if (closes) finished = token.raw.length;
    else if (!codeClosed(token.raw)) finished = Math.max(finished, source.lastIndexOf('\n') + 1);
    const code = (text: string): Token | null | undefined => {
      if (text === '') return null;
      const lexed = this.renderer.lex(growing.head + text, { ...this.closedLinks });
      return lexed[0]?.type === 'code' ? lexed[0] : undefined;
    };
    const standing = finished === token.raw.length ? token : code(source.slice(growing.head.length, finished));
    const unfinished = finished === token.raw.length ? null : code(source.slice(finished, closes ? token.raw.length : undefined));
    if (standing === undefined || unfinished === undefined) return null;
    return { standing: finished === growing.head.length ? null : standing, unfinished, finished };
  }
}

// The kinds of block drawn by parts: a fenced code block, a table and a list.
function growingKind(token: Token): GrowingKind | null {
  if (token.type === 'code') return /^ {0,3}(`{3}|~{3})/.test(token.raw) ? 'code' : null;
  if (token.type === 'table' && (token as Tokens.Table).rows.length > 0) return 'table';
  if (token.type === 'list' && (token as Tokens.List).items.length > 0) return 'list';
  return null;
}

// How far the first `count` line ends reach into the text; 0 where it has fewer.
function lineEnds(text: string, count: number): number {
  let at = 0;
  for (let n = 0; n < count; n++) {
    const end = text.indexOf('\n', at);
    if (end < 0) return 0;
    at = end + 1;
  }
  return at;
}

// Whether a fenced code block's text ends with the line that closes its fence (and its line end).
function codeClosed(raw: string): boolean {
  const open = /^ {0,3}(`{3,}|~{3,})/.exec(raw)![1];
  const text = raw.endsWith('\n') ? raw.slice(0, -1) : raw;
  const lastLine = text.lastIndexOf('\n');
  if (lastLine < 0) return false;
  const fence = /^ {0,3}(`{3,}|~{3,})[ \t]*$/.exec(text.slice(lastLine + 1));
  return fence !== null && fence[1][0] === open[0] && fence[1].length >= open.length;
}

// The mark a list item starts with, its number left out: "-", "*", "+", "." or ")".
function itemMark(raw: string): string {
  const mark = /^ *([*+-]|\d{1,9}([.)]))/.exec(raw);
  return mark ? (mark[2] ?? mark[1]) : '';
}

// A list drawn loose, as the lexer makes one whose items a blank line parts.
function loosen(list: Tokens.List) {
  list.loose = true;
  for (const item of list.items) {
    item.loose = true;
    for (const token of item.tokens) if (token.type === 'text') (token as Token).type = 'paragraph';
  }
}

// A block's HTML cut where its lines, rows or items go: a code block's <code> element, a
// table's <tbody> (none in a table without rows) and the list's own element.
function splitBlock(kind: GrowingKind, html: string): { before: string; inner: string; after: string } | null {
  let start: number;
  let end: number;
  if (kind === 'code') {
    const code = html.indexOf('<code');
    start = code < 0 ? -1 : html.indexOf('>', code) + 1;
    end = html.lastIndexOf('</code>');
  } else if (kind === 'table') {
    const body = html.indexOf('<tbody>');
    start = body < 0 ? -1 : body + '<tbody>'.length;
    end = html.lastIndexOf('</tbody>');
  } else {
    start = html.indexOf('>') + 1;
    if (html[start] === '\n') start += 1;
    end = Math.max(html.lastIndexOf('</ul>'), html.lastIndexOf('</ol>'));
  }
  if (start <= 0 || end < start) return null;
  return { before: html.slice(0, start), inner: html.slice(start, end), after: html.slice(end) };
}

// The link definitions among the tokens, nested ones too; the first of a name wins, as in the lexer.
function addDefinitions(tokens: readonly Token[], into: Links) {
  for (const token of tokens) {
    if (token.type === 'def') {
      if (!into[token.tag]) into[token.tag] = { href: token.href, title: token.title };
    } else if (token.type === 'list') {
      for (const item of token.items) addDefinitions(item.tokens, into);
    } else if (token.type === 'blockquote') {
      addDefinitions(token.tokens ?? [], into);
    }
  }
}
