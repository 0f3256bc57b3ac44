// A reply's Markdown drawn as it grows. The text is cut into top-level blocks; a block is
// closed once a blank line and another block follow it, and from then on its sanitised HTML is
// kept as it is. Only the open blocks at the end are read again when more text comes, so that
// a long reply costs what arrives rather than the whole text once per piece. The HTML of the
// closed chunks and the open part, joined, is what rendering the whole text at once gives.
import type { Token, TokensList } from 'marked';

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

export class MarkdownStream {
  /** The sanitised HTML of the closed chunks, in order; a chunk once here does not change. */
  closed: string[] = [];
  /** The sanitised HTML of the open blocks after them. */
  open = '';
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
    for (;;) {
      const tokens = this.renderer.lex(this.openText, { ...this.closedLinks });
      const links = JSON.stringify(tokens.links);
      // A definition met or grown since may change a link of a closed chunk: all is drawn again.
      if (this.closedText !== '' && links !== this.drawnWith) {
        this.closed = [];
        this.openText = this.closedText + this.openText;
        this.closedText = '';
        this.closedLinks = Object.create(null);
        reset = true;
        continue;
      }
      this.closeFinished(tokens, links);
      return { reset };
    }
  }

  private clear() {
    this.closed = [];
    this.open = '';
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
    // A chunk may end after any blank line that another block follows.
    const cuts: number[] = [];
    for (let at = 0; at < lastBlock; at++) if (tokens[at].type === 'space') cuts.push(at + 1);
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
      this.open = renderer.sanitize(renderer.markup(tokens.slice(cut)));
      return;
    }
    this.open = renderer.sanitize(renderer.markup(tokens));
  }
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
