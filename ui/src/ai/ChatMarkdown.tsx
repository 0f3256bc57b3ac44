// Chat messages as Markdown: marked turns the text into HTML, DOMPurify keeps only plain
// formatting, and links survive only for http, https and norvi addresses (any other link keeps
// its text and loses its target). Card and board links open inside the window. A text that
// grows (a reply being streamed) is drawn at most once per frame, and only its open end is
// read again (markdownStream).
import DOMPurify from 'dompurify';
import { Marked } from 'marked';
import { memo, useEffect, useLayoutEffect, useRef, type MouseEvent } from 'react';
import { type MarkdownRenderer, MarkdownStream } from './markdownStream';
import { classifyLink } from '../editor/cardLinks';
import type { Project } from '../native/types';

const ALLOWED_LINK = /^(?:https?:\/\/|norvi:\/\/)/i;

const SANITIZING = {
  ALLOWED_TAGS: [
    'p', 'br', 'hr', 'strong', 'em', 'b', 'i', 'u', 's', 'del', 'code', 'pre', 'blockquote',
    'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'a',
    'table', 'thead', 'tbody', 'tr', 'th', 'td',
  ],
  ALLOWED_ATTR: ['href', 'title', 'align', 'start'],
  ALLOWED_URI_REGEXP: ALLOWED_LINK,
};

const marked = new Marked({ gfm: true, breaks: true });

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
// quotes, rules): elements of these names only, none with an attribute, each closed where it
// is opened, a block only inside blocks that hold blocks, and text with no character or entity
// that reading it would change. The sanitiser gives such HTML back as it is, only with the
// quotes marked escapes written plainly, so it is taken without being read.
const PLAIN_PHRASING = new Set(['strong', 'em', 'b', 'i', 'u', 's', 'del', 'code', 'br']);
const PLAIN_BLOCKS = new Set(['p', 'hr', 'pre', 'blockquote', 'ul', 'ol', 'li', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6']);
const HOLDS_BLOCKS = new Set(['blockquote', 'ul', 'ol', 'li']);
const PLAIN_PIECE = /<(\/?)([a-z0-9]+)>|&(?:amp|lt|gt|(quot)|(#39));|[<>&\0\r\u00a0]/g;

/** The sanitised form of plain HTML, or null for any other. */
export function plainChatHtml(html: string): string | null {
  const open: string[] = [];
  let out = '';
  let from = 0;
  PLAIN_PIECE.lastIndex = 0;
  for (let found = PLAIN_PIECE.exec(html); found; found = PLAIN_PIECE.exec(html)) {
    const [piece, closing, name, quot, apos] = found;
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
      if (open.pop() !== name) return null;
      continue;
    }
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

/** Draws the stream's HTML into the box: closed chunks not there yet, then the open part anew. */
class StreamView {
  get text() {
    return this.stream.text;
  }

  private readonly stream = new MarkdownStream(chatMarkdownRenderer);
  private drawnChunks = 0;
  private closedNodes = 0;
  private drawn = false;

  /** Draws the text, or as much of it as one frame takes; answers whether some is left. */
  draw(box: HTMLElement, text: string): boolean {
    if (this.drawn && text === this.stream.text) return false;
    this.drawn = true;
    const started = performance.now();
    // Whether the text goes on from what is drawn is asked once a frame: it reads all of a long
    // text (and first joins up the pieces it was built of).
    const goesOn = this.stream.goesOn(text);
    const upTo = frameEnd(text, goesOn ? this.stream.text.length : 0, this.frameText);
    const { reset } = this.stream.update(upTo < text.length ? text.slice(0, upTo) : text, goesOn);
    if (reset) {
      box.textContent = '';
      this.drawnChunks = 0;
      this.closedNodes = 0;
    }
    while (box.childNodes.length > this.closedNodes) box.lastChild!.remove();
    for (; this.drawnChunks < this.stream.closed.length; this.drawnChunks++) {
      const chunk = document.createElement('div');
      chunk.setAttribute('data-md-chunk', '');
      chunk.innerHTML = this.stream.closed[this.drawnChunks];
      box.append(chunk);
    }
    this.closedNodes = box.childNodes.length;
    if (this.stream.open) box.insertAdjacentHTML('beforeend', this.stream.open);
    const left = upTo < text.length;
    // A frame that had more than it could take sets how much the next one takes, counting the
    // laying out of what it drew (which the transcript asks for at once to follow the bottom).
    if (left) {
      void box.offsetHeight;
      this.frameText = nextFrameText(this.frameText, performance.now() - started);
    }
    return left;
  }

  private frameText = FRAME_TEXT_FIRST;
}

// A frame reads only so much new text, ending at a line end where it can, so that a reply
// arriving faster than it can be drawn (or a long one drawn afresh) keeps the page answering;
// the rest comes on the frames after. How much is learnt from the frames before: about
// FRAME_WORK_MS of drawing.
const FRAME_TEXT_FIRST = 32 * 1024;
const FRAME_TEXT_LEAST = 16 * 1024;
const FRAME_TEXT_MOST = 512 * 1024;
const FRAME_WORK_MS = 15;

function nextFrameText(taken: number, ms: number): number {
  const scaled = ms > 0 ? Math.round((taken * FRAME_WORK_MS) / ms) : FRAME_TEXT_MOST;
  return Math.min(FRAME_TEXT_MOST, Math.max(FRAME_TEXT_LEAST, Math.min(scaled, taken * 2)));
}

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
  // A long message drawn just now elsewhere (the reply that streamed, now stored) takes its nodes
  // and draws on from there.
  useLayoutEffect(() => {
    const into = box.current;
    const parkedView = into ? unpark(latest.current, into) : null;
    if (parkedView) view.current = parkedView;
    return () => {
      if (into && view.current) park(view.current, into);
    };
  }, []);
  const frame = useRef<number | null>(null);
  // The first text is drawn at once; later ones wait for the next frame, the last one wins.
  useLayoutEffect(() => {
    const draw = () => {
      frame.current = null;
      if (box.current && view.current && view.current.draw(box.current, latest.current)) {
        frame.current = requestAnimationFrame(draw);
      }
    };
    if (!view.current) {
      view.current = new StreamView();
      draw();
    } else if (frame.current === null) {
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
