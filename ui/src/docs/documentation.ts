// The documentation set: its index, the tree of pages shown beside a page, the search over the
// index, heading ids, and the rules that turn links and stored values into page locations.
import { plainMarkdownLine } from '../editor/markdownLine';

export interface DocumentationPage {
  path: string;
  title: string;
  text: string;
}

export interface DocumentationIndex {
  pages: DocumentationPage[];
  categories: Record<string, string>;
}

export const DEFAULT_LOCATION = 'getting-started/your-first-project.md';
export const STORAGE_KEY = 'norvi.documentationPath';
export const OPEN_EVENT = 'norvi-open-documentation';
export const INDEX_ERROR = 'Could not load the documentation index';

/** The page part of a location (without its anchor) and the anchor, if any. */
export function splitLocation(location: string): { page: string; anchor: string | null } {
  const hash = location.indexOf('#');
  if (hash < 0) return { page: location, anchor: null };
  const anchor = location.slice(hash + 1);
  return { page: location.slice(0, hash), anchor: anchor || null };
}

const safePagePath = (page: string) => page !== '' && page.endsWith('.md') && !page.includes('..') && !page.startsWith('/');

/** Whether a stored or announced value names a page the viewer may show. */
export function isValidLocation(value: unknown): value is string {
  return typeof value === 'string' && safePagePath(splitLocation(value).page);
}

/** The location a card link to the documentation names ("/docs/…" or "docs/…"), or null. */
export function documentationLinkTarget(href: string): string | null {
  const trimmed = href.trim();
  const hash = trimmed.indexOf('#');
  const path = hash < 0 ? trimmed : trimmed.slice(0, hash);
  const anchor = hash < 0 ? '' : trimmed.slice(hash + 1);
  const prefix = ['/docs/', 'docs/'].find((start) => path.startsWith(start));
  if (!prefix) return null;
  const rest = path.slice(prefix.length);
  if (!safePagePath(rest)) return null;
  return anchor ? `${rest}#${anchor}` : rest;
}

/** Stores the location for documentation windows and tells this window's viewer about it. */
export function openDocumentationAt(location: string): void {
  try {
    window.localStorage.setItem(STORAGE_KEY, location);
  } catch {
    // Storage that cannot be written is skipped; the event still reaches this window.
  }
  window.dispatchEvent(new CustomEvent(OPEN_EVENT, { detail: { path: location } }));
}

/**
 * Opens a card's link to the documentation in the documentation window; answers whether the
 * href was such a link. A window that cannot be opened is left unreported, like other links.
 */
export function openDocumentationLink(backend: { openOrFocusDocumentationWindow: () => Promise<unknown> }, href: string): boolean {
  const location = documentationLinkTarget(href);
  if (location === null) return false;
  openDocumentationAt(location);
  void backend.openOrFocusDocumentationWindow().catch(() => {});
  return true;
}

/** The stored location when it is valid, else null. */
export function storedLocation(): string | null {
  try {
    const value = window.localStorage.getItem(STORAGE_KEY);
    return isValidLocation(value) ? value : null;
  } catch {
    return null;
  }
}

/** The index from a fetched JSON value: an object with "pages", or a bare array of pages. */
export function parseIndex(value: unknown): DocumentationIndex {
  if (Array.isArray(value)) return { pages: value as DocumentationPage[], categories: {} };
  if (value && typeof value === 'object' && Array.isArray((value as { pages?: unknown }).pages)) {
    const { pages, categories } = value as { pages: DocumentationPage[]; categories?: unknown };
    const labels = categories && typeof categories === 'object' && !Array.isArray(categories) ? (categories as Record<string, string>) : {};
    return { pages, categories: labels };
  }
  throw new Error(INDEX_ERROR);
}

// ---------------------------------------------------------------------------------------------
// The pages read in a window

/** The place shown, the places read before it (the latest last) and those gone back from (the nearest last). */
export interface DocumentationHistory {
  back: string[];
  current: string;
  forward: string[];
}

/** How many places each way a window keeps. */
export const HISTORY_LIMIT = 100;

/** A move to another place: the one left can be gone back to, and what lay ahead is dropped. */
export function visit(history: DocumentationHistory, next: string): DocumentationHistory {
  if (next === history.current) return history;
  return { back: [...history.back, history.current].slice(-HISTORY_LIMIT), current: next, forward: [] };
}

/** Back to the place read before (forward when `ahead`); the history as it is when there is none. */
export function step(history: DocumentationHistory, ahead: boolean): DocumentationHistory {
  const from = ahead ? history.forward : history.back;
  if (from.length === 0) return history;
  const to = [...(ahead ? history.back : history.forward), history.current].slice(-HISTORY_LIMIT);
  const rest = from.slice(0, -1);
  const current = from[from.length - 1];
  return ahead ? { back: to, current, forward: rest } : { back: rest, current, forward: to };
}

// ---------------------------------------------------------------------------------------------
// The tree

export interface DocumentationGroup {
  kind: 'group';
  key: string;
  label: string;
  depth: number;
  children: DocumentationNode[];
}

export interface DocumentationLeaf {
  kind: 'page';
  page: DocumentationPage;
  depth: number;
}

export type DocumentationNode = DocumentationGroup | DocumentationLeaf;

const TOP_LEVEL: readonly [string, string][] = [
  ['getting-started', 'Getting started'],
  ['how-to', 'How-to guides'],
  ['features', 'Features'],
  ['reference', 'Reference'],
  ['changelog', 'Changelog'],
  ['discussions', 'Discussions'],
];
const TOP_LABELS = new Map(TOP_LEVEL);
const TOP_ORDER = TOP_LEVEL.map(([key]) => key);

const titleCased = (segment: string) => segment.replace(/-/g, ' ').replace(/(^|\s)(\S)/g, (_all, space: string, letter: string) => space + letter.toUpperCase());

function groupLabel(key: string, categories: Record<string, string>): string {
  if (Object.prototype.hasOwnProperty.call(categories, key) && typeof categories[key] === 'string') return categories[key];
  const builtIn = TOP_LABELS.get(key);
  if (builtIn) return builtIn;
  return titleCased(key.slice(key.lastIndexOf('/') + 1));
}

const byCodeUnits = (a: string, b: string) => (a < b ? -1 : a > b ? 1 : 0);

function buildGroup(key: string, pages: DocumentationPage[], depth: number, categories: Record<string, string>): DocumentationGroup {
  const prefix = `${key}/`;
  const subPages = new Map<string, DocumentationPage[]>();
  const own: DocumentationPage[] = [];
  for (const page of pages) {
    const below = page.path.slice(prefix.length);
    const slash = below.indexOf('/');
    if (slash < 0) own.push(page);
    else {
      const segment = below.slice(0, slash);
      subPages.set(segment, [...(subPages.get(segment) ?? []), page]);
    }
  }
  const subGroups = [...subPages.keys()]
    .sort((a, b) => a.localeCompare(b))
    .map((segment) => buildGroup(`${prefix}${segment}`, subPages.get(segment)!, depth + 1, categories));
  const leaves = own
    .sort((a, b) => a.title.localeCompare(b.title))
    .map((page): DocumentationLeaf => ({ kind: 'page', page, depth: depth + 1 }));
  return { kind: 'group', key, label: groupLabel(key, categories), depth, children: [...subGroups, ...leaves] };
}

/** The top-level groups of the pages, in their fixed order and then by key. */
export function buildDocumentationTree(pages: DocumentationPage[], categories: Record<string, string>): DocumentationGroup[] {
  const byTop = new Map<string, DocumentationPage[]>();
  for (const page of pages) {
    const top = page.path.split('/')[0];
    byTop.set(top, [...(byTop.get(top) ?? []), page]);
  }
  const known = TOP_ORDER.filter((key) => byTop.has(key));
  const others = [...byTop.keys()].filter((key) => !TOP_LABELS.has(key)).sort(byCodeUnits);
  return [...known, ...others].map((key) => buildGroup(key, byTop.get(key)!, 0, categories));
}

const queryTerms = (query: string) => [...new Set(query.trim().toLocaleLowerCase().split(/\s+/).filter(Boolean))];

/** One line of a page below its title, as it reads once drawn, and the section that holds it. */
interface SearchLine {
  text: string;
  lower: string;
  heading: boolean;
  section: { text: string; id: string } | null;
}

interface SearchPage {
  page: DocumentationPage;
  title: string;
  /** The title and every line, in lower case: what the terms are looked for in. */
  all: string;
  lines: SearchLine[];
}

/**
 * The pages read once for searching (a window makes it when the index arrives, not per query):
 * their lines as they read, in lower case, each with its section's heading and the id it has.
 */
export interface DocumentationSearch {
  pages: SearchPage[];
}

function searchLines(text: string): SearchLine[] {
  const slugs = new Map<string, number>();
  let section: SearchLine['section'] = null;
  let fence = false;
  const lines: SearchLine[] = [];
  for (const [n, raw] of text.split(/\r?\n/).entries()) {
    if (/^\s*(```|~~~)/.test(raw)) fence = !fence;
    const heading = !fence && /^#+\s/.test(raw);
    const line = plainMarkdownLine(raw);
    if (heading) {
      const slug = headingSlug(line);
      const earlier = slugs.get(slug) ?? 0;
      slugs.set(slug, earlier + 1);
      if (n > 0) section = { text: line, id: earlier === 0 ? slug : `${slug}-${earlier}` };
    }
    // The title's own heading is the page's title, not a line of it.
    if (line && !(n === 0 && heading)) lines.push({ text: line, lower: line.toLocaleLowerCase(), heading, section });
  }
  return lines;
}

export function documentationSearch(pages: DocumentationPage[]): DocumentationSearch {
  return {
    pages: pages.map((page) => {
      const lines = searchLines(page.text);
      const title = page.title.toLocaleLowerCase();
      return { page, title, all: [title, ...lines.map((line) => line.lower)].join('\n'), lines };
    }),
  };
}

/** A piece of a passage; the words of the query are the marked pieces. */
export interface PassageRun {
  text: string;
  marked: boolean;
}

/** A search result: the page, where in it the query was found and the passage around it. */
export interface DocumentationHit {
  page: DocumentationPage;
  /** The page, at the heading of the section that holds the passage when there is one. */
  location: string;
  /** That section's heading, or null for a passage before the page's first section. */
  section: string | null;
  passage: PassageRun[];
}

const PASSAGE_BEFORE = 50;
const PASSAGE_AFTER = 90;

/** The stretches of the text where a term stands, in order, overlapping ones joined. */
function termSpans(lower: string, terms: string[]): [number, number][] {
  const spans: [number, number][] = [];
  for (const term of terms) for (let at = lower.indexOf(term); at >= 0; at = lower.indexOf(term, at + term.length)) spans.push([at, at + term.length]);
  spans.sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  const joined: [number, number][] = [];
  for (const span of spans) {
    const last = joined[joined.length - 1];
    if (last && span[0] <= last[1]) last[1] = Math.max(last[1], span[1]);
    else joined.push([...span]);
  }
  return joined;
}

/** The words around the first term of the line (its start when none stands there), cut at spaces, every term marked. */
function passage(line: SearchLine, terms: string[]): PassageRun[] {
  const spans = termSpans(line.lower, terms);
  const [at, stop] = spans[0] ?? [0, 0];
  const { text } = line;
  let start = Math.max(0, at - PASSAGE_BEFORE);
  if (start > 0) start = text.indexOf(' ', start) + 1 || start;
  let end = Math.min(text.length, stop + PASSAGE_AFTER);
  if (end < text.length) end = text.lastIndexOf(' ', end) > stop ? text.lastIndexOf(' ', end) : end;
  const runs: PassageRun[] = [];
  const add = (piece: string, marked: boolean) => {
    if (!piece) return;
    const last = runs[runs.length - 1];
    if (last && last.marked === marked) last.text += piece;
    else runs.push({ text: piece, marked });
  };
  add(start > 0 ? '… ' : '', false);
  let from = start;
  for (const [a, b] of spans) {
    if (b <= start || a >= end) continue;
    add(text.slice(from, Math.max(from, a)), false);
    add(text.slice(Math.max(from, a), Math.min(b, end)), true);
    from = Math.min(b, end);
  }
  add(text.slice(from, end), false);
  add(end < text.length ? ' …' : '', false);
  return runs;
}

const termsIn = (lower: string, terms: string[]) => terms.filter((term) => lower.includes(term)).length;

/**
 * The pages that hold every term of the query in their title or text, those whose title holds
 * more of the terms first (in the index's order otherwise), each with the line below the title
 * that holds the most of them: its section's heading, which the result opens at, and the passage
 * around the words, marked. A page that holds the terms in its title only shows the beginning of
 * its text.
 */
export function searchHits(search: DocumentationSearch, query: string): DocumentationHit[] {
  const terms = queryTerms(query);
  if (terms.length === 0) return [];
  return search.pages
    .filter((entry) => terms.every((term) => entry.all.includes(term)))
    .map((entry) => ({ entry, rank: termsIn(entry.title, terms) }))
    .sort((a, b) => b.rank - a.rank)
    .map(({ entry }) => {
      const { page, lines } = entry;
      let best: SearchLine | null = null;
      let most = 0;
      for (const line of lines) {
        const count = termsIn(line.lower, terms);
        if (count > most) [best, most] = [line, count];
        if (most === terms.length) break;
      }
      if (best === null) {
        const first = lines.find((line) => !line.heading);
        return { page, location: page.path, section: null, passage: first ? passage(first, []) : [] };
      }
      const location = best.section?.id ? `${page.path}#${best.section.id}` : page.path;
      return { page, location, section: best.section?.text ?? null, passage: passage(best, terms) };
    });
}

/** Every group key in the tree, at every depth. */
export function groupKeys(groups: DocumentationNode[]): string[] {
  return groups.flatMap((node) => (node.kind === 'group' ? [node.key, ...groupKeys(node.children)] : []));
}

/** The keys of the groups that hold a page: "how-to" and "how-to/boards-and-columns" for a page there. */
export function groupsContaining(pagePath: string): string[] {
  const segments = pagePath.split('/').slice(0, -1);
  return segments.map((_segment, i) => segments.slice(0, i + 1).join('/'));
}

// ---------------------------------------------------------------------------------------------
// Pages

/** The title shown for a page: its first line that starts with "#" and white space, else "Documentation". */
export function pageHeading(markdown: string | null): string {
  for (const line of (markdown ?? '').split(/\r?\n/)) {
    if (/^#+\s/.test(line)) return line.replace(/^#+/, '').trim() || 'Documentation';
  }
  return 'Documentation';
}

const ENTITIES: Record<string, string> = { '&nbsp;': ' ', '&amp;': '&', '&lt;': '<', '&gt;': '>', '&quot;': '"', '&#39;': "'" };

/** The id a heading's inner HTML gets, or '' when nothing of it is left. */
export function headingSlug(innerHtml: string): string {
  const text = innerHtml
    .replace(/<[^>]*>/g, '')
    .replace(/&nbsp;|&amp;|&lt;|&gt;|&quot;|&#39;/g, (entity) => ENTITIES[entity])
    .trim();
  return text
    .trim()
    .toLowerCase()
    .replace(/[^\p{L}\p{N}\s-]/gu, '')
    .replace(/\s+/g, '-')
    .replace(/-+/g, '-')
    .replace(/^-|-$/g, '');
}

/** The HTML with an id on every heading that has none, repeated slugs numbered in order. */
export function addHeadingIds(html: string): string {
  const seen = new Map<string, number>();
  return html.replace(/<(h[1-6])(\s[^>]*)?>([\s\S]*?)<\/\1>/gi, (whole, tag: string, attributes: string | undefined, inner: string) => {
    if (attributes && /\sid\s*=/i.test(attributes)) return whole;
    const slug = headingSlug(inner);
    if (!slug) return whole;
    const earlier = seen.get(slug) ?? 0;
    seen.set(slug, earlier + 1);
    const id = earlier === 0 ? slug : `${slug}-${earlier}`;
    return `<${tag}${attributes ?? ''} id="${id}">${inner}</${tag}>`;
  });
}

/** Where a link clicked on a page leads inside the documentation, or null to leave it alone. */
export function resolveDocumentationLink(currentPage: string, href: string): string | null {
  if (href.startsWith('#')) return href === '#' ? currentPage : `${currentPage}${href}`;
  if (!href.endsWith('.md') && !href.includes('.md#')) return null;
  const hash = href.indexOf('#');
  const file = hash < 0 ? href : href.slice(0, hash);
  const anchor = hash < 0 ? '' : href.slice(hash + 1);
  if (!file || file.startsWith('http://') || file.startsWith('https://')) return null;
  const folder = currentPage.includes('/') ? currentPage.slice(0, currentPage.lastIndexOf('/') + 1) : '';
  let path: string;
  try {
    path = new URL(file, `http://docs.invalid/${folder}`).pathname;
  } catch {
    return null;
  }
  try {
    path = decodeURIComponent(path);
  } catch {
    // An undecodable path is taken as it stands.
  }
  path = path.replace(/^\/+/, '');
  if (!path.endsWith('.md')) path += '.md';
  return anchor ? `${path}#${anchor}` : path;
}
