// The links of a card's body as the References panel lists them: card links, first one per target,
// then web links, one per address, each in order of appearance.

export interface CardLinkRef {
  target: string;
  label: string | null;
}

export interface ExternalLinkRef {
  text: string;
  address: string;
}

const CARD_LINK = /\[\[([^\]\n]*)\]\]/g;
const EXTERNAL_LINK = /(!?)\[([^\]\n]*)\]\((https?:\/\/[^\s)]+)\)/gi;

export function cardLinksOf(body: string): CardLinkRef[] {
  const seen = new Set<string>();
  const links: CardLinkRef[] = [];
  for (const match of body.matchAll(CARD_LINK)) {
    const inner = match[1];
    const bar = inner.indexOf('|');
    const target = (bar < 0 ? inner : inner.slice(0, bar)).trim();
    const label = bar < 0 ? null : inner.slice(bar + 1).trim() || null;
    if (target === '' || seen.has(target)) continue;
    seen.add(target);
    links.push({ target, label });
  }
  return links;
}

export function externalLinksOf(body: string): ExternalLinkRef[] {
  const seen = new Set<string>();
  const links: ExternalLinkRef[] = [];
  for (const match of body.matchAll(EXTERNAL_LINK)) {
    if (match[1] === '!') continue;
    const address = match[3].trim();
    if (seen.has(address)) continue;
    seen.add(address);
    links.push({ text: match[2].trim() || address, address });
  }
  return links;
}

/** The ranges of the card links of a body, from "[[" to "]]". */
export function cardLinkRanges(body: string): { start: number; end: number }[] {
  return [...body.matchAll(CARD_LINK)].map((match) => ({ start: match.index ?? 0, end: (match.index ?? 0) + match[0].length }));
}
