// The rules of Find and Replace in Project: the request the dialog sends, the fields it offers,
// the texts it shows, and where an opened match is selected in its card.
import type {
  FindMatch,
  FindMatchPage,
  FindRequest,
  ReplaceRequest as NativeReplaceRequest,
  ReplaceTarget,
} from '../native/generated/nativeCommands';
import type { Project } from '../native/types';

export type { FindMatch, FindMatchPage, FindRequest };

/** The start offsets of the occurrences of the query in the text: compared without case, left to right, not overlapping. */
export function occurrences(text: string, query: string): number[] {
  if (!query) return [];
  const haystack = text.toLowerCase();
  const needle = query.toLowerCase();
  const found: number[] = [];
  for (let at = haystack.indexOf(needle); at >= 0; at = haystack.indexOf(needle, at + needle.length)) found.push(at);
  return found;
}

/** The replace request the dialog sends: Replace names the match it replaces, Replace All sends a null target. */
export interface ReplaceRequest extends Omit<NativeReplaceRequest, 'target'> {
  target: ReplaceTarget | null;
}

/** What the dialog's form holds. */
export interface FindForm {
  query: string;
  matchCase: boolean;
  wholeWord: boolean;
  wholeProject: boolean;
  boards: string[];
  orphans: boolean;
  allFields: boolean;
  fields: string[];
}

export const initialFindForm = (): FindForm => ({
  query: '',
  matchCase: false,
  wholeWord: false,
  wholeProject: true,
  boards: [],
  orphans: false,
  allFields: true,
  fields: ['title', 'body'],
});

/** The request of the form: chosen boards and fields only count when their "whole" choice is off. */
export function findRequest(form: FindForm): FindRequest {
  return {
    query: form.query,
    scope: {
      wholeProject: form.wholeProject,
      boards: form.wholeProject ? [] : form.boards,
      includeOrphans: form.wholeProject ? false : form.orphans,
    },
    fields: { all: form.allFields, fields: form.allFields ? [] : form.fields },
    options: { caseSensitive: form.matchCase, wholeWord: form.wholeWord },
  };
}

/** Replace targets the first listed match; Replace All every match. */
export function replaceRequest(form: FindForm, replacement: string, first: FindMatch | null): ReplaceRequest {
  return {
    find: findRequest(form),
    replacement,
    scopeAll: first === null,
    target: first && { card: first.card, field: first.field, occurrence: first.occurrence },
  };
}

export interface FieldChoice {
  key: string;
  label: string;
}

/** Title, Body, then every key holding text on some card, in code-unit order, by the field's label. */
export function fieldChoices(project: Project): FieldChoice[] {
  const labels = new Map((project.fields ?? []).map((f) => [f.key, f.label]));
  const keys = new Set<string>();
  for (const card of project.cards)
    for (const [key, value] of Object.entries(card.fields ?? {})) if (typeof value === 'string') keys.add(key);
  const sorted = [...keys].sort((a, b) => (a < b ? -1 : a > b ? 1 : 0));
  return [
    { key: 'title', label: 'Title' },
    { key: 'body', label: 'Body' },
    ...sorted.map((key) => ({ key, label: labels.get(key) || key })),
  ];
}

/** The label a match shows for its field. */
export function fieldLabel(project: Project, key: string): string {
  if (key === 'title') return 'Title';
  if (key === 'body') return 'Body';
  return (project.fields ?? []).find((f) => f.key === key)?.label || key;
}

export const matchCountText = (count: number) => (count === 1 ? '1 match' : `${count.toLocaleString()} matches`);

export const replacedText = (count: number) => (count === 1 ? 'Replaced 1 occurrence.' : `Replaced ${count.toLocaleString()} occurrences.`);

export const INDEX_BUILDING_STATUS = 'Try again in a few minutes';

/** Above the first matches of a search while the rest are still being found. */
export const FINDING_MORE_TEXT = 'Finding more matches…';

/** A failure that only says the search index is still being built. */
export const indexNotReady = (message: string) => message.includes('INDEX_NOT_READY');

/** A match to reveal in a card editor once the card is open. */
export interface FocusMatch {
  card: string;
  field: string;
  query: string;
  occurrence: number;
}

/**
 * Where the numbered occurrence of the query starts in a text, compared without case (the
 * first occurrence when there are fewer); none when the text does not hold it.
 */
export function focusOffset(text: string, query: string, occurrence: number): number | null {
  const found = occurrences(text, query);
  if (found.length === 0) return null;
  return found[occurrence] ?? found[0];
}

/** The rows of a list of equal rows to draw for a scroll position, with the spacers' heights. */
export interface RowRange {
  start: number;
  /** One past the last drawn row. */
  end: number;
  before: number;
  after: number;
}

/**
 * The rows that reach into the visible part of a list of `count` rows of `rowHeight` pixels,
 * widened by `overscan` rows on both sides: so that a list of any length draws a few dozen rows.
 */
export function rowRange(count: number, rowHeight: number, scrollTop: number, viewHeight: number, overscan: number): RowRange {
  const first = Math.floor(Math.max(0, scrollTop) / rowHeight);
  const last = Math.ceil((Math.max(0, scrollTop) + Math.max(0, viewHeight)) / rowHeight);
  const start = Math.min(count, Math.max(0, first - overscan));
  const end = Math.min(count, Math.max(start, last + overscan));
  return { start, end, before: start * rowHeight, after: (count - end) * rowHeight };
}

/** How many matches the dialog asks the native search for at a time: a few lists' worth of rows. */
export const FIND_PAGE_SIZE = 100;

/**
 * The matches of a search the dialog holds: its count and the pages it was answered, all of one
 * list (one fingerprint). With no count yet, only the first matches the search sent early.
 */
export interface MatchListing {
  total: number | null;
  fingerprint: string | null;
  pageSize: number;
  pages: ReadonlyMap<number, readonly FindMatch[]>;
}

/** The first matches a search sends before its answer: the list's first rows, its count unknown. */
export const earlyListing = (first: readonly FindMatch[], pageSize = FIND_PAGE_SIZE): MatchListing => ({
  total: null,
  fingerprint: null,
  pageSize,
  pages: new Map([[0, first]]),
});

/**
 * The listing with an answered page in it. A page of another list (the project changed since the
 * held pages were searched) replaces them: the list is the new one, from that page on.
 */
export function withPage(listing: MatchListing | null, answer: FindMatchPage): MatchListing {
  const same = listing !== null && listing.fingerprint === answer.fingerprint && listing.pageSize === answer.pageSize;
  const pages = new Map(same ? listing.pages : []);
  pages.set(answer.page, answer.matches);
  return { total: answer.total, fingerprint: answer.fingerprint, pageSize: answer.pageSize, pages };
}

/** How many rows the listing shows: its count, or the early matches while there is none. */
export const listedCount = (listing: MatchListing) => listing.total ?? listing.pages.get(0)?.length ?? 0;

/** The match of a row, when its page is held. */
export const matchAt = (listing: MatchListing, row: number): FindMatch | undefined =>
  listing.pages.get(Math.floor(row / listing.pageSize))?.[row % listing.pageSize];

/** The pages, not held yet, that the rows from `start` to before `end` are on. */
export function missingPages(listing: MatchListing, start: number, end: number): number[] {
  if (listing.total === null || end <= start) return [];
  const missing: number[] = [];
  const last = Math.floor((Math.min(end, listing.total) - 1) / listing.pageSize);
  for (let page = Math.floor(start / listing.pageSize); page <= last; page++) if (!listing.pages.has(page)) missing.push(page);
  return missing;
}
