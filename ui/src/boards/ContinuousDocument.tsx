// The continuous document: a whole board read as one manuscript. The current card is the card
// editor; the others are page previews under a sticky header. A strip at the right edge shows
// every card as a bar and scrolls the document.
import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../shell/backend/backend';
import { runWorkspaceCommand } from '../shell/commandRunner';
import type { WorkspaceState } from '../shell/types';
import { CardEditor, type CardEditorHost } from '../editor/CardEditor';
import { mergeClassNames } from '../kit/classNames';
import { arrowMovesCard, barWeight, currentForScroll, documentEntries, estimatedPageHeight, loadingBatches, rawCaretAtEdge, scrollForPointer, viewportBox, type Direction, type DocumentEntry } from './continuous';
import { sectionPathOf } from './sections';
import { faceStyle } from './tileText';
import type { BoardRecord, CardRecord, ProjectRecord } from './types';

export interface ContinuousDocumentProps {
  backend: Backend;
  project: ProjectRecord;
  projectRoot: string;
  board: BoardRecord;
  anchorCardId: string | null;
  editorHost: CardEditorHost;
  onCurrentCardChange?: (cardId: string) => void;
  onWorkspaceChange: (state: WorkspaceState) => void;
  onError: (message: string | null) => void;
}

/** A card body as sanitised HTML; single line breaks are kept unless the project writes plain Markdown. */
export function pageHtml(body: string, lineBreaks: string | undefined): string {
  const html = marked.parse(body, { async: false, breaks: lineBreaks !== 'markdown' }) as string;
  return DOMPurify.sanitize(html);
}

function PagePreview({ body, lineBreaks, root }: { body: string; lineBreaks?: string; root: HTMLElement | null }) {
  const box = useRef<HTMLDivElement>(null);
  const [near, setNear] = useState(false);
  useEffect(() => {
    const element = box.current;
    if (!element || !root) return;
    const margin = `${Math.round(root.clientHeight * 1.2)}px`;
    const observer = new IntersectionObserver((entries) => setNear(entries.some((e) => e.isIntersecting)), { root, rootMargin: `${margin} 0px ${margin} 0px` });
    observer.observe(element);
    return () => observer.disconnect();
  }, [root]);
  const html = useMemo(() => (near ? pageHtml(body, lineBreaks) : ''), [near, body, lineBreaks]);
  return (
    <div
      ref={box}
      aria-label="Page preview"
      className="continuous-page mx-auto max-w-[46rem] px-10 py-6 font-serif text-[1.05rem] leading-relaxed text-ink"
      style={near ? undefined : { height: estimatedPageHeight(body) }}
      dangerouslySetInnerHTML={near ? { __html: html } : undefined}
    />
  );
}

function GapHeader({ board, entry, title, onRename }: { board: BoardRecord; entry: DocumentEntry; title: string; onRename: (section: string, name: string) => void }) {
  let line: ReactNode = null;
  if (entry.startsColumn) {
    const path = sectionPathOf(board, entry.columnId, entry.columnName);
    line = (
      <span className="flex flex-wrap items-center gap-1 text-[11px] font-semibold uppercase tracking-[0.12em] text-ink-faint" onPointerDown={(e) => e.stopPropagation()}>
        {path.ancestors.length > 0 && <span>{path.ancestors.join(' · ')} ·</span>}
        {path.editable ? <SectionNameField key={path.editable.id} name={path.editable.name} onCommit={(name) => onRename(path.editable!.id, name)} /> : null}
        <span>{path.editable ? `· ${entry.columnName}` : path.label}</span>
      </span>
    );
  }
  return (
    <header className="sticky top-0 z-10 flex flex-col gap-0.5 border-b border-line/50 bg-surface/90 px-10 py-2 backdrop-blur-sm">
      {line}
      <span className="text-sm font-medium text-ink-muted">{title}</span>
    </header>
  );
}

function SectionNameField({ name, onCommit }: { name: string; onCommit: (name: string) => void }) {
  const [value, setValue] = useState(name);
  const committed = useRef(name);
  useEffect(() => {
    committed.current = name;
    setValue(name);
  }, [name]);
  const commit = () => {
    if (value === committed.current) return;
    committed.current = value;
    onCommit(value);
  };
  return (
    <input
      aria-label="Section name"
      value={value}
      size={Math.max(4, value.length)}
      onChange={(e) => setValue(e.target.value)}
      onBlur={commit}
      onClick={(e) => e.stopPropagation()}
      onKeyDown={(e) => {
        e.stopPropagation();
        if (e.key === 'Enter') e.currentTarget.blur();
        if (e.key === 'Escape') {
          setValue(committed.current);
          const input = e.currentTarget;
          requestAnimationFrame(() => input.blur());
        }
      }}
      className="rounded bg-transparent px-1 uppercase tracking-[0.12em] text-ink-faint outline-none hover:bg-hover/60 focus:bg-raised focus:text-ink"
    />
  );
}

// The card body of the editor: the rich text or the raw Markdown.
const BODY_SELECTOR = '.ProseMirror[contenteditable="true"], textarea[aria-label="Card body (Markdown)"]';
const TEXT_BLOCKS = 'p, h1, h2, h3, h4, h5, h6, pre';

function bodyElementOf(target: Element | null): HTMLElement | null {
  return target?.closest?.<HTMLElement>(BODY_SELECTOR) ?? null;
}

/**
 * Whether the caret stands at the body's edge: in raw text on the first or last line; in rich
 * text at the end (or start) of its text block, that block being the last (or first) one.
 */
function bodyCaretAtEdge(body: HTMLElement, direction: Direction): boolean {
  if (body instanceof HTMLTextAreaElement) return rawCaretAtEdge(body.value, body.selectionStart, body.selectionEnd, direction);
  const selection = window.getSelection();
  if (!selection || selection.rangeCount === 0 || !selection.isCollapsed) return false;
  const node = selection.anchorNode;
  if (!node || !body.contains(node)) return false;
  const block = (node instanceof Element ? node : node.parentElement)?.closest(TEXT_BLOCKS);
  const blocks = body.querySelectorAll(TEXT_BLOCKS);
  if (!block || block !== (direction === 'down' ? blocks[blocks.length - 1] : blocks[0])) return false;
  const rest = document.createRange();
  rest.selectNodeContents(block);
  if (direction === 'down') rest.setStart(node, selection.anchorOffset);
  else rest.setEnd(node, selection.anchorOffset);
  return rest.toString() === '';
}

/** Puts the caret at the start or end of a body and focuses it; false while it cannot yet. */
function placeCaret(body: HTMLElement, position: 'start' | 'end'): boolean {
  if (body instanceof HTMLTextAreaElement) {
    const at = position === 'start' ? 0 : body.value.length;
    body.focus({ preventScroll: true });
    body.setSelectionRange(at, at);
    return true;
  }
  const blocks = body.querySelectorAll(TEXT_BLOCKS);
  const block = position === 'start' ? blocks[0] : blocks[blocks.length - 1];
  if (!block) return false;
  body.focus({ preventScroll: true });
  const range = document.createRange();
  range.selectNodeContents(block);
  range.collapse(position === 'start');
  const selection = window.getSelection();
  selection?.removeAllRanges();
  selection?.addRange(range);
  return true;
}

const cardTitle = (title: string | undefined) => (title ?? '').trim() || 'Untitled';

interface DocumentCardProps {
  at: number;
  entry: DocumentEntry;
  card: CardRecord;
  board: BoardRecord;
  body: string;
  current: boolean;
  lineBreaks?: string;
  root: HTMLElement | null;
  onSwitch: (at: number) => void;
  onRename: (section: string, name: string) => void;
  /** The card editor when this card is the edited one. */
  editor: ReactNode;
}

/** One card of the document; drawn again only when its own card, body or part changes. */
const DocumentCard = memo(function DocumentCard(props: DocumentCardProps) {
  const { at, entry, onSwitch } = props;
  return (
    <section
      data-card-id={entry.cardId}
      aria-current={props.current || undefined}
      onFocusCapture={() => void onSwitch(at)}
      onPointerDown={() => void onSwitch(at)}
      className="border-b border-line/40"
    >
      <GapHeader board={props.board} entry={entry} title={cardTitle(props.card.title)} onRename={props.onRename} />
      {props.editor ?? <PagePreview body={props.body} lineBreaks={props.lineBreaks} root={props.root} />}
    </section>
  );
});

/** The bars of the overview strip, one per card, sized by the card's text. */
const OverviewBars = memo(function OverviewBars({
  entries,
  cardsById,
  weights,
  current,
  onJump,
}: {
  entries: DocumentEntry[];
  cardsById: ReadonlyMap<string, CardRecord>;
  weights: number[];
  current: number;
  onJump: (at: number) => void;
}) {
  const total = weights.reduce((a, b) => a + b, 0);
  return (
    <div className="flex h-full flex-col">
      {entries.map((entry, at) => {
        const card = cardsById.get(entry.cardId);
        const title = cardTitle(card?.title);
        return (
          <button
            key={entry.cardId}
            type="button"
            title={title}
            aria-label={entry.startsColumn ? `Jump to ${title} in ${entry.columnName}` : `Jump to ${title}`}
            onKeyDown={(e) => {
              if (e.key !== 'Enter' && e.key !== ' ') return;
              e.preventDefault();
              onJump(at);
            }}
            style={{ flexGrow: weights[at] / total, background: card ? faceStyle(card).background : undefined }}
            className={mergeClassNames('min-h-[2px] w-full basis-0 opacity-80', entry.startsColumn && 'border-t-2 border-accent', at === current && 'ring-1 ring-inset ring-accent')}
          />
        );
      })}
    </div>
  );
});

export function ContinuousDocument(props: ContinuousDocumentProps) {
  const { backend, project, board } = props;
  const entries = useMemo(() => documentEntries(board), [board]);
  const ids = entries.map((e) => e.cardId);
  const idsKey = ids.join(',');
  const [bodies, setBodies] = useState<Record<string, string>>({});
  const [progress, setProgress] = useState<{ done: number; total: number } | null>(null);
  const anchorIndex = Math.max(0, props.anchorCardId ? ids.indexOf(props.anchorCardId) : 0);
  const [current, setCurrent] = useState(anchorIndex);
  const scroller = useRef<HTMLDivElement>(null);
  const [scrollerElement, setScrollerElement] = useState<HTMLDivElement | null>(null);
  const scrollerRef = useCallback((element: HTMLDivElement | null) => {
    scroller.current = element;
    setScrollerElement(element);
  }, []);
  const save = useRef<(() => Promise<void>) | null>(null);
  const switching = useRef<{ running: boolean; pending: number | null }>({ running: false, pending: null });
  const reported = useRef<string | null>(null);
  const live = useRef({ current, entries, props });
  live.current = { current, entries, props };
  // The anchor the bodies load from: the host's anchor, unless it only echoes the card this view
  // reported (a reload of every body on each change of the current card would only flicker).
  const [loadAnchor, setLoadAnchor] = useState(props.anchorCardId);
  useEffect(() => {
    if (props.anchorCardId !== reported.current) setLoadAnchor(props.anchorCardId);
  }, [props.anchorCardId]);

  // Bodies: the anchor card first, then the rest by eight; a newer load stops an older one.
  useEffect(() => {
    let stopped = false;
    const batches = loadingBatches(ids, loadAnchor);
    if (batches.length === 0) {
      setProgress(null);
      return;
    }
    (async () => {
      let done = 0;
      setProgress({ done, total: ids.length });
      for (const batch of batches) {
        try {
          const loaded = await backend.loadCardBodies(batch);
          if (stopped) return;
          setBodies((known) => ({ ...known, ...loaded }));
          done += batch.length;
          setProgress({ done, total: ids.length });
        } catch {
          if (!stopped) setProgress(null);
          return;
        }
      }
      if (!stopped) setProgress(null);
    })();
    return () => {
      stopped = true;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [backend, board.id, idsKey, loadAnchor]);

  const cardsById = useMemo(() => new Map(project.cards.map((c) => [c.id, c])), [project.cards]);
  const bodyOf = (id: string) => bodies[id] ?? cardsById.get(id)?.body ?? '';

  const scrollToCard = (index: number) =>
    requestAnimationFrame(() => {
      holdUntil.current = performance.now() + 500;
      const section = scroller.current?.querySelector<HTMLElement>(`section[data-card-id="${CSS.escape(ids[index] ?? '')}"]`);
      if (section && scroller.current) scroller.current.scrollTop = section.offsetTop;
    });

  // After a switch the pages around the new card settle (the old editor becomes a preview); the
  // scroll position does not pick another card until they have.
  const holdUntil = useRef(0);
  const switchTo = useCallback(async (candidate: number) => {
    const { entries: list } = live.current;
    const target = Math.min(Math.max(candidate, 0), list.length - 1);
    const state = switching.current;
    state.pending = target;
    if (state.running) return;
    if (target === live.current.current) {
      state.pending = null;
      return;
    }
    state.running = true;
    try {
      while (state.pending !== null && state.pending !== live.current.current) {
        const next = state.pending;
        if (save.current) {
          try {
            await save.current();
          } catch (failure) {
            live.current.props.onError(failure instanceof Error ? failure.message : String(failure));
            state.pending = null;
            break;
          }
        }
        setCurrent(next);
        live.current.current = next;
        holdUntil.current = performance.now() + 500;
        const id = list[next]?.cardId;
        if (id && id !== reported.current) {
          reported.current = id;
          live.current.props.onCurrentCardChange?.(id);
        }
      }
    } finally {
      state.running = false;
      state.pending = null;
    }
  }, []);

  // The host's anchor: a card the view did not report itself is brought to the top.
  useEffect(() => {
    if (!props.anchorCardId) return;
    const at = live.current.entries.findIndex((e) => e.cardId === props.anchorCardId);
    if (at < 0) return;
    if (props.anchorCardId !== reported.current) {
      setCurrent(at);
      scrollToCard(at);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [props.anchorCardId]);

  useEffect(() => {
    if (current >= entries.length && entries.length > 0) setCurrent(entries.length - 1);
  }, [current, entries.length]);

  // Scrolling picks the card whose top has passed the scroller's top (at most once a frame).
  const [metrics, setMetrics] = useState({ scrollTop: 0, scrollHeight: 1, clientHeight: 1 });
  const frame = useRef(0);
  // Scrolling picks a card; a change of size only moves the strip's box, so that the pages
  // settling after a switch do not switch back.
  const measure = useCallback((fromScroll: boolean) => {
    cancelAnimationFrame(frame.current);
    frame.current = requestAnimationFrame(() => {
      const element = scroller.current;
      if (!element) return;
      const next = { scrollTop: element.scrollTop, scrollHeight: element.scrollHeight, clientHeight: element.clientHeight };
      setMetrics((known) =>
        known.scrollTop === next.scrollTop && known.scrollHeight === next.scrollHeight && known.clientHeight === next.clientHeight ? known : next,
      );
      if (!fromScroll || performance.now() < holdUntil.current) return;
      const top = element.getBoundingClientRect().top;
      const sections = Array.from(element.querySelectorAll<HTMLElement>('section[data-card-id]'));
      const atBottom = element.scrollHeight - element.scrollTop - element.clientHeight <= 1;
      void switchTo(currentForScroll(sections.map((s) => s.getBoundingClientRect().top), top, atBottom));
    });
  }, [switchTo]);
  // The scroller and every card's section are observed once for each list of cards.
  useLayoutEffect(() => {
    const element = scrollerElement;
    if (!element) return;
    const observer = new ResizeObserver(() => measure(false));
    observer.observe(element);
    element.querySelectorAll('section[data-card-id]').forEach((s) => observer.observe(s));
    return () => observer.disconnect();
  }, [scrollerElement, idsKey, measure]);

  // ArrowDown and ArrowUp move to the next or previous card: with Alt anywhere in the body, else
  // from the body's last (or first) line. The caret goes to the start of the card, or to the end
  // of the previous card for a plain ArrowUp.
  const caretRequest = useRef<{ cardId: string; position: 'start' | 'end' } | null>(null);
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    const direction: Direction = e.key === 'ArrowDown' ? 'down' : 'up';
    const body = bodyElementOf(e.target as Element);
    if (!body || switching.current.running) return;
    if (!arrowMovesCard(e, () => bodyCaretAtEdge(body, direction))) return;
    const next = current + (direction === 'down' ? 1 : -1);
    if (next < 0 || next >= entries.length) return;
    e.preventDefault();
    caretRequest.current = { cardId: entries[next].cardId, position: direction === 'up' && !e.altKey ? 'end' : 'start' };
    void switchTo(next).then(() => scrollToCard(next));
  };

  // The caret request is met once the new card's body is in the page.
  useEffect(() => {
    const request = caretRequest.current;
    if (!request || entries[current]?.cardId !== request.cardId) return;
    let tries = 0;
    let frame = 0;
    const attempt = () => {
      const section = scroller.current?.querySelector<HTMLElement>(`section[data-card-id="${CSS.escape(request.cardId)}"]`);
      const body = section?.querySelector<HTMLElement>(BODY_SELECTOR);
      if (body && placeCaret(body, request.position)) {
        caretRequest.current = null;
        return;
      }
      if ((tries += 1) < 120) frame = requestAnimationFrame(attempt);
    };
    frame = requestAnimationFrame(attempt);
    return () => cancelAnimationFrame(frame);
  }, [current, entries]);

  const host = useMemo<CardEditorHost>(
    () => ({
      ...props.editorHost,
      onRegisterSave: (fn) => {
        save.current = fn;
        props.editorHost.onRegisterSave?.(fn);
      },
    }),
    [props.editorHost],
  );

  const rename = useCallback(
    (section: string, name: string) =>
      void runWorkspaceCommand(
        () => live.current.props.backend.renameSection(live.current.props.board.id, section, name),
        live.current.props.onWorkspaceChange,
        live.current.props.onError,
      ),
    [],
  );
  const jump = useCallback((at: number) => void switchTo(at).then(() => scrollToCard(at)), [switchTo]);
  const weights = useMemo(() => entries.map((e) => barWeight(bodies[e.cardId] ?? cardsById.get(e.cardId)?.body ?? '')), [entries, bodies, cardsById]);

  // The edited card's editor, made again only when its card, body or host changes (not on scrolling).
  const editedCard = cardsById.get(entries[current]?.cardId ?? '');
  const editedBody = editedCard ? bodyOf(editedCard.id) : '';
  const editorNode = useMemo(
    () =>
      editedCard ? (
        <div className="h-[70vh] min-h-[22rem]">
          <CardEditor
            key={editedCard.id}
            backend={backend}
            project={project as never}
            projectRoot={props.projectRoot}
            board={board as never}
            card={{ ...editedCard, body: editedBody || editedCard.body }}
            surface="tab"
            autofocus={caretRequest.current?.cardId !== editedCard.id}
            {...host}
          />
        </div>
      ) : null,
    [editedCard, editedBody, backend, project, props.projectRoot, board, host],
  );

  if (entries.length === 0)
    return (
      <section data-workspace-view="continuous" aria-label="Continuous document" className="flex h-full items-center justify-center">
        <p className="text-sm text-ink-muted">This board has no cards yet.</p>
      </section>
    );

  const box = viewportBox(metrics.scrollTop, metrics.scrollHeight, metrics.clientHeight);

  return (
    <section data-workspace-view="continuous" aria-label="Continuous document" className="relative flex h-full min-h-0 bg-surface">
      <div
        ref={scrollerRef}
        onScroll={() => measure(true)}
        onKeyDownCapture={onKeyDown}
        className="min-w-0 flex-1 overflow-y-auto"
      >
        {entries.map((entry, at) => {
          const card = cardsById.get(entry.cardId);
          if (!card) return null;
          const editing = at === current && !progress;
          return (
            <DocumentCard
              key={entry.cardId}
              at={at}
              entry={entry}
              card={card}
              board={board}
              body={bodyOf(entry.cardId)}
              current={at === current}
              lineBreaks={project.lineBreaks}
              root={scrollerElement}
              onSwitch={switchTo}
              onRename={rename}
              editor={editing ? editorNode : null}
            />
          );
        })}
      </div>
      <nav
        aria-label="Board overview"
        className="relative w-4 shrink-0 cursor-pointer border-l border-line/60 bg-panel"
        onPointerDown={(e) => {
          e.currentTarget.setPointerCapture(e.pointerId);
          const strip = e.currentTarget.getBoundingClientRect();
          const element = scroller.current!;
          element.scrollTop = scrollForPointer(e.clientY, strip.top, strip.height, strip.height * box.height, element.scrollHeight - element.clientHeight);
        }}
        onPointerMove={(e) => {
          if (!e.currentTarget.hasPointerCapture(e.pointerId)) return;
          const strip = e.currentTarget.getBoundingClientRect();
          const element = scroller.current!;
          element.scrollTop = scrollForPointer(e.clientY, strip.top, strip.height, strip.height * box.height, element.scrollHeight - element.clientHeight);
        }}
        onWheel={(e) => {
          if (scroller.current) scroller.current.scrollTop += e.deltaY;
        }}
      >
        <OverviewBars entries={entries} cardsById={cardsById} weights={weights} current={current} onJump={jump} />
        <div aria-hidden className="pointer-events-none absolute inset-x-0 border border-ink/50 bg-ink/10" style={{ top: `${box.top * 100}%`, height: `${box.height * 100}%` }} />
      </nav>
      {progress && (
        <div className="absolute inset-0 z-20 flex items-center justify-center bg-surface/80 backdrop-blur-sm">
          <div className="flex w-72 flex-col gap-2">
            <div role="progressbar" aria-label="Loading cards" aria-valuemin={0} aria-valuemax={progress.total} aria-valuenow={progress.done} className="h-1.5 overflow-hidden rounded-full bg-line">
              <div className="h-full bg-accent transition-[width]" style={{ width: `${(progress.done / Math.max(1, progress.total)) * 100}%` }} />
            </div>
            <p data-loading-detail className="text-center text-sm text-ink-muted">
              {progress.done} of {progress.total}
            </p>
          </div>
        </div>
      )}
    </section>
  );
}
