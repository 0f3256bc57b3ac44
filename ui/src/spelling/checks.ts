// Checking a text for unknown words (spelling) and small punctuation, spacing and capitalisation
// slips (mechanics). Pure rules over the text, the project's lists and a dictionary; nothing
// here fails or touches the native side.

import type {
  FieldCheckSettings,
  FieldCheckSettingsPatch as NativeFieldCheckSettingsPatch,
  IgnoredProjectIssue as NativeIgnoredProjectIssue,
  SpellingAppSettings,
  SpellingProjectState as NativeSpellingProjectState,
} from '../native/generated/nativeCommands';
import { COMMENT_TAG_PATTERN } from '../kit/commentTags';

export type IssueKind = 'spelling' | 'mechanics';

export interface Issue {
  kind: IssueKind;
  start: number;
  length: number;
  word: string;
  message: string;
  suggestions: string[];
}

export type FieldCheckSettingsPatch = Partial<NativeFieldCheckSettingsPatch>;

export interface IgnoredProjectIssue extends NativeIgnoredProjectIssue {
  kind: IssueKind;
}

export interface SpellingProjectState extends Omit<NativeSpellingProjectState, 'fieldOverrides' | 'ignoredIssues'> {
  fieldOverrides: Record<string, FieldCheckSettingsPatch>;
  ignoredIssues: IgnoredProjectIssue[];
}

export type { FieldCheckSettings, SpellingAppSettings };

/** One issue ignored for this window's session only, matched by its exact place. */
export interface SessionIgnore {
  fieldKey: string;
  start: number;
  length: number;
  kind: IssueKind;
  word: string;
  message: string;
}

/** What the checks need of a dictionary. */
export interface WordChecker {
  correct: (word: string) => boolean;
  suggest: (word: string) => string[];
}

const isObject = (value: unknown): value is Record<string, unknown> => typeof value === 'object' && value !== null && !Array.isArray(value);
const texts = (value: unknown): string[] => (Array.isArray(value) ? value.filter((v): v is string => typeof v === 'string') : []);
const flag = (value: unknown): boolean | null => (typeof value === 'boolean' ? value : null);

/** A project state as the native side answered it, completed with the defaults. */
export function completeProjectState(value: unknown): SpellingProjectState {
  const state = isObject(value) ? value : {};
  const overrides: Record<string, FieldCheckSettingsPatch> = {};
  if (isObject(state.fieldOverrides))
    for (const [key, patch] of Object.entries(state.fieldOverrides))
      if (isObject(patch)) overrides[key] = { spelling: flag(patch.spelling), mechanics: flag(patch.mechanics) };
  const ignoredIssues = Array.isArray(state.ignoredIssues)
    ? state.ignoredIssues.filter(isObject).map((entry) => ({
        word: typeof entry.word === 'string' ? entry.word : '',
        kind: entry.kind === 'mechanics' ? ('mechanics' as const) : ('spelling' as const),
        message: typeof entry.message === 'string' ? entry.message : '',
      }))
    : [];
  return {
    languageOverride: typeof state.languageOverride === 'string' ? state.languageOverride : null,
    fieldOverrides: overrides,
    ignoredWords: texts(state.ignoredWords),
    ignoredIssues,
    learnedWords: texts(state.learnedWords),
  };
}

const fieldSettings = (value: unknown): FieldCheckSettings => {
  const entry = isObject(value) ? value : {};
  return { spelling: entry.spelling !== false, mechanics: entry.mechanics !== false };
};

/** The `spelling` member of the application preferences, completed with the defaults. */
export function completeAppSettings(value: unknown): SpellingAppSettings {
  const settings = isObject(value) ? value : {};
  const defaults = isObject(settings.globalFieldDefaults) ? settings.globalFieldDefaults : {};
  return {
    globalLanguageOverride: typeof settings.globalLanguageOverride === 'string' ? settings.globalLanguageOverride : null,
    checkSpellingWhileTyping: settings.checkSpellingWhileTyping !== false,
    checkMechanicsWhileTyping: settings.checkMechanicsWhileTyping !== false,
    globalFieldDefaults: {
      title: fieldSettings(defaults.title),
      body: fieldSettings(defaults.body),
      defaultField: fieldSettings(defaults.defaultField),
    },
    learnedWords: texts(settings.learnedWords),
  };
}

/** The switches of a field: the project's override where it has one, else the application's default. */
export function fieldSwitches(fieldKey: string, project: SpellingProjectState, app: SpellingAppSettings): FieldCheckSettings {
  const base =
    fieldKey === 'title' ? app.globalFieldDefaults.title : fieldKey === 'body' ? app.globalFieldDefaults.body : app.globalFieldDefaults.defaultField;
  const patch = project.fieldOverrides[fieldKey] ?? {};
  return {
    spelling: typeof patch.spelling === 'boolean' ? patch.spelling : base.spelling,
    mechanics: typeof patch.mechanics === 'boolean' ? patch.mechanics : base.mechanics,
  };
}

const APOSTROPHES = /[\u2018\u2019\u02BC]/g;

/** The form words are compared in: typographic apostrophes made straight, lower-cased. */
export const wordForm = (word: string) => word.replace(APOSTROPHES, "'").toLowerCase();

/** The words of the mention terms: runs of letters, digits and apostrophes, lower-cased. */
export function termWords(terms: readonly string[]): string[] {
  return terms.flatMap((term) => term.match(/[\p{L}\p{N}'\u2019]+/gu) ?? []).map((word) => word.toLowerCase());
}

/** The set of words every check accepts: the two learned lists and the words of the mention terms. */
export function knownWords(appLearned: readonly string[], projectLearned: readonly string[], mentionTerms: readonly string[]): Set<string> {
  return new Set([...appLearned.map(wordForm), ...projectLearned.map(wordForm), ...termWords(mentionTerms).map(wordForm)]);
}

const WORD = /\b[\w'\u2018\u2019\u02BC]+\b/g;
const LINK_PREFIXES = ['http://', 'https://', 'wiki:'];

/** Whether a word at `start` stands inside a web address or a wiki link. */
export function insideLink(text: string, start: number): boolean {
  return LINK_PREFIXES.some((prefix) => {
    const at = text.lastIndexOf(prefix, start);
    if (at < 0 || start - at >= prefix.length + 200) return false;
    return !/\s/.test(text.slice(at + prefix.length, start));
  });
}

/** Whether the project ignores an issue: its word everywhere, or the same kind, word and message. */
export function ignoredInProject(issue: Pick<Issue, 'kind' | 'word' | 'message'>, project: SpellingProjectState): boolean {
  const form = wordForm(issue.word);
  if (project.ignoredWords.some((word) => wordForm(word) === form)) return true;
  return project.ignoredIssues.some((entry) => entry.kind === issue.kind && wordForm(entry.word) === form && entry.message === issue.message);
}

const AN_WORDS = new Set(['hour', 'honest', 'honor', 'heir', 'honour', 'heirloom']);

/** The article a word takes: by its sound for a few words and numbers, else by its first letter. */
export function expectedArticle(next: string): 'a' | 'an' {
  const lower = next.toLowerCase();
  if (AN_WORDS.has(lower)) return 'an';
  if (/^\d+$/.test(next)) {
    const digits = next.replace(/^0+/, '');
    return /^(8|11|18)/.test(digits) ? 'an' : 'a';
  }
  return /^[aeiou]/i.test(next) ? 'an' : 'a';
}

const POSSESSIVES: Record<string, string> = { "your's": 'yours', "her's": 'hers', "our's": 'ours', "their's": 'theirs' };
const MISSING_APOSTROPHES: Record<string, string> = {
  alot: 'a lot',
  cant: "can't",
  dont: "don't",
  wont: "won't",
  youre: "you're",
  theyre: "they're",
  theres: "there's",
  whos: "who's",
  doesnt: "doesn't",
  isnt: "isn't",
  wasnt: "wasn't",
  werent: "weren't",
  havent: "haven't",
  hasnt: "hasn't",
  couldnt: "couldn't",
  wouldnt: "wouldn't",
  shouldnt: "shouldn't",
};
const BRACKETS = [
  { open: '(', close: ')', kind: 'parentheses' },
  { open: '[', close: ']', kind: 'brackets' },
  { open: '{', close: '}', kind: 'braces' },
];

/** A replacement written with the capital of the text it replaces, when that starts with one. */
const likeCase = (original: string, replacement: string) =>
  /^[A-Z]/.test(original) ? replacement.charAt(0).toUpperCase() + replacement.slice(1) : replacement;

/** The mechanics issues of a text, ordered by start and then by length. */
export function mechanicsIssues(text: string): Issue[] {
  const issues: Issue[] = [];
  const add = (start: number, word: string, message: string, suggestions: string[]) =>
    issues.push({ kind: 'mechanics', start, length: word.length, word, message, suggestions });
  const each = (pattern: RegExp, found: (match: RegExpExecArray) => void) => {
    for (const match of text.matchAll(pattern)) found(match as RegExpExecArray);
  };

  const words = [...text.matchAll(WORD)];
  words.forEach((match, at) => {
    const word = match[0];
    const start = match.index ?? 0;
    const previous = words[at - 1];
    if (previous) {
      const gap = text.slice((previous.index ?? 0) + previous[0].length, start);
      if (/^[ \t]+$/.test(gap) && previous[0].toLowerCase() === word.toLowerCase()) add(start, word, `Repeated word "${word}"`, [word]);
    }
    const form = wordForm(word);
    if (POSSESSIVES[form]) add(start, word, `Use "${POSSESSIVES[form]}" instead`, [likeCase(word, POSSESSIVES[form])]);
    if (MISSING_APOSTROPHES[form]) add(start, word, `Consider "${MISSING_APOSTROPHES[form]}"`, [likeCase(word, MISSING_APOSTROPHES[form])]);
  });

  each(/\b(an?)\s+([\w'\u2018\u2019\u02BC]+)/gi, (m) => {
    const article = m[1];
    const expected = expectedArticle(m[2]);
    if (article.toLowerCase() !== expected) add(m.index, article, `Use "${expected}" before "${m[2]}"`, [likeCase(article, expected)]);
  });
  each(/ {2,}/g, (m) => add(m.index, m[0], 'Extra space', [' ']));
  each(/ +[.,;:!?]/g, (m) => add(m.index, m[0], 'Remove space before punctuation', [m[0].slice(-1)]));
  // The letter is flagged; its replacement puts the missing space before it.
  each(/[.!?][A-Za-z]/g, (m) => add(m.index + 1, m[0][1], 'Add a space after end-of-sentence punctuation', [` ${m[0][1]}`]));
  each(/[,;:][A-Za-z]/g, (m) => add(m.index + 1, m[0][1], 'Add a space after punctuation', [` ${m[0][1]}`]));
  each(/[.!?]\s+[a-z]/g, (m) => {
    const letter = m[0].slice(-1);
    add(m.index + m[0].length - 1, letter, 'Capitalize the start of a sentence', [letter.toUpperCase()]);
  });
  for (const { open, close, kind } of BRACKETS) {
    let depth = 0;
    let lastOpen = -1;
    for (let at = 0; at < text.length; at++) {
      if (text[at] === open) {
        depth++;
        lastOpen = at;
      } else if (text[at] === close) {
        if (depth === 0) add(at, close, `Unexpected "${close}" in ${kind}`, [close]);
        else depth--;
      }
    }
    if (depth > 0) add(lastOpen, open, `Unclosed "${open}" in ${kind}`, [open]);
  }
  each(/\t/g, (m) => add(m.index, '\t', 'Replace tab with spaces', [' ']));
  each(/\w--\w/g, (m) => add(m.index, m[0], 'Use an em dash (—) instead of double hyphen', [m[0].replace('--', '—')]));
  each(/!{2,}|\?{2,}/g, (m) => add(m.index, m[0], 'Repeated punctuation', [m[0][0]]));
  each(/ +(?=\r?\n)/g, (m) => add(m.index, m[0], 'Trailing space', []));
  each(/[([]\s+/g, (m) => add(m.index, m[0], `Remove space after "${m[0][0]}"`, [m[0][0]]));
  each(/\s+[)\]]/g, (m) => add(m.index, m[0], `Remove space before "${m[0].slice(-1)}"`, [m[0].slice(-1)]));
  each(/\b(ie|eg)\b/gi, (m) => {
    const dotted = m[0].toLowerCase() === 'ie' ? 'i.e.' : 'e.g.';
    add(m.index, m[0], `Use "${dotted}"`, [dotted]);
  });
  each(/\bying\s+yang\b/gi, (m) => add(m.index, m[0], 'Use "yin yang"', ['yin yang']));

  return issues.sort((a, b) => a.start - b.start || a.length - b.length);
}

export interface CheckOptions {
  fieldKey: string;
  spelling: boolean;
  mechanics: boolean;
  suggestions: boolean;
  known: ReadonlySet<string>;
  /** The dictionary; without it (still loading) no word counts as unknown. */
  checker: WordChecker | null;
  project: SpellingProjectState;
  sessionIgnores: readonly SessionIgnore[];
  /** Where the text starts in its field (the issues count from the field's start). */
  offset?: number;
}

/** Words every text may hold that no dictionary knows: the program's own name. */
const OWN_WORDS = new Set(['norvi']);

/** Whether a word is one of them, also with the "'s" of a possessive. */
const ownWord = (word: string) => OWN_WORDS.has(wordForm(word).replace(/'s$/, ''));

const COMMENT_MARKER = new RegExp(`\\[\\s*(${COMMENT_TAG_PATTERN})\\s*:`, 'iy');

/** Whether the word at `start` is the tag of a typed comment ("[todo: …]"). */
function commentMarker(text: string, start: number): boolean {
  const open = text.lastIndexOf('[', start);
  if (open < 0 || !/^\s*$/.test(text.slice(open + 1, start))) return false;
  COMMENT_MARKER.lastIndex = open;
  return COMMENT_MARKER.test(text);
}

/** The words of a text the dictionary is asked about: not numbers, links, ignored or known words,
 * the program's own name or the tag of a typed comment. */
export function spellingCandidates(
  text: string,
  options: Pick<CheckOptions, 'known' | 'project'>,
): { word: string; start: number; straight: string }[] {
  const candidates: { word: string; start: number; straight: string }[] = [];
  for (const match of text.matchAll(WORD)) {
    const word = match[0];
    const start = match.index ?? 0;
    if (/^\d+$/.test(word) || insideLink(text, start)) continue;
    if (ignoredInProject({ kind: 'spelling', word, message: `Unknown word "${word}"` }, options.project)) continue;
    if (options.known.has(wordForm(word)) || ownWord(word) || commentMarker(text, start)) continue;
    candidates.push({ word, start, straight: word.replace(APOSTROPHES, "'") });
  }
  return candidates;
}

/** The issues of one text, ordered by start and then by kind. */
export function checkText(text: string, options: CheckOptions): Issue[] {
  const issues: Issue[] = [];
  const checker = options.checker;
  if (options.spelling && checker) {
    for (const { word, start, straight } of spellingCandidates(text, options)) {
      if (checker.correct(straight)) continue;
      const suggestions = options.suggestions ? checker.suggest(straight).slice(0, 8) : [];
      issues.push({ kind: 'spelling', start, length: word.length, word, message: `Unknown word "${word}"`, suggestions });
    }
  }
  if (options.mechanics) issues.push(...mechanicsIssues(text).filter((issue) => !ignoredInProject(issue, options.project)));
  issues.sort((a, b) => a.start - b.start || (a.kind < b.kind ? -1 : a.kind > b.kind ? 1 : 0));
  const offset = options.offset ?? 0;
  if (offset) for (const issue of issues) issue.start += offset;
  return issues.filter(
    (issue) =>
      !options.sessionIgnores.some(
        (entry) =>
          entry.fieldKey === options.fieldKey &&
          entry.start === issue.start &&
          entry.length === issue.length &&
          entry.kind === issue.kind &&
          entry.word === issue.word &&
          entry.message === issue.message,
      ),
  );
}

/** Whether two lists of shown issues draw the same lines (same places, kinds and words in order). */
export const sameIssues = (a: readonly Issue[], b: readonly Issue[]) =>
  a.length === b.length &&
  a.every((issue, at) => issue.start === b[at].start && issue.length === b[at].length && issue.kind === b[at].kind && issue.word === b[at].word);
