// Making card links while typing: the options of the link picker for an open "[[" query, the
// short preview of a card it shows, and the title a selection gives a new card.
import type { Card } from '../native/types';

export type WikiOption =
  | { kind: 'card'; card: Card; preview: string | null }
  | { kind: 'url'; address: string }
  | { kind: 'create'; title: string };

const WEB_ADDRESS = /^https?:\/\//i;

/** A card's body in one line: white space collapsed, at most 80 characters then "…"; null when empty. */
export function cardPreview(body: string | null | undefined): string | null {
  const text = (body ?? '').replace(/\s+/g, ' ').trim();
  if (text === '') return null;
  return text.length > 80 ? `${text.slice(0, 80)}…` : text;
}

/**
 * The picker's options for a query: the web address alone when the query is one; otherwise the
 * cards other than the edited one whose title holds the query (any case), in the project's order,
 * then a create option for a query that is not blank.
 */
export function wikiOptions(cards: readonly Card[], editedCardId: string | null, query: string): WikiOption[] {
  const wanted = query.trim();
  if (WEB_ADDRESS.test(wanted)) return [{ kind: 'url', address: wanted }];
  const lower = wanted.toLowerCase();
  const options: WikiOption[] = cards
    .filter((card) => card.id !== editedCardId && card.title.toLowerCase().includes(lower))
    .map((card) => ({ kind: 'card', card, preview: cardPreview(card.body ?? card.bodyExcerpt) }));
  if (wanted !== '') options.push({ kind: 'create', title: wanted });
  return options;
}

/** The title a selected text gives a card: trimmed, without "[[", "]]" and "|"; null when nothing is left. */
export function titleFromSelection(text: string): string | null {
  const title = text.trim().replace(/\[\[|\]\]|\|/g, '').trim();
  return title === '' ? null : title;
}

/** The Markdown of a card link, with its label when it has one. */
export const wikiLinkText = (title: string, label: string | null) => (label ? `[[${title}|${label}]]` : `[[${title}]]`);

/** The open "[[" query at the end of the text before the caret: where "[[" begins and what follows it. */
export function openWikiQuery(before: string): { start: number; query: string } | null {
  const start = before.lastIndexOf('[[');
  if (start < 0) return null;
  const query = before.slice(start + 2);
  return /[[\]]/.test(query) ? null : { start, query };
}
