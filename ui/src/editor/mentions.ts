// Mentions on the client: which cards are tracked, where their titles and aliases occur in a
// body, where the postings of the index fall in the editor's text, their colours, and the
// "Appears in" list. Offsets are UTF-16 code units, as JavaScript strings count them.
import type { MentionPosting } from '../native/generated/nativeCommands';
import type { Board, Card, Project } from '../native/types';
import { boardHoldsCard } from '../native/types';
import { cardLinkRanges } from './references';
import { cardLookupOf } from '../kit/cardLookup';

export type { MentionPosting };

/** The record `dismiss_mention` takes: the posting without its excerpt. */
export const dismissalOf = ({ sourceCard, trackableCard, term, start, end }: MentionPosting) => ({
  sourceCard,
  trackableCard,
  term,
  start,
  end,
});

/** The key of a mention in the References panel. */
export const mentionItemKey = (mention: { trackableCard: string; start?: number }) => `detected:${mention.trackableCard}:${mention.start ?? 0}`;

const TRACKING_ROLES = new Set(['notes', 'tasks']);

/** The board that tracks a card: the first notes board holding it, else the first tasks board; none when untracked. */
export function trackingBoard(project: Project, cardId: string): Board | undefined {
  const holding = project.boards.filter((board) => TRACKING_ROLES.has(board.role ?? '') && boardHoldsCard(board, cardId));
  return holding.find((board) => board.role === 'notes') ?? holding[0];
}

export const isTrackable = (project: Project, cardId: string) => trackingBoard(project, cardId) !== undefined;

interface Term {
  text: string;
  lower: string;
}

// Made on first use: making a collator costs the engine some milliseconds, and the main window's
// first page, which reads this module, sorts no terms.
let collator: Intl.Collator | undefined;
const collate = (a: string, b: string) => (collator ??= new Intl.Collator()).compare(a, b);

/** The tracked cards' titles and list aliases, one per lower-case form within a card, longest first. */
export function mentionTerms(project: Project): (Term & { cardId: string })[] {
  const terms: (Term & { cardId: string })[] = [];
  for (const card of project.cards) {
    if (!isTrackable(project, card.id)) continue;
    const aliases = card.fields?.aliases;
    const names = [card.title, ...(Array.isArray(aliases) ? aliases.filter((alias): alias is string => typeof alias === 'string') : [])];
    const seen = new Set<string>();
    for (const name of names) {
      const text = name.trim();
      const lower = text.toLocaleLowerCase();
      if (text === '' || seen.has(lower)) continue;
      seen.add(lower);
      terms.push({ cardId: card.id, text, lower });
    }
  }
  return terms.sort((a, b) => b.text.length - a.text.length || collate(a.text, b.text));
}

const MODALS = new Set(['can', 'could', 'may', 'might', 'must', 'should', 'will', 'would']);
const WORD_UNIT = /[\p{L}\p{N}_]/u;
const escapeRegExp = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

/** The counted hits of a term in a text: whole words only, modal verbs only when capitalised. */
export function termHits(text: string, term: Term): { start: number; end: number }[] {
  const hits: { start: number; end: number }[] = [];
  const pattern = new RegExp(escapeRegExp(term.text), 'giu');
  const modal = !term.text.includes(' ') && MODALS.has(term.lower);
  for (let match = pattern.exec(text); match; match = pattern.exec(text)) {
    const start = match.index;
    const end = start + match[0].length;
    if (match[0].length === 0) {
      pattern.lastIndex++;
      continue;
    }
    const before = start > 0 ? text[start - 1] : '';
    const after = end < text.length ? text[end] : '';
    if (WORD_UNIT.test(before) || WORD_UNIT.test(after)) continue;
    if (modal && match[0][0] !== match[0][0].toUpperCase()) continue;
    hits.push({ start, end });
  }
  return hits;
}

/** The mentions of the tracked cards in one card's body, by their start. */
export function computeMentions(project: Project, sourceCard: string, body: string): MentionPosting[] {
  const taken: { start: number; end: number }[] = [];
  const mentions: MentionPosting[] = [];
  for (const term of mentionTerms(project)) {
    for (const hit of termHits(body, term)) {
      if (taken.some((other) => hit.start < other.end && other.start < hit.end)) continue;
      taken.push(hit);
      mentions.push({
        sourceCard,
        trackableCard: term.cardId,
        term: body.slice(hit.start, hit.end),
        start: hit.start,
        end: hit.end,
        excerpt: body.slice(Math.max(0, hit.start - 40), Math.min(body.length, hit.end + 40)),
      });
    }
  }
  return mentions.sort((a, b) => a.start - b.start);
}

/**
 * Where postings made on one text (the Markdown body) fall in another (the editor's plain text):
 * where the term still stands, else its unused occurrence nearest the old start, else the old range.
 */
export function placePostings<T extends MentionPosting>(text: string, postings: T[]): T[] {
  const used = new Set<number>();
  const found = new Map<string, { start: number; end: number }[]>();
  return postings.map((posting) => {
    const lower = posting.term.toLocaleLowerCase();
    let range = { start: posting.start, end: posting.end };
    if (used.has(posting.start) || text.slice(posting.start, posting.end).toLocaleLowerCase() !== lower) {
      if (!found.has(lower)) found.set(lower, termHits(text, { text: posting.term, lower }));
      let best: { start: number; end: number } | null = null;
      for (const hit of found.get(lower)!) {
        if (used.has(hit.start)) continue;
        if (!best || Math.abs(hit.start - posting.start) < Math.abs(best.start - posting.start)) best = hit;
      }
      if (best) range = best;
    }
    used.add(range.start);
    return { ...posting, start: range.start, end: range.end };
  });
}

/** A mention's colour: its tracking board's mention colour, else one of the chart colours by the board's place. */
export function mentionColor(project: Project, trackableCard: string): string {
  const board = trackingBoard(project, trackableCard);
  const chosen = board?.settings?.mentionHighlightColor;
  if (typeof chosen === 'string' && chosen !== '') return chosen;
  const position = board ? Math.max(0, project.boards.indexOf(board)) : 0;
  return `var(--color-chart-${(position % 6) + 1})`;
}

/** The mentions the References panel lists: those not starting inside a card link. */
export function mentionsOutsideLinks<T extends MentionPosting>(mentions: T[], body: string): T[] {
  const links = cardLinkRanges(body);
  return mentions.filter((mention) => !links.some((link) => mention.start >= link.start && mention.start < link.end));
}

export interface AppearsInGroup {
  card: Card;
  count: number;
  excerpt: string;
}

/** The "Appears in" list: the postings grouped by source card in order of first occurrence, without the card itself. */
export function appearsInGroups(project: Project, cardId: string, postings: MentionPosting[]): AppearsInGroup[] {
  const groups = new Map<string, { count: number; excerpt: string }>();
  for (const posting of postings) {
    if (posting.sourceCard === cardId) continue;
    const group = groups.get(posting.sourceCard);
    if (group) group.count++;
    else groups.set(posting.sourceCard, { count: 1, excerpt: posting.excerpt });
  }
  const result: AppearsInGroup[] = [];
  const cards = groups.size > 0 ? cardLookupOf(project.cards, 'first') : null;
  for (const [source, group] of groups) {
    const card = cards?.get(source);
    if (card) result.push({ card, ...group });
  }
  return result;
}
