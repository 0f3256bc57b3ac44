// Chat messages as Markdown: marked turns the text into HTML, DOMPurify keeps only plain
// formatting, and links survive only for http, https and norvi addresses (any other link keeps
// its text and loses its target). Card and board links open inside the window.
import DOMPurify from 'dompurify';
import { Marked } from 'marked';
import { memo, useMemo, type MouseEvent } from 'react';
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

/** The sanitised HTML of a chat message's Markdown. */
export function chatMarkdownHtml(markdown: string): string {
  const html = marked.parse(markdown, { async: false }) as string;
  return chatPurifier().sanitize(html, SANITIZING) as string;
}

export interface ChatMarkdownProps {
  text: string;
  project: Project | null;
  onOpenCardBodyLocation?: (cardId: string, line: number | null) => void;
  onOpenBoard?: (boardId: string) => void;
  onOpenExternal?: (url: string) => void;
}

export const ChatMarkdown = memo(function ChatMarkdown({ text, project, onOpenCardBodyLocation, onOpenBoard, onOpenExternal }: ChatMarkdownProps) {
  const html = useMemo(() => chatMarkdownHtml(text), [text]);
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
  return <div className="chat-markdown" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
});
