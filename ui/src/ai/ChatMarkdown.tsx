// Chat messages as Markdown: marked turns the text into HTML, DOMPurify keeps only plain
// formatting, and links survive only for http, https and norvi addresses (any other link keeps
// its text and loses its target). Card and board links open inside the window. A text that
// grows (a reply being streamed) is drawn at most once per frame, and only its open end is
// read again (markdownStream).
import DOMPurify from 'dompurify';
import { Marked, Renderer, type RendererObject } from 'marked';
import { memo, useContext, useEffect, useLayoutEffect, useRef, type MouseEvent } from 'react';
import { type GrownBlock, type MarkdownRenderer, MarkdownStream } from './markdownStream';
import { nextAllowance, TranscriptDrawingContext } from './transcriptDrawing';
import { classifyLink } from '../editor/cardLinks';
import type { Project } from '../native/types';

const ALLOWED_LINK = /^(?:https?:\/\/|norvi:\/\/)/i;

const SANITIZING = {
  ALLOWED_TAGS: [
    'p', 'br', 'hr', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'code', 'pre', 'blockquote',
    'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'a',
    'table', 'thead', 'tbody', 'tr', 'th', 'td',
  ],
  ALLOWED_ATTR: ['href', 'title', 'align', 'start', 'dir'],
  ALLOWED_URI_REGEXP: ALLOWED_LINK,
  // The address pattern is asked of every attribute not named here: the others hold no address.
  ADD_URI_SAFE_ATTR: ['title', 'align', 'start', 'dir'],
};

// Each block of text takes its direction from its own text, so that a paragraph in Hebrew or
// Arabic reads from the right in a reply written otherwise from the left, and the other way.
const OWN_DIRECTION: RendererObject = {};
for (const kind of ['paragraph', 'heading', 'listitem', 'tablecell'] as const) {
  const draw = Renderer.prototype[kind] as (this: Renderer, token: never) => string;
  (OWN_DIRECTION as Record<string, unknown>)[kind] = function (this: Renderer, token: never) {
    return draw.call(this, token).replace(/^<([a-z0-9]+)/, '<$1 dir="auto"');
  };
}

const marked = new Marked({ gfm: true, breaks: true, renderer: OWN_DIRECTION });

// A sanitiser of its own, so that its hook does not reach the card bodies' one. A link whose
// target did not survive keeps its text and has nothing to click.
let purifier: ReturnType<typeof DOMPurify> | null = null;
function chatPurifier() {
  if (purifier) return purifier;
  purifier = DOMPurify(window);
  purifier.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName !== 'A') return;
    const href = node.getAttribute('href');
    if (!href || !ALLOWED_LINK.test(href.trim())) node.removeAttribute('href');
    else node.setAttribute('rel', 'noreferrer');
  });
  return purifier;
}

/** DOMPurify's sanitising of chat HTML. */
export const purifyChatHtml = (html: string) => chatPurifier().sanitize(html, SANITIZING) as string;

// HTML of plain Markdown as marked writes it (paragraphs, emphasis, code, lists, headings,
// quotes, rules): elements of these names only, none with an attribute but a block's
// dir="auto", each closed where it is opened, a block only inside blocks that hold blocks, and
// text with no character or entity
// that reading it would change. The sanitiser gives such HTML back as it is, only with the
// quotes marked escapes written plainly, so it is taken without being read.
const PLAIN_PHRASING = new Set(['strong', 'em', 'b', 'i', 'u', 's', 'del', 'code', 'br']);
const PLAIN_BLOCKS = new Set(['p', 'hr', 'pre', 'blockquote', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const HOLDS_BLOCKS = new Set(['blockquote', 'ul', 'ol', 'li']);
const PLAIN_PIECE = /<(\/?)([a-z0-9]+)( dir="auto")?>|&(?:amp|lt|gt|(quot)|(#39));|[<>&\0\r\u00a0]/g;

/** The sanitised form of plain HTML, or null for any other. */
export function plainChatHtml(html: string): string | null {
  const open: string[] = [];
  let out = '';
  let from = 0;
  PLAIN_PIECE.lastIndex = 0;
  for (let found = PLAIN_PIECE.exec(html); found; found = PLAIN_PIECE.exec(html)) {
    const [piece, closing, name, direction, quot, apos] = found;
    if (name === undefined) {
      if (quot === undefined && apos === undefined) {
        if (piece.length === 1) return null;
        continue;
      }
      out += html.slice(from, found.index) + (quot ? '"' : "'");
      from = found.index + piece.length;
      continue;
    }
    if (closing) {
      if (direction || open.pop() !== name) return null;
      continue;
    }
    // A block may carry the direction its text gives it.
    if (direction && !PLAIN_BLOCKS.has(name)) return null;
    if (PLAIN_BLOCKS.has(name)) {
      if (!open.every((held) => HOLDS_BLOCKS.has(held))) return null;
      const top = open[open.length - 1];
      if ((name === 'li') !== (top === 'ul' || top === 'ol')) return null;
      // A line end just after <pre> is dropped by the HTML parser.
      if (name === 'pre' && html[found.index + piece.length] === '\n') return null;
    } else if (!PLAIN_PHRASING.has(name)) {
      return null;
    }
    if (name !== 'br' && name !== 'hr') open.push(name);
  }
  if (open.length > 0) return null;
  return out + html.slice(from);
}

const sanitizeChatHtml = (html: string) => plainChatHtml(html) ?? purifyChatHtml(html);

/** The sanitised HTML of a chat message's Markdown. */
export function chatMarkdownHtml(markdown: string): string {
  return sanitizeChatHtml(marked.parse(markdown, { async: false }) as string);
}

/** The same Markdown and sanitising, a piece of the text at a time. */
export const chatMarkdownRenderer: MarkdownRenderer = {
  lex(text, links) {
    const lexer = new marked.Lexer({ ...marked.defaults });
    Object.assign(lexer.tokens.links, links);
    return lexer.lex(text);
  },
  markup: (tokens) => marked.Parser.parse(tokens, { ...marked.defaults }),
  sanitize: sanitizeChatHtml,
};

/**
 * Draws the stream's HTML into the box: closed chunks not there yet, then the open part anew.
 * When text comes faster than frames take it, the end of the text is drawn first, alone, as the
 * box's last part (the end part), and the text before it goes in above it on the frames after;
 * once the drawing reaches the end part, the end is drawn in its place in the stream.
 */
class StreamView {
  get text() {
    return this.stream.text;
  }

  private readonly stream = new MarkdownStream(chatMarkdownRenderer);
  private drawnChunks = 0;
  private closedNodes = 0;
  private drawn = false;
  // The text of the last draw, to tell a frame that new text came to from one that draws on.
  private given = '';
  // The frames drawn since text last came.
  private quietFrames = 0;
  // The end part: where in the text it starts, and its node, always the box's last.
  private end: { from: number; node: HTMLElement } | null = null;
  private readonly fences = new FenceScan();
  // The growing block drawn in the open part: the element its parts go into, how many of its
  // parts are drawn, and how many of the element's nodes they make.
  private grown: GrownView | null = null;

  /** How much of the text the last draw took. */
  taken = 0;

  /**
   * Draws the text, or as much of it as one frame takes and at most `most` characters; answers
   * whether some is left.
   */
  draw(box: HTMLElement, text: string, most = Infinity): boolean {
    this.taken = 0;
    if (this.drawn && text === this.stream.text) return false;
    const arrived = this.drawn && text !== this.given;
    this.drawn = true;
    this.given = text;
    const started = performance.now();
    // Whether the text goes on from what is drawn is asked once a frame: it reads all of a long
    // text (and first joins up the pieces it was built of).
    const goesOn = this.stream.goesOn(text);
    if (!goesOn) {
      this.dropEnd();
      this.fences.clear();
    }
    const from = goesOn ? this.stream.text.length : 0;
    this.quietFrames = arrived ? 0 : this.quietFrames + 1;
    const budget = Math.min(most, this.end && this.quietFrames < QUIET_FRAMES ? Math.min(this.frameText, FRAME_TEXT_BESIDE_ARRIVALS) : this.frameText);
    let upTo = frameEnd(text, from, budget);
    if (upTo < text.length && goesOn && arrived) {
      const first = this.end === null;
      // The frame that first draws an end part draws nothing else, so that it comes soon.
      if (this.drawEnd(box, text, from) && first) {
        this.taken = text.length - this.end!.from;
        return true;
      }
    }
    if (this.end && from >= this.end.from) {
      // The text before the end part stands: the rest is drawn in its place, all on this frame.
      this.dropEnd();
      upTo = text.length;
    } else if (this.end && upTo === text.length) {
      this.dropEnd();
    }
    if (this.end) upTo = Math.min(upTo, this.end.from);
    const { reset } = this.stream.update(upTo < text.length ? text.slice(0, upTo) : text, goesOn);
    this.taken = Math.max(0, upTo - from);
    if (reset) {
      this.dropEnd();
      box.textContent = '';
      this.drawnChunks = 0;
      this.closedNodes = 0;
      this.grown = null;
    }
    const before = this.end?.node ?? null;
    // The open part's nodes stand after the closed chunks; a growing block drawn before keeps its
    // element (in a chunk's wrapper), which takes the new parts, and is its chunk once it closes.
    const { grown, grownChunk } = this.stream;
    const mine = this.grown;
    const adopting = mine !== null && grownChunk?.block === mine.block && grownChunk.at >= this.drawnChunks;
    if (!adopting && grown !== mine?.block) {
      this.dropAfter(box, this.closedNodes, before);
      this.grown = null;
    }
    for (; this.drawnChunks < this.stream.closed.length; this.drawnChunks++) {
      const at = box.childNodes[this.closedNodes] ?? before;
      if (adopting && this.drawnChunks === grownChunk.at) {
        fillGrown(mine, '');
        // The block stands in a chunk's wrapper of its own from the first: it is not moved (which
        // would lay out all of a long table again).
        this.dropAfter(box, this.closedNodes + 1, before);
        this.grown = null;
      } else {
        box.insertBefore(chunkNode(this.stream.closed[this.drawnChunks]), at);
      }
      this.closedNodes += 1;
    }
    if (grown) {
      if (!this.grown) {
        const chunk = box.insertBefore(chunkNode(grown.before + grown.after), before);
        let container: Element = chunk;
        while (container.lastElementChild) container = container.lastElementChild;
        this.grown = { block: grown, container, parts: 0, standing: container.childNodes.length };
      }
      fillGrown(this.grown, grown.tail);
      // What follows the block, drawn anew.
      this.dropAfter(box, this.closedNodes + 1, before);
      if (grown.following) insertHtml(box, grown.following, before);
    } else if (this.stream.open) {
      insertHtml(box, this.stream.open, before);
    }
    const left = upTo < text.length;
    // A frame that had more than it could take sets how much the next one takes, counting the
    // laying out of what it drew (which the transcript asks for at once to follow the bottom).
    // A frame that also drew the end part anew says nothing of it.
    if (left && budget === this.frameText) {
      void box.offsetHeight;
      this.frameText = nextFrameText(this.frameText, performance.now() - started);
    }
    return left;
  }

  /**
   * Draws the last part of the text as the end part, from the start of a block near the end,
   * or keeps the end part's start where the part would still be short. Answers false, drawing
   * nothing, where no such start is found or a code fence stands open before it.
   */
  private drawEnd(box: HTMLElement, text: string, drawnTo: number): boolean {
    const shown = screenfulText(box);
    let from = this.end && text.length - this.end.from <= 2 * shown ? this.end.from : -1;
    if (from < 0) {
      const blank = text.indexOf('\n\n', Math.max(drawnTo, text.length - shown));
      if (blank >= 0 && !this.fences.openBefore(text, blank + 2)) from = blank + 2;
      else if (this.end) from = this.end.from;
      else return false;
    }
    const node = chunkNode(chatMarkdownHtml(text.slice(from)));
    if (this.end) this.end.node.replaceWith(node);
    else box.append(node);
    this.end = { from, node };
    return true;
  }

  // Takes away the box's nodes from a place up to the end part.
  private dropAfter(box: HTMLElement, from: number, before: Element | null) {
    while (box.childNodes[from] && box.childNodes[from] !== before) box.childNodes[from].remove();
  }

  private dropEnd() {
    this.end?.node.remove();
    this.end = null;
  }

  private frameText = FRAME_TEXT_FIRST;
}

interface GrownView {
  block: GrownBlock;
  container: Element;
  parts: number;
  standing: number;
}

// The growing block's parts not drawn yet go into its element, and its end after them anew.
function fillGrown(view: GrownView, tail: string) {
  const { container, block } = view;
  while (container.childNodes.length > view.standing) container.lastChild!.remove();
  for (; view.parts < block.parts.length; view.parts++) container.insertAdjacentHTML('beforeend', block.parts[view.parts]);
  view.standing = container.childNodes.length;
  if (tail) container.insertAdjacentHTML('beforeend', tail);
}

function insertHtml(box: HTMLElement, html: string, before: Element | null) {
  if (before) before.insertAdjacentHTML('beforebegin', html);
  else box.insertAdjacentHTML('beforeend', html);
}

function chunkNode(html: string): HTMLElement {
  const chunk = document.createElement('div');
  chunk.setAttribute('data-md-chunk', '');
  chunk.innerHTML = html;
  return chunk;
}

/**
 * How much of the end a burst of text draws first: somewhat more than the box's width and the
 * window's height show of its text (a character taken narrower than most), and at most twice
 * that before the end part starts anew nearer the end.
 */
function screenfulText(box: HTMLElement): number {
  const style = getComputedStyle(box);
  const size = parseFloat(style.fontSize) || 13;
  const line = parseFloat(style.lineHeight) || size * 1.5;
  const chars = (window.innerHeight / line) * (box.getBoundingClientRect().width / (size * NARROW_CHARACTER));
  return Math.min(END_TEXT_MOST, Math.max(END_TEXT_LEAST, Math.round(chars * 1.25)));
}
const NARROW_CHARACTER = 0.4;
const END_TEXT_LEAST = 2 * 1024;
const END_TEXT_MOST = 16 * 1024;
// While text keeps coming behind a drawn end (it came within the last few frames), a frame takes
// less of the text before it, so that the next pieces are heard (and their end drawn) soon.
const FRAME_TEXT_BESIDE_ARRIVALS = 4 * 1024;
const QUIET_FRAMES = 3;

/**
 * Whether a code fence stands open at a point of a growing text, read on from where the last
 * question stopped (`clear` starts over, for a text that does not go on from the one read). A
 * line that opens or closes a fence is one that starts, after at most three spaces, with three
 * backticks or tildes; a closing one is of the opening one's kind.
 */
class FenceScan {
  private readTo = 0;
  private open: string | null = null;

  openBefore(text: string, at: number): boolean {
    if (at < this.readTo) this.clear();
    FENCE_LINE.lastIndex = this.readTo;
    for (let fence = FENCE_LINE.exec(text); fence && fence.index < at; fence = FENCE_LINE.exec(text)) {
      if (this.open === null) this.open = fence[1];
      else if (fence[1] === this.open) this.open = null;
    }
    this.readTo = at;
    return this.open !== null;
  }

  clear() {
    this.readTo = 0;
    this.open = null;
  }
}
const FENCE_LINE = /^ {0,3}(`{3}|~{3})/gm;

// A frame reads only so much new text, ending at a line end where it can, so that a reply
// arriving faster than it can be drawn (or a long one drawn afresh) keeps the page answering;
// the rest comes on the frames after. How much is learnt from the frames before (nextAllowance).
const FRAME_TEXT_FIRST = 32 * 1024;
const FRAME_TEXT_LEAST = 16 * 1024;
const nextFrameText = (taken: number, ms: number) => nextAllowance(taken, ms, FRAME_TEXT_LEAST);

function frameEnd(text: string, from: number, most: number): number {
  if (text.length - from <= most) return text.length;
  const line = text.lastIndexOf('\n', from + most);
  return line > from ? line + 1 : from + most;
}

// The last long messages whose box went away, with their nodes, for a box of the same text or
// one that goes on from it (the reply that streamed, stored before all of it was drawn: the new
// box draws the rest rather than all of it again).
const PARK_FROM = 16384;
const PARKED_MOST = 2;
const parked: { view: StreamView; nodes: DocumentFragment }[] = [];

function park(view: StreamView, box: HTMLElement) {
  if (view.text.length < PARK_FROM || !box.hasChildNodes()) return;
  const nodes = document.createDocumentFragment();
  nodes.append(...box.childNodes);
  parked.unshift({ view, nodes });
  parked.length = Math.min(parked.length, PARKED_MOST);
}

function unpark(text: string, box: HTMLElement): StreamView | null {
  if (text.length < PARK_FROM) return null;
  const at = parked.findIndex((entry) => text.startsWith(entry.view.text));
  if (at < 0) return null;
  const [entry] = parked.splice(at, 1);
  box.append(entry.nodes);
  return entry.view;
}

export interface ChatMarkdownProps {
  text: string;
  project: Project | null;
  onOpenCardBodyLocation?: (cardId: string, line: number | null) => void;
  onOpenBoard?: (boardId: string) => void;
  onOpenExternal?: (url: string) => void;
}

export const ChatMarkdown = memo(function ChatMarkdown({ text, project, onOpenCardBodyLocation, onOpenBoard, onOpenExternal }: ChatMarkdownProps) {
  const box = useRef<HTMLDivElement>(null);
  const view = useRef<StreamView | null>(null);
  const latest = useRef(text);
  latest.current = text;
  // Takes the message out of its transcript's line for drawing, while it waits there.
  const queued = useRef<(() => void) | null>(null);
  // A long message drawn just now elsewhere (the reply that streamed, now stored) takes its nodes
  // and draws on from there.
  useLayoutEffect(() => {
    const into = box.current;
    const parkedView = into ? unpark(latest.current, into) : null;
    if (parkedView) view.current = parkedView;
    return () => {
      queued.current?.();
      queued.current = null;
      if (into && view.current) park(view.current, into);
    };
  }, []);
  const frame = useRef<number | null>(null);
  // In a transcript, the first text waits for the transcript's drawing (transcriptDrawing), which
  // draws it, the latest given, until all of it stands; elsewhere it is drawn at once. Later texts
  // wait for the next frame, the last one wins.
  const drawing = useContext(TranscriptDrawingContext);
  useLayoutEffect(() => {
    const draw = () => {
      frame.current = null;
      if (box.current && view.current && view.current.draw(box.current, latest.current)) {
        frame.current = requestAnimationFrame(draw);
      }
    };
    if (!view.current) {
      const mine = (view.current = new StreamView());
      const into = box.current;
      if (drawing && into) {
        queued.current = drawing.enlist({
          box: into,
          draw: (most) => {
            const left = mine.draw(into, latest.current, most);
            if (!left) queued.current = null;
            return { taken: mine.taken, left };
          },
        });
      } else {
        draw();
      }
    } else if (frame.current === null && queued.current === null) {
      frame.current = requestAnimationFrame(draw);
    }
  }, [text]);
  useEffect(
    () => () => {
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    },
    [],
  );
  const onClick = (event: MouseEvent<HTMLDivElement>) => {
    const anchor = (event.target as HTMLElement).closest('a');
    if (!anchor) return;
    event.preventDefault();
    const href = anchor.getAttribute('href');
    if (!href) return;
    const link = classifyLink(href, project);
    if (link && link !== 'plain' && link.kind === 'card') onOpenCardBodyLocation?.(link.cardId, link.line);
    else if (link && link !== 'plain' && link.kind === 'board') onOpenBoard?.(link.boardId);
    else if (/^https?:/i.test(href)) onOpenExternal?.(href);
  };
  return <div ref={box} className="chat-markdown" onClick={onClick} />;
});
