// Grammar highlighting's categories and the rules that turn the tagger's answer into what the
// editor draws: the effective categories of a project, the span filter, one category per
// character, and offsets in code points turned into UTF-16 units of the editor's text.

import type {
  GrammarHighlightingState as NativeGrammarHighlightingState,
  GrammarSpan as NativeGrammarSpan,
} from '../native/generated/nativeCommands';

// Each category's colour is a variable of the colour themes (ui/src/styles/app.css), which give it
// a light and a dark value; the highlights, the settings' swatches and the legend all draw it from here.
export const GRAMMAR_CATEGORIES = [
  { id: 'adjectives', label: 'Adjectives', tooltip: 'Adjective', priority: 82, colour: '--grammar-adj' },
  { id: 'adverbs', label: 'Adverbs', tooltip: 'Adverb', priority: 82, colour: '--grammar-adv' },
  { id: 'verbs', label: 'Verbs', tooltip: 'Verb', priority: 80, colour: '--grammar-verb' },
  { id: 'auxiliaryModals', label: 'Auxiliary / modal verbs', tooltip: 'Auxiliary / modal verb', priority: 90, colour: '--grammar-aux' },
  { id: 'nouns', label: 'Nouns', tooltip: 'Noun', priority: 78, colour: '--grammar-noun' },
  { id: 'properNouns', label: 'Proper nouns', tooltip: 'Proper noun', priority: 88, colour: '--grammar-propn' },
  { id: 'pronouns', label: 'Pronouns', tooltip: 'Pronoun', priority: 86, colour: '--grammar-pron' },
  { id: 'determiners', label: 'Determiners / articles', tooltip: 'Determiner / article', priority: 84, colour: '--grammar-det' },
  { id: 'conjunctions', label: 'Conjunctions', tooltip: 'Conjunction', priority: 76, colour: '--grammar-conj' },
  { id: 'prepositions', label: 'Prepositions', tooltip: 'Preposition', priority: 74, colour: '--grammar-prep' },
  { id: 'particles', label: 'Particles', tooltip: 'Particle', priority: 100, colour: '--grammar-part' },
  { id: 'interjections', label: 'Interjections', tooltip: 'Interjection', priority: 100, colour: '--grammar-intj' },
  { id: 'dialogueTags', label: 'Dialogue tags', tooltip: 'Dialogue tag', priority: 95, colour: '--grammar-dtag' },
  { id: 'prepositionalPhrases', label: 'Prepositional phrases', tooltip: 'Prepositional phrase', priority: 44, colour: '--grammar-pp' },
  { id: 'nounPhrases', label: 'Noun phrases', tooltip: 'Noun phrase', priority: 38, colour: '--grammar-np' },
  { id: 'verbPhrases', label: 'Verb phrases', tooltip: 'Verb phrase', priority: 36, colour: '--grammar-vp' },
  { id: 'adjectiveAdverbPhrases', label: 'Adjective / adverb phrases', tooltip: 'Adjective / adverb phrase', priority: 46, colour: '--grammar-ap' },
  { id: 'participialAbsolutePhrases', label: 'Participial / absolute phrases', tooltip: 'Participial / absolute phrase', priority: 48, colour: '--grammar-partphr' },
  { id: 'appositives', label: 'Appositives', tooltip: 'Appositive', priority: 50, colour: '--grammar-appos' },
  { id: 'relativeDependentClauses', label: 'Relative / dependent clauses', tooltip: 'Relative / dependent clause', priority: 42, colour: '--grammar-rel' },
  { id: 'passiveConstructions', label: 'Passive constructions', tooltip: 'Passive construction', priority: 40, colour: '--grammar-pass' },
  { id: 'subject', label: 'Subject', tooltip: 'Subject', priority: 30, colour: '--grammar-subj' },
  { id: 'object', label: 'Object (direct / indirect)', tooltip: 'Object (direct / indirect)', priority: 28, colour: '--grammar-obj' },
  { id: 'subjectComplement', label: 'Subject complement', tooltip: 'Subject complement', priority: 26, colour: '--grammar-scomp' },
  { id: 'predicate', label: 'Predicate', tooltip: 'Predicate', priority: 24, colour: '--grammar-pred' },
  { id: 'dialogue', label: 'Dialogue', tooltip: 'Dialogue', priority: 20, colour: '--grammar-dlg' },
] as const;

export type GrammarCategory = (typeof GRAMMAR_CATEGORIES)[number]['id'];

const BY_ID = new Map<string, (typeof GRAMMAR_CATEGORIES)[number]>(GRAMMAR_CATEGORIES.map((entry) => [entry.id, entry]));

export const isGrammarCategory = (value: unknown): value is GrammarCategory => typeof value === 'string' && BY_ID.has(value);
export const grammarTooltip = (category: GrammarCategory) => BY_ID.get(category)!.tooltip;
const priorityOf = (category: GrammarCategory) => BY_ID.get(category)!.priority;
/** The colour a category is drawn in, as a CSS value. */
export const grammarColour = (category: GrammarCategory) => `var(${BY_ID.get(category)!.colour})`;

/** The state as the native side answered it; effectiveCategories reads only the boolean categories. */
export interface GrammarHighlightingState extends Omit<NativeGrammarHighlightingState, 'categories'> {
  categories: Record<string, unknown>;
}

export const defaultGrammarState = (): GrammarHighlightingState => ({ enabled: false, categories: {} });

/** A state as the native side answered it; anything unreadable counts as off with no categories. */
export function completeGrammarState(value: unknown): GrammarHighlightingState {
  if (typeof value !== 'object' || value === null) return defaultGrammarState();
  const record = value as Record<string, unknown>;
  const categories = typeof record.categories === 'object' && record.categories !== null && !Array.isArray(record.categories);
  return { enabled: record.enabled === true, categories: categories ? { ...(record.categories as Record<string, unknown>) } : {} };
}

/** Every category on except dialogue, then each stored boolean in place of its default. */
export function effectiveCategories(state: GrammarHighlightingState): Record<GrammarCategory, boolean> {
  const result = {} as Record<GrammarCategory, boolean>;
  for (const { id } of GRAMMAR_CATEGORIES) {
    const stored = state.categories[id];
    result[id] = typeof stored === 'boolean' ? stored : id !== 'dialogue';
  }
  return result;
}

export interface GrammarSpan extends NativeGrammarSpan {
  category: GrammarCategory;
}

/** The spans of the tagger's answer worth drawing: finite offsets, a positive length, a known category. */
export function filterGrammarSpans(answer: unknown): GrammarSpan[] {
  if (!Array.isArray(answer)) return [];
  return answer.filter(
    (span): span is GrammarSpan =>
      typeof span === 'object' &&
      span !== null &&
      typeof span.start === 'number' &&
      typeof span.end === 'number' &&
      Number.isFinite(span.start) &&
      Number.isFinite(span.end) &&
      span.end > span.start &&
      isGrammarCategory(span.category),
  );
}

/**
 * One category per character: the spans by priority (then start, then the longer first) fill the
 * still empty characters; runs of one category become one span.
 */
export function flattenGrammarSpans(spans: readonly GrammarSpan[]): GrammarSpan[] {
  if (spans.length === 0) return [];
  const last = Math.max(...spans.map((span) => span.end));
  if (last <= 0) return [];
  const slots: (GrammarCategory | null)[] = new Array(last).fill(null);
  const ordered = [...spans].sort(
    (a, b) => priorityOf(b.category) - priorityOf(a.category) || a.start - b.start || b.end - a.end,
  );
  for (const span of ordered) {
    if (span.end <= span.start) continue;
    for (let at = Math.max(0, span.start); at < span.end; at++) if (slots[at] === null) slots[at] = span.category;
  }
  const result: GrammarSpan[] = [];
  for (let at = 0; at < slots.length; at++) {
    const category = slots[at];
    if (category === null) continue;
    const previous = result[result.length - 1];
    if (previous && previous.end === at && previous.category === category) previous.end = at + 1;
    else result.push({ start: at, end: at + 1, category });
  }
  return result;
}

/** The spans of a text's code points moved to its UTF-16 units (a character beyond U+FFFF is two). */
export function codePointSpansToUtf16(text: string, spans: readonly GrammarSpan[]): GrammarSpan[] {
  if (!/[\uD800-\uDBFF]/.test(text)) return spans.map((span) => ({ ...span }));
  const units: number[] = [0];
  let unit = 0;
  for (const character of text) {
    unit += character.length;
    units.push(unit);
  }
  const at = (point: number) => units[Math.min(point, units.length - 1)];
  return spans.map((span) => ({ ...span, start: at(span.start), end: at(span.end) }));
}

/** Whether a card shown on this board is a Story card: the stored role, else the board's name. */
export function isStoryBoard(board: { role?: string | null; name?: string } | null | undefined): boolean {
  if (!board) return false;
  if (typeof board.role === 'string' && board.role !== '') return board.role === 'story';
  return (board.name ?? '').trim().toLowerCase() === 'story';
}
