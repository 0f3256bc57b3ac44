// The rich editor of a card's body (the "Page"): it loads the body through the reader of the
// card's kind, reports every edit to the body synchronisation, and hands link clicks and
// split points to the card surface. It never follows a link itself.
import { useEffect, useRef } from 'react';
import { Editor, getHTMLFromFragment, resolveFocusPosition } from '@tiptap/core';
import type { Node as PmNode } from '@tiptap/pm/model';
import { EditorState, TextSelection } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { readCardBody, readScreenplayBody, WARMING_BODY, WIKI_PREFIX, wikiTarget, writeCardBody, writeScreenplayBody } from './bodyFormat';
import { CORE_EXTENSIONS_LEFT_OUT, proseExtensions, screenplayExtensions } from './extensions';
import { FindHighlight } from './findHighlight';
import { type BodyMode, type BodySync, createBodySync } from './saving';
import { type IncomingFile, incomingFiles } from './attachments';
import { mayTakeFocus } from '../kit/focusReturn';
import { dragAction } from '../kit/dragActions';

export interface LinkClick {
  position: number;
  top: number;
  left: number;
  bottom: number;
}

export interface PageDisplay {
  lineBreaks: 'markdown' | 'hard';
  paragraphIndent: boolean;
  pageWidth: 'narrow' | 'wide' | 'full';
}

/** The page display of a project: any unknown value counts as the default. */
export function pageDisplayOf(project: { lineBreaks?: unknown; paragraphIndent?: unknown; pageWidth?: unknown }): PageDisplay {
  return {
    lineBreaks: project.lineBreaks === 'markdown' ? 'markdown' : 'hard',
    paragraphIndent: typeof project.paragraphIndent === 'boolean' ? project.paragraphIndent : true,
    pageWidth: project.pageWidth === 'narrow' || project.pageWidth === 'full' ? project.pageWidth : 'wide',
  };
}

/** The stored text of the editor's HTML, by the writer of the card's kind. */
export const convertBody = (html: string, mode: BodyMode, display: Pick<PageDisplay, 'lineBreaks'>) =>
  mode === 'fountain' ? writeScreenplayBody(html) : writeCardBody(html, display.lineBreaks !== 'markdown');

/** The HTML of a body, read by the reader of the card's kind. */
export function bodyHtml(body: string, screenplay: boolean, display: PageDisplay, projectRoot: string | null): string {
  return screenplay ? readScreenplayBody(body) : readCardBody(body, display.lineBreaks !== 'markdown', projectRoot);
}

export interface SplitHalves {
  prefix: string;
  suffix: string;
}

/**
 * Whether anything stands before `at` that a split would leave in the first half: some text, a
 * leaf (a picture, a break) or a second block, as `doc.textBetween(0, at, "\n", "\n")` would count
 * it, but stopping at the first such piece rather than writing out the text of the document up to
 * the caret (which the menus ask four times a second).
 */
export function anythingBefore(doc: PmNode, at: number): boolean {
  let found = false;
  let textblocks = 0;
  doc.nodesBetween(0, at, (node) => {
    if (found) return false;
    if (node.isText || node.isLeaf || (node.isTextblock && ++textblocks > 1)) found = true;
    return !found;
  });
  return found;
}

/** The two halves of the body at the caret, or null when the caret cannot split. */
export function splitAtCaret(editor: Editor, screenplay: boolean, display: Pick<PageDisplay, 'lineBreaks'>): SplitHalves | null {
  const { doc, schema, selection } = editor.state;
  const at = selection.from;
  if (!anythingBefore(doc, at)) return null;
  const mode: BodyMode = screenplay ? 'fountain' : 'markdown';
  const prefix = convertBody(getHTMLFromFragment(doc.cut(0, at).content, schema), mode, display);
  if (prefix === '') return null;
  const suffix = convertBody(getHTMLFromFragment(doc.cut(at).content, schema), mode, display);
  return { prefix, suffix };
}

/** Forgets the undo history while keeping the document, selection and stored marks. */
function resetHistory(editor: Editor) {
  const { state } = editor;
  editor.view.updateState(
    EditorState.create({ doc: state.doc, plugins: state.plugins, selection: state.selection, storedMarks: state.storedMarks }),
  );
}

/**
 * A view's scrolling of its selection into view, done once per frame as the frame is drawn
 * rather than within each change: finding the caret's place makes the page lay itself out, which
 * inside a key press's change is work the frame does anyway, and several changes before one
 * frame scroll once. A page without frames scrolls at once. A caret already in view is left
 * alone: the view would measure each of the editor's ancestors to find that nothing moves, on
 * every key.
 */
export function scrollSelectionPerFrame(): (view: EditorView) => boolean {
  // The view's own scrolling of its selection, which asks this handler first.
  type Scrolling = EditorView & { scrollToSelection: () => void };
  let frame = 0;
  let scrolling = false;
  return (view) => {
    if (scrolling || typeof window.requestAnimationFrame !== 'function') return false;
    if (frame === 0) {
      frame = window.requestAnimationFrame(() => {
        frame = 0;
        if (view.isDestroyed || caretInView(view)) return;
        scrolling = true;
        try {
          (view as Scrolling).scrollToSelection();
        } finally {
          scrolling = false;
        }
      });
    }
    return true;
  };
}

/**
 * Whether the view's caret (a text selection's head) lies within the window and within every box
 * the view's scrolling could move: each element from the caret up that may scroll its content,
 * up to the page or to a fixed or sticky box, where the view's scrolling stops too. Measured as
 * the view measures (a box's inner area from its top left corner), without the view's reading of
 * every ancestor's size.
 */
function caretInView(view: EditorView): boolean {
  const { selection } = view.state;
  if (!(selection instanceof TextSelection)) return false;
  const caret = view.coordsAtPos(selection.head, 1);
  const inside = (left: number, top: number, right: number, bottom: number) =>
    caret.left >= left && caret.right <= right && caret.top >= top && caret.bottom <= bottom;
  const page = view.dom.ownerDocument;
  if (!inside(0, 0, page.documentElement.clientWidth, window.innerHeight)) return false;
  const at = view.domAtPos(selection.head).node;
  for (let box = at instanceof Element ? at : at.parentElement; box && box !== page.body; box = box.parentElement) {
    const style = getComputedStyle(box);
    if (/(auto|scroll|hidden)/.test(`${style.overflowX} ${style.overflowY}`)) {
      const rect = box.getBoundingClientRect();
      const element = box as HTMLElement;
      const scaleX = rect.width / element.offsetWidth || 1;
      const scaleY = rect.height / element.offsetHeight || 1;
      if (!inside(rect.left, rect.top, rect.left + box.clientWidth * scaleX, rect.top + box.clientHeight * scaleY)) return false;
    }
    if (style.position === 'fixed' || style.position === 'sticky') break;
  }
  return true;
}

/** Whether the page has made a body editor (and so has paid the editor code's first run). */
let editorMade = false;
let warming: Editor | null = null;

/**
 * The first editor of a page runs the editor code for the first time (its extensions, schema,
 * plugins, view and first change), which costs several times what the next ones do. These steps
 * pay it on a throwaway prose editor of a few lines, in two parts of about the same cost: the
 * first makes the editor, the second shows it on a detached page, types into it and throws it
 * away. Once an editor was made there is nothing left to pay.
 */
export const bodyEditorWarmUps: readonly (() => void)[] = [
  () => {
    if (editorMade) return;
    editorMade = true;
    warming = new Editor({ element: null, extensions: proseExtensions([FindHighlight]), enableCoreExtensions: CORE_EXTENSIONS_LEFT_OUT, content: readCardBody(WARMING_BODY, true, null) });
  },
  () => {
    const editor = warming;
    warming = null;
    if (!editor) return;
    editor.mount(document.createElement('div'));
    editor.view.dispatch(editor.state.tr.insertText('a'));
    editor.destroy();
  },
];

export interface BodyEditorProps {
  cardId: string;
  body: string;
  bodySyncNonce: number;
  screenplay: boolean;
  industryTypography?: boolean;
  display: PageDisplay;
  projectRoot: string | null;
  /** Takes the focus on opening, with the caret at the start (true) or the end. */
  autofocus?: boolean | 'start' | 'end';
  /** The page grows with its text inside a longer document instead of filling its own scroller. */
  flow?: boolean;
  onMarkdownChange: (text: string) => void;
  onBodySyncPendingChange: (pending: boolean) => void;
  onLivePlainText: (text: string) => void;
  onRegisterBodyFlush: (flush: (() => Promise<string>) | null) => void;
  onEditor: (editor: Editor | null) => void;
  onCommentMarkClick?: (commentId: string) => void;
  onMentionClick?: (key: string) => void;
  onWikiLinkClick: (link: { title: string; label: string } & LinkClick) => void;
  onHrefLinkClick: (link: { href: string } & LinkClick) => void;
  onKeyDown?: (event: KeyboardEvent) => boolean;
  onContextMenu?: (event: MouseEvent) => void;
  /** Files pasted or dropped at the caret. */
  onFiles?: (files: IncomingFile[]) => void;
}

export function BodyEditor(props: BodyEditorProps) {
  const mount = useRef<HTMLDivElement | null>(null);
  const live = useRef(props);
  live.current = props;
  const editorRef = useRef<Editor | null>(null);
  const syncRef = useRef<BodySync | null>(null);
  const loading = useRef(false);
  const contentKey = `${props.cardId}|${props.screenplay}|${props.display.lineBreaks}|${props.projectRoot ?? ''}`;

  useEffect(() => {
    const host = mount.current;
    if (!host) return;
    const { screenplay, display, projectRoot, body } = live.current;
    const mode: BodyMode = screenplay ? 'fountain' : 'markdown';
    const sync = createBodySync({
      convert: (html, kind) => convertBody(html, kind, display),
      mode: () => mode,
      onMarkdown: (text) => live.current.onMarkdownChange(text),
      onPendingChange: (pending) => live.current.onBodySyncPendingChange(pending),
    });
    syncRef.current = sync;
    const reportLink = (event: MouseEvent, position: number) => {
      const anchor = (event.target as HTMLElement | null)?.closest('a');
      if (!anchor || !host.contains(anchor)) return false;
      const href = anchor.getAttribute('href') ?? '';
      const box = anchor.getBoundingClientRect();
      const place = { position, top: box.top, left: box.left, bottom: box.bottom };
      if (href.startsWith(WIKI_PREFIX)) {
        const title = wikiTarget(href);
        live.current.onWikiLinkClick({ title, label: anchor.textContent || title, ...place });
      } else {
        live.current.onHrefLinkClick({ href, ...place });
      }
      return true;
    };
    loading.current = true;
    editorMade = true;
    const editor = new Editor({
      element: host,
      extensions: screenplay ? screenplayExtensions([FindHighlight]) : proseExtensions([FindHighlight]),
      enableCoreExtensions: CORE_EXTENSIONS_LEFT_OUT,
      content: bodyHtml(body, screenplay, display, projectRoot),
      autofocus: false,
      editorProps: {
        attributes: { 'aria-label': 'Card body', spellcheck: 'false', ...dragAction('files-into-editor', 'image-in-text') },
        handleDOMEvents: {
          // Links are reported, never followed.
          click: (view, event) => {
            const mark = (event.target as HTMLElement | null)?.closest('.inline-comment-mark');
            const commentId = mark?.getAttribute('data-comment-id');
            if (commentId) live.current.onCommentMarkClick?.(commentId);
            const mentionKey = (event.target as HTMLElement | null)?.closest('.reference-mention-mark')?.getAttribute('data-mention-key');
            if (mentionKey) live.current.onMentionClick?.(mentionKey);
            const anchor = (event.target as HTMLElement | null)?.closest('a');
            if (!anchor) return false;
            event.preventDefault();
            return reportLink(event, view.posAtDOM(anchor, 0));
          },
          contextmenu: (_view, event) => {
            live.current.onContextMenu?.(event);
            return false;
          },
        },
        handleKeyDown: (_view, event) => live.current.onKeyDown?.(event) ?? false,
        handleScrollToSelection: scrollSelectionPerFrame(),
        handlePaste: (_view, event) => {
          const files = incomingFiles(event.clipboardData);
          if (files.length === 0 || !live.current.onFiles) return false;
          live.current.onFiles(files);
          return true;
        },
        handleDrop: (view, event, _slice, moved) => {
          if (moved) return false;
          // Tables are not taken from dropped HTML.
          if (/<table[\s>]/i.test(event.dataTransfer?.getData('text/html') ?? '')) return true;
          const files = incomingFiles(event.dataTransfer);
          if (files.length === 0 || !live.current.onFiles) return false;
          const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
          if (at) view.dispatch(view.state.tr.setSelection(TextSelection.create(view.state.doc, at.pos)));
          live.current.onFiles(files);
          return true;
        },
      },
      onUpdate: ({ editor: current }) => {
        if (loading.current) return;
        const first = current.state.doc.firstChild?.textContent ?? '';
        live.current.onLivePlainText(first.slice(0, 240));
        sync.noteEdit(() => current.getHTML());
      },
    });
    const opening = live.current.autofocus;
    const stopOpening = opening ? focusOnOpening(editor, opening === 'end' ? 'end' : 'start') : () => {};
    loading.current = false;
    editorRef.current = editor;
    live.current.onEditor(editor);
    live.current.onRegisterBodyFlush(() => sync.flush(() => editor.getHTML()));
    return () => {
      stopOpening();
      sync.dispose(() => editor.getHTML());
      live.current.onRegisterBodyFlush(null);
      live.current.onEditor(null);
      editorRef.current = null;
      syncRef.current = null;
      editor.destroy();
    };
  }, [contentKey]);

  // A body replaced from outside: the content follows it, keeping the selection and focus.
  const lastNonce = useRef(props.bodySyncNonce);
  useEffect(() => {
    const editor = editorRef.current;
    if (!editor || props.bodySyncNonce === lastNonce.current) return;
    lastNonce.current = props.bodySyncNonce;
    if (props.bodySyncNonce === 0) return;
    const { from, to } = editor.state.selection;
    const focused = editor.isFocused;
    loading.current = true;
    editor.commands.setContent(bodyHtml(props.body, props.screenplay, props.display, props.projectRoot), { emitUpdate: false });
    const size = editor.state.doc.content.size;
    editor.commands.setTextSelection({ from: Math.min(from, size), to: Math.min(to, size) });
    resetHistory(editor);
    loading.current = false;
    if (focused) editor.commands.focus();
  }, [props.bodySyncNonce, props.body, props.screenplay, props.display, props.projectRoot]);

  const pageClass = pageClassName(props.display, props.screenplay, props.industryTypography === true);
  const room = props.flow ? 'min-h-[6rem]' : 'min-h-[60vh] pb-[40vh]';
  return <div ref={mount} data-card-body={props.cardId} className={`${pageClass} ${room} outline-none`} />;
}

/**
 * A body opened for writing: its caret goes to `position`, and the focus comes at the next frame,
 * once the page is drawn, unless the focus went elsewhere meanwhile (the author went on to
 * the title, another view took it): a focus arriving late must not pull the author back. Answers
 * a function that drops the focus still to come.
 */
function focusOnOpening(editor: Editor, position: 'start' | 'end'): () => void {
  const placeCaret = () => {
    const selection = resolveFocusPosition(editor.state.doc, position);
    if (selection) editor.view.dispatch(editor.state.tr.setSelection(selection));
  };
  placeCaret();
  const held = document.activeElement;
  const frame = requestAnimationFrame(() => {
    if (editor.isDestroyed) return;
    const page = editor.view.dom as HTMLElement;
    if (!page.contains(document.activeElement) && !mayTakeFocus(page, held)) return;
    // The text may have arrived since: the caret goes where it is asked for in it.
    placeCaret();
    editor.view.focus();
    editor.commands.scrollIntoView();
  });
  return () => cancelAnimationFrame(frame);
}

/** The classes of a page of body text: its width, indent and screenplay look. */
export function pageClassName(display: PageDisplay, screenplay: boolean, industryTypography: boolean): string {
  return [
    'editor-body',
    `editor-page-${display.pageWidth}`,
    display.paragraphIndent && !screenplay ? 'editor-page-indent' : '',
    screenplay ? 'editor-body--screenplay' : '',
    screenplay && industryTypography ? 'editor-body--industry' : '',
  ]
    .filter(Boolean)
    .join(' ');
}
