// The continuous document: a whole board read as one manuscript. The current card is the card
// editor; the others are page previews under a sticky header. A strip at the right edge shows
// every card as a bar and scrolls the document.
import DOMPurify from 'dompurify';
import { marked } from 'marked';
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import type { Backend } from '../shell/backend/backend';
import { runWorkspaceCommand } from '../shell/commandRunner';
import type { WorkspaceState } from '../shell/types';
import { CardEditor, type CardEditorHost } from '../editor/CardEditor';
import { mergeClassNames } from '../kit/classNames';
import { barWeight, currentForScroll, documentEntries, estimatedPageHeight, loadingBatches, scrollForPointer, viewportBox, type DocumentEntry } from './continuous';
import { sectionPathOf } from './sections';
import { faceStyle } from './tileText';
import type { BoardRecord, ProjectRecord } from './types';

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

const cardTitle = (title: string | undefined) => (title ?? '').trim() || 'Untitled';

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

  const bodyOf = (id: string) => bodies[id] ?? project.cards.find((c) => c.id === id)?.body ?? '';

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
      setMetrics({ scrollTop: element.scrollTop, scrollHeight: element.scrollHeight, clientHeight: element.clientHeight });
      if (!fromScroll || performance.now() < holdUntil.current) return;
      const top = element.getBoundingClientRect().top;
      const sections = Array.from(element.querySelectorAll<HTMLElement>('section[data-card-id]'));
      const atBottom = element.scrollHeight - element.scrollTop - element.clientHeight <= 1;
      void switchTo(currentForScroll(sections.map((s) => s.getBoundingClientRect().top), top, atBottom));
    });
  }, [switchTo]);
  useLayoutEffect(() => {
    const element = scroller.current;
    if (!element) return;
    const observer = new ResizeObserver(() => measure(false));
    observer.observe(element);
    element.querySelectorAll('section[data-card-id]').forEach((s) => observer.observe(s));
    return () => observer.disconnect();
  });

  // Alt with the arrows moves to the previous or next card, the caret at its start.
  const onKeyDown = (e: React.KeyboardEvent) => {
    if (!e.altKey || e.shiftKey || e.ctrlKey || e.metaKey) return;
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp') return;
    e.preventDefault();
    const next = current + (e.key === 'ArrowDown' ? 1 : -1);
    if (next < 0 || next >= entries.length) return;
    void switchTo(next).then(() => scrollToCard(next));
  };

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

  const rename = (section: string, name: string) =>
    void runWorkspaceCommand(() => backend.renameSection(board.id, section, name), props.onWorkspaceChange, props.onError);

  if (entries.length === 0)
    return (
      <section data-workspace-view="continuous" aria-label="Continuous document" className="flex h-full items-center justify-center">
        <p className="text-sm text-ink-muted">This board has no cards yet.</p>
      </section>
    );

  const box = viewportBox(metrics.scrollTop, metrics.scrollHeight, metrics.clientHeight);
  const weights = entries.map((e) => barWeight(bodyOf(e.cardId)));
  const total = weights.reduce((a, b) => a + b, 0);

  return (
    <section data-workspace-view="continuous" aria-label="Continuous document" className="relative flex h-full min-h-0 bg-surface">
      <div
        ref={(element) => {
          scroller.current = element;
          if (element !== scrollerElement) setScrollerElement(element);
        }}
        onScroll={() => measure(true)}
        onKeyDown={onKeyDown}
        className="min-w-0 flex-1 overflow-y-auto"
      >
        {entries.map((entry, at) => {
          const card = project.cards.find((c) => c.id === entry.cardId);
          if (!card) return null;
          const editing = at === current && !progress;
          return (
            <section
              key={entry.cardId}
              data-card-id={entry.cardId}
              aria-current={at === current || undefined}
              onFocusCapture={() => void switchTo(at)}
              onPointerDown={() => void switchTo(at)}
              className="border-b border-line/40"
            >
              <GapHeader board={board} entry={entry} title={cardTitle(card.title)} onRename={rename} />
              {editing ? (
                <div className="h-[70vh] min-h-[22rem]">
                  <CardEditor
                    key={card.id}
                    backend={backend}
                    project={project as never}
                    projectRoot={props.projectRoot}
                    board={board as never}
                    card={{ ...card, body: bodyOf(card.id) || card.body }}
                    surface="tab"
                    {...host}
                  />
                </div>
              ) : (
                <PagePreview body={bodyOf(entry.cardId)} lineBreaks={project.lineBreaks} root={scrollerElement} />
              )}
            </section>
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
        <div className="flex h-full flex-col">
          {entries.map((entry, at) => {
            const card = project.cards.find((c) => c.id === entry.cardId);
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
                  void switchTo(at).then(() => scrollToCard(at));
                }}
                style={{ flexGrow: weights[at] / total, background: card ? faceStyle(card).background : undefined }}
                className={mergeClassNames('min-h-[2px] w-full basis-0 opacity-80', entry.startsColumn && 'border-t-2 border-accent', at === current && 'ring-1 ring-inset ring-accent')}
              />
            );
          })}
        </div>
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
