// Every box of the page that scrolls and is a Tab stop for it takes SCROLLED_BY_KEYS, and the
// props go on a box that scrolls: the rule read from what each source file draws.
import { describe, expect, it } from 'vitest';
import { pageSources } from '../test/pageSources';

const SCROLLS = /overflow(-[xy])?-(auto|scroll)\b/;

/** The JSX opening tags of a source that hold `part`, each from its `<name` to the end of its props. */
function tagsHolding(text: string, part: string): string[] {
  const tags: string[] = [];
  for (let at = text.indexOf(part); at >= 0; at = text.indexOf(part, at + part.length)) {
    const before = text.slice(0, at);
    const start = Math.max(...[...before.matchAll(/<[A-Za-z][\w.]*\s/g)].map((m) => m.index ?? 0), 0);
    const rest = text.slice(at);
    const end = rest.search(/\n\s*\/?>|\/>|>\s*\n/);
    tags.push(text.slice(start, at + (end < 0 ? rest.length : end)));
  }
  return tags;
}

const sources = Object.entries(pageSources()).filter(([file]) => file !== 'kit/scrolledByKeys.ts');

describe('the boxes that scroll by keys', () => {
  const own = sources.flatMap(([file, text]) => tagsHolding(text, 'tabIndex={0}').filter((tag) => SCROLLS.test(tag)).map((tag) => [file, tag]));
  it('take their Tab stop through SCROLLED_BY_KEYS, not one of their own', () => {
    expect(own).toEqual([]);
  });

  const users = sources.filter(([, text]) => text.includes('{...SCROLLED_BY_KEYS}'));
  it('are used', () => expect(users.map(([file]) => file)).toContain('history/ProjectHistoryView.tsx'));
  it.each(users)('%s gives SCROLLED_BY_KEYS to a box that scrolls', (_, text) => {
    for (const tag of tagsHolding(text, '{...SCROLLED_BY_KEYS}')) expect(tag).toMatch(SCROLLS);
  });
});
