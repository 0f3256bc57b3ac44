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

const sanitizeChatHtml = (html: string) => chatPurifier().sanitize(html, SANITIZING) as string;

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
  private readonly stream = new MarkdownStream(chatMarkdownRenderer);
  private drawnChunks = 0;
  private closedNodes = 0;
  private drawn = false;

  draw(box: HTMLElement, text: string) {
    if (this.drawn && text === this.stream.text) return;
    this.drawn = true;
    const { reset } = this.stream.update(text);
    if (reset) {
      box.textContent = '';
      this.drawnChunks = 0;
      this.closedNodes = 0;
    }
    while (box.childNodes.length > this.closedNodes) box.lastChild!.remove();
    for (; this.drawnChunks < this.stream.closed.length; this.drawnChunks++) {
      box.insertAdjacentHTML('beforeend', this.stream.closed[this.drawnChunks]);
    }
    this.closedNodes = box.childNodes.length;
    if (this.stream.open) box.insertAdjacentHTML('beforeend', this.stream.open);
  }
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
  const frame = useRef<number | null>(null);
  // The first text is drawn at once; later ones wait for the next frame, the last one wins.
  useLayoutEffect(() => {
    const draw = () => {
      frame.current = null;
      if (box.current && view.current) view.current.draw(box.current, latest.current);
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
