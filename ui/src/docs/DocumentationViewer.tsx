// The documentation viewer: a tree of the pages with a search field beside the page shown.
// It reads the pages from the embedded "/docs/" assets, follows links between them and goes back
// to the pages read before and forward again (the Back and Forward buttons, Alt+Left and
// Alt+Right, the mouse's back and forward buttons). A search lists the pages found, best first.
import { ArrowLeft, ArrowRight, ChevronDown } from 'lucide-react';
import { type MouseEvent, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { readCardBody } from '../editor/bodyFormat';
import {
  DEFAULT_LOCATION,
  type DocumentationHistory,
  type DocumentationHit,
  type DocumentationIndex,
  type DocumentationNode,
  type DocumentationPage,
  INDEX_ERROR,
  OPEN_EVENT,
  STORAGE_KEY,
  addHeadingIds,
  buildDocumentationTree,
  documentationSearch,
  groupKeys,
  groupsContaining,
  isValidLocation,
  pageHeading,
  parseIndex,
  resolveDocumentationLink,
  searchHits,
  splitLocation,
  step,
  storedLocation,
  visit,
} from './documentation';
import { messageOf } from '../native/errors';
import { Button } from '../kit/Button';

const EMPTY_INDEX: DocumentationIndex = { pages: [], categories: {} };

/**
 * Reads a file of the embedded assets (the web engine's fetch() does not reach the app's scheme).
 * An error status fails with `failure`; so does a page answered with the app's own HTML, which
 * the asset server sends for paths it does not hold.
 */
export function loadAsset(url: string, failure: string): Promise<string> {
  return new Promise((resolve, reject) => {
    const request = new XMLHttpRequest();
    request.open('GET', url);
    request.responseType = 'text';
    request.onload = () => {
      const html = (request.getResponseHeader('Content-Type') ?? '').startsWith('text/html');
      if (request.status >= 200 && request.status < 300 && !html) resolve(request.responseText);
      else reject(new Error(failure));
    };
    request.onerror = () => reject(new Error(`${failure} (the request failed)`));
    request.send();
  });
}

function withoutKeys(set: Set<string>, keys: string[]): Set<string> {
  if (!keys.some((key) => set.has(key))) return set;
  const next = new Set(set);
  keys.forEach((key) => next.delete(key));
  return next;
}

function decoded(anchor: string): string {
  try {
    return decodeURIComponent(anchor);
  } catch {
    return anchor;
  }
}

/** The element of the first text after `from` (from the start when null) that holds the word, or null. */
function placeOfWord(box: Element, from: Element | null, word: string): Element | null {
  const wanted = word.toLocaleLowerCase();
  const walker = document.createTreeWalker(box, NodeFilter.SHOW_TEXT);
  for (let node = walker.nextNode(); node; node = walker.nextNode()) {
    if (from && !(from.compareDocumentPosition(node) & (Node.DOCUMENT_POSITION_FOLLOWING | Node.DOCUMENT_POSITION_CONTAINED_BY))) continue;
    if ((node.textContent ?? '').toLocaleLowerCase().includes(wanted)) return node.parentElement;
  }
  return null;
}

// The mouse's back and forward buttons, as MouseEvent.button numbers them.
const MOUSE_BACK = 3;
const MOUSE_FORWARD = 4;

export function DocumentationViewer() {
  const [history, setHistory] = useState<DocumentationHistory>(() => ({ back: [], current: storedLocation() ?? DEFAULT_LOCATION, forward: [] }));
  const location = history.current;
  // Every move to another place of the documentation can be undone by going back.
  const setLocation = useCallback((next: string) => setHistory((current) => visit(current, next)), []);
  const goBack = useCallback(() => setHistory((current) => step(current, false)), []);
  const goForward = useCallback(() => setHistory((current) => step(current, true)), []);
  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (!event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
      if (event.key !== 'ArrowLeft' && event.key !== 'ArrowRight') return;
      event.preventDefault();
      setHistory((current) => step(current, event.key === 'ArrowRight'));
    };
    // The press is taken too, so that the web view does not move its own page's history.
    const onMouse = (event: globalThis.MouseEvent) => {
      if (event.button !== MOUSE_BACK && event.button !== MOUSE_FORWARD) return;
      event.preventDefault();
      if (event.type === 'mouseup') setHistory((current) => step(current, event.button === MOUSE_FORWARD));
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousedown', onMouse);
    window.addEventListener('mouseup', onMouse);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mousedown', onMouse);
      window.removeEventListener('mouseup', onMouse);
    };
  }, []);
  const [index, setIndex] = useState<DocumentationIndex>(EMPTY_INDEX);
  const [indexError, setIndexError] = useState<string | null>(null);
  const [pageText, setPageText] = useState<string | null>(null);
  const [pageError, setPageError] = useState<string | null>(null);
  const [query, setQuery] = useState('');
  const [collapsed, setCollapsed] = useState<Set<string> | null>(null);
  const article = useRef<HTMLDivElement | null>(null);
  // The page whose text was loaded last, and the word a search hit opened asks to be shown.
  const loadedPage = useRef<string | null>(null);
  const seek = useRef<{ page: string; word: string } | null>(null);
  const [seekCount, setSeekCount] = useState(0);
  const { page, anchor } = splitLocation(location);

  useEffect(() => {
    const take = (value: unknown) => {
      if (isValidLocation(value)) setLocation(value);
    };
    const onOpen = (event: Event) => take((event as CustomEvent<{ path?: unknown }>).detail?.path);
    const onStorage = (event: StorageEvent) => {
      if (event.key === STORAGE_KEY && event.newValue !== null) take(event.newValue);
    };
    window.addEventListener(OPEN_EVENT, onOpen);
    window.addEventListener('storage', onStorage);
    return () => {
      window.removeEventListener(OPEN_EVENT, onOpen);
      window.removeEventListener('storage', onStorage);
    };
  }, []);

  useEffect(() => {
    let live = true;
    loadAsset('/docs/index.json', INDEX_ERROR)
      .then((text) => parseIndex(JSON.parse(text)))
      .then(
        (loaded) => live && setIndex(loaded),
        (error) => live && setIndexError(messageOf(error)),
      );
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    let live = true;
    setPageText(null);
    setPageError(null);
    loadAsset(`/docs/${page}`, `Could not load ${page}`).then(
      (text) => {
        if (!live) return;
        loadedPage.current = page;
        setPageText(text);
      },
      (error) => live && setPageError(messageOf(error)),
    );
    return () => {
      live = false;
    };
  }, [page]);

  const tree = useMemo(() => buildDocumentationTree(index.pages, index.categories), [index]);
  // The pages are read for searching once, when the index arrives; a query only looks them through.
  const search = useMemo(() => documentationSearch(index.pages), [index]);
  // A search lists the pages found, best first, each with the section and the passage where the
  // words stand.
  const hits = useMemo(() => searchHits(search, query), [search, query]);

  // Every group starts collapsed but those that hold the page; moving to a page opens its groups.
  const initiallyCollapsed = (open: string[]) => new Set(groupKeys(tree).filter((key) => !open.includes(key)));
  useEffect(() => {
    if (tree.length === 0) return;
    const open = groupsContaining(page);
    setCollapsed((current) => (current === null ? initiallyCollapsed(open) : withoutKeys(current, open)));
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [tree, page]);
  // Until that state is set the tree is drawn as it will be, so that it does not open every group
  // for one frame.
  const collapsedGroups = collapsed ?? initiallyCollapsed(groupsContaining(page));

  const html = useMemo(() => (pageText === null ? '' : addHeadingIds(readCardBody(pageText, true, null))), [pageText]);

  useEffect(() => {
    const box = article.current;
    // Until the page's own text is in, the text shown is the page left.
    if (!box || pageText === null || loadedPage.current !== page) return;
    const word = seek.current?.page === page ? seek.current.word : null;
    seek.current = null;
    if (!anchor) box.scrollTop = 0;
    if (!anchor && !word) return;
    const target = anchor ? decoded(anchor) : null;
    let live = true;
    const images = [...box.querySelectorAll('img')].filter((image) => !image.complete);
    const reveal = () => {
      if (!live) return;
      const element = target === null ? undefined : [...box.querySelectorAll('[id]')].find((candidate) => candidate.id === target);
      const found = word === null ? null : placeOfWord(box, element ?? null, word);
      const top = (place: Element) => place.getBoundingClientRect().top - box.getBoundingClientRect().top;
      // The word a third of the way down the view, else the section's heading at the top.
      if (found) box.scrollTop += top(found) - box.clientHeight / 3;
      else if (element) box.scrollTop += top(element);
    };
    if (images.length === 0) reveal();
    else
      Promise.all(images.map((image) => new Promise((done) => {
        image.addEventListener('load', done, { once: true });
        image.addEventListener('error', done, { once: true });
      }))).then(reveal);
    return () => {
      live = false;
    };
  }, [html, anchor, pageText, page, seekCount]);

  const onArticleClick = (event: MouseEvent<HTMLDivElement>) => {
    const link = (event.target as Element).closest('a[href]');
    if (!link) return;
    const next = resolveDocumentationLink(page, link.getAttribute('href') ?? '');
    if (next === null) return;
    event.preventDefault();
    setLocation(next);
  };

  const toggle = (key: string) =>
    setCollapsed((current) => {
      const next = new Set(current ?? collapsedGroups);
      if (next.has(key)) next.delete(key);
      else next.add(key);
      return next;
    });

  const searching = query.trim() !== '';
  const pageEntry = (target: DocumentationPage, depth: number, hit: DocumentationHit | null) => {
    const current = target.path === page;
    const passageId = `doc-passage-${target.path}`;
    const go = () => {
      const word = hit?.passage.find((run) => run.marked)?.text;
      if (word) {
        seek.current = { page: target.path, word };
        setSeekCount((count) => count + 1);
      }
      setLocation(hit?.location ?? target.path);
    };
    const shownPassage = hit && (hit.section || hit.passage.length > 0);
    return (
      <li key={target.path}>
        <button
          type="button"
          aria-current={current ? 'page' : undefined}
          aria-describedby={shownPassage ? passageId : undefined}
          className={`block w-full truncate rounded py-1 pr-2 text-left text-[13px] ${current ? 'bg-accent text-white' : 'text-ink hover:bg-hover'}`}
          style={{ paddingLeft: `${0.5 + 0.65 * depth}rem` }}
          title={target.title}
          onClick={go}
        >
          {target.title}
        </button>
        {shownPassage && (
          // Where the words stand: the section and the passage, which lead there too.
          <div
            id={passageId}
            data-doc-passage
            onClick={go}
            className="mb-1 cursor-pointer pb-0.5 pr-2 text-[12px] leading-snug text-ink-muted hover:text-ink"
            style={{ paddingLeft: `${0.5 + 0.65 * depth}rem` }}
          >
            {hit.section && <span className="block truncate font-medium">{hit.section}</span>}
            <span className="line-clamp-3">
              {hit.passage.map((run, n) =>
                run.marked ? (
                  <mark key={n} className="rounded-sm bg-accent/25 px-0.5 text-ink">
                    {run.text}
                  </mark>
                ) : (
                  run.text
                ),
              )}
            </span>
          </div>
        )}
      </li>
    );
  };
  const renderNode = (node: DocumentationNode) => {
    if (node.kind === 'page') return pageEntry(node.page, node.depth, null);
    const open = !collapsedGroups.has(node.key);
    return (
      <li key={node.key}>
        <button
          type="button"
          aria-label={`${open ? 'Collapse' : 'Expand'} ${node.label}`}
          aria-expanded={open}
          className={`flex w-full items-center gap-1 rounded py-1 pr-2 text-left text-ink-muted hover:bg-hover ${
            node.depth === 0 ? 'mt-2 text-[11px] font-semibold uppercase tracking-wide' : 'text-[12px] font-medium'
          }`}
          style={{ paddingLeft: `${0.35 + 0.65 * node.depth}rem` }}
          onClick={() => toggle(node.key)}
        >
          <ChevronDown aria-hidden className={`size-3.5 shrink-0 transition-transform ${open ? '' : '-rotate-90'}`} />
          <span className="truncate">{node.label}</span>
        </button>
        {open && <ul>{node.children.map(renderNode)}</ul>}
      </li>
    );
  };

  let navigation;
  if (indexError) navigation = <p className="px-2 py-1 text-[13px] text-red-600">{indexError}</p>;
  else if (index.pages.length === 0) navigation = <p className="px-2 py-1 text-[13px] text-ink-muted">Loading pages…</p>;
  else if (!searching) navigation = <ul>{tree.map(renderNode)}</ul>;
  else if (hits.length === 0) navigation = <p className="px-2 py-1 text-[13px] text-ink-muted">No documentation found.</p>;
  else navigation = <ul aria-label="Pages found">{hits.map((hit) => pageEntry(hit.page, 0, hit))}</ul>;

  return (
    <div className="flex h-full min-h-0 flex-col">
      <div className="flex shrink-0 items-center gap-3 border-b border-line px-4 py-1.5">
        <div className="flex items-center gap-1">
          <Button size="icon" className="size-7" aria-label="Back" title="Back (Alt+Left)" disabled={history.back.length === 0} onClick={goBack}>
            <ArrowLeft aria-hidden />
          </Button>
          <Button size="icon" className="size-7" aria-label="Forward" title="Forward (Alt+Right)" disabled={history.forward.length === 0} onClick={goForward}>
            <ArrowRight aria-hidden />
          </Button>
        </div>
        <h1 className="text-sm font-semibold text-ink">Documentation</h1>
        <span data-doc-title className="min-w-0 truncate text-sm text-ink-muted">
          {pageHeading(pageText)}
        </span>
      </div>
      <div className="flex min-h-0 flex-1">
        <aside className="flex w-64 shrink-0 flex-col border-r border-line bg-panel">
          <div className="p-2">
            <input
              type="search"
              aria-label="Search documentation"
              placeholder="Search documentation"
              value={query}
              onChange={(event) => setQuery(event.target.value)}
              className="w-full rounded border border-line bg-surface px-2 py-1 text-[13px] text-ink outline-none focus:border-accent"
            />
          </div>
          <nav aria-label="Documentation pages" className="min-h-0 flex-1 overflow-y-auto px-1 pb-3">
            {navigation}
          </nav>
        </aside>
        <div ref={article} className="min-h-0 flex-1 overflow-y-auto bg-surface" onClick={onArticleClick}>
          {pageError ? (
            <p className="p-6 text-sm text-red-600">{pageError}</p>
          ) : pageText === null ? (
            <p className="p-6 text-sm text-ink-muted">Loading…</p>
          ) : (
            <article className="documentation-article mx-auto max-w-3xl px-8 py-6" dangerouslySetInnerHTML={{ __html: html }} />
          )}
        </div>
      </div>
    </div>
  );
}
