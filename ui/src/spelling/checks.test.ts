import { describe, expect, it } from 'vitest';
import {
  checkText,
  completeAppSettings,
  completeProjectState,
  type CheckOptions,
  expectedArticle,
  fieldSwitches,
  insideLink,
  knownWords,
  mechanicsIssues,
  type SpellingProjectState,
  type WordChecker,
} from './checks';
import { COMMENT_TAGS } from '../kit/commentTags';

// A dictionary of a few words: enough to tell known from unknown words.
const WORDS = new Set(['the', 'cat', 'sat', 'on', 'mat', 'a', 'an', 'hour', "don't", 'http', 'https', 'example', 'com', 'wiki', 'caf']);
const checker: WordChecker = {
  correct: (word) => WORDS.has(word.toLowerCase()),
  suggest: (word) => (word === 'catt' ? ['cat', 'cart'] : []),
};

const emptyProject = completeProjectState(null);
const options = (change: Partial<CheckOptions> = {}): CheckOptions => ({
  fieldKey: 'body',
  spelling: true,
  mechanics: true,
  suggestions: true,
  known: new Set(),
  checker,
  project: emptyProject,
  sessionIgnores: [],
  ...change,
});

const spellingWords = (text: string, change: Partial<CheckOptions> = {}) =>
  checkText(text, options({ mechanics: false, ...change })).map((issue) => issue.word);
const mechanics = (text: string) => mechanicsIssues(text).map(({ start, length, word, message, suggestions }) => ({ start, length, word, message, suggestions }));

describe('the spelling check', () => {
  it.each([
    ['an unknown word among known ones', 'The catt sat', ['catt']],
    ['digits only are never words to check', 'The 1984 cat', []],
    ['a word inside a web address', 'the https://example.com/zzqx cat', []],
    ['a word right after wiki:', 'wiki:Zzqx', []],
    ['a word parted from the prefix by white space', 'https:// zzqx', ['zzqx']],
    ['an accented letter ends the word', 'café', []],
    ['typographic apostrophes count as straight ones', 'don\u2019t', []],
    ['an empty text', '', []],
    ['the program\'s own name', 'Norvi sat on the mat', []],
    ['the tag of a typed comment', '[todo: the catt] [ Idea : mat] [note:cat]', ['catt']],
    ['a tag word that is no comment\'s tag', 'todo [todo] [todos: x] todo:', ['todo', 'todo', 'todos', 'x', 'todo']],
  ])('%s', (_name, text, expected) => {
    expect(spellingWords(text)).toEqual(expected);
  });

  // Every tag of the editor's own list, in each way a typed comment may open; the comment's
  // words are still checked.
  const markerForms = (tag: string) => [
    [`[${tag}: the catt]`, ['catt']],
    [`[${tag.toUpperCase()}: the catt]`, ['catt']],
    [`[${tag.charAt(0).toUpperCase()}${tag.slice(1)}:catt]`, ['catt']],
    [`[${tag} : catt`, ['catt']],
    [`[ ${tag}:]`, []],
    [`the cat [${tag}: mat] sat`, []],
    // No marker: the tag word alone, without its colon, or as part of a longer word.
    [`${tag} sat`, [tag]],
    [`[${tag}] sat`, [tag]],
    [`${tag}: sat`, [tag]],
    [`[${tag}s: mat]`, [`${tag}s`]],
    [`[x ${tag}: mat]`, ['x', tag]],
  ] as const;
  it.each(COMMENT_TAGS.flatMap(({ tag }) => markerForms(tag)))('checks %j as %j', (text, expected) => {
    expect(spellingWords(text)).toEqual(expected);
  });

  it.each([
    ['Norvi', []],
    ['NORVI', []],
    ["Norvi's cat", []],
    ['Norvis', ['Norvis']],
  ])("knows the program's name in %j", (text, expected) => {
    expect(spellingWords(text)).toEqual(expected);
  });

  it('leaves a link only 200 characters after its prefix', () => {
    const start = 'https://'.length;
    const near = `https://${'a'.repeat(191)}`;
    expect(insideLink(`${near}zzqx`, start + 191)).toBe(true);
    expect(insideLink(`https://${'a'.repeat(200)}zzqx`, start + 200)).toBe(false);
  });

  it('says which word is unknown and offers up to eight suggestions only when asked', () => {
    const [issue] = checkText('catt', options({ mechanics: false }));
    expect(issue).toEqual({ kind: 'spelling', start: 0, length: 4, word: 'catt', message: 'Unknown word "catt"', suggestions: ['cat', 'cart'] });
    expect(checkText('catt', options({ mechanics: false, suggestions: false }))[0].suggestions).toEqual([]);
  });

  it('accepts the known words in their word form', () => {
    const known = knownWords(['Zorblax'], ["O\u2019Hara"], ['Miss Mina', 'Vel-Rakh']);
    expect(spellingWords("zorblax O'Hara mina rakh vel catt", { known })).toEqual(['catt']);
  });

  it('flags Dont for spelling only when the dictionary rejects it, and always as a mechanics issue', () => {
    const issues = checkText('Dont', options());
    expect(issues.map((issue) => [issue.kind, issue.message])).toEqual([
      ['mechanics', 'Consider "don\'t"'],
      ['spelling', 'Unknown word "Dont"'],
    ]);
    const accepting = checkText('Dont', options({ checker: { correct: () => true, suggest: () => [] } }));
    expect(accepting.map((issue) => issue.kind)).toEqual(['mechanics']);
  });

  it('drops what the project ignores: a word for every check, an issue by kind, word and message', () => {
    const project: SpellingProjectState = {
      ...emptyProject,
      ignoredWords: ['Zzqx'],
      ignoredIssues: [{ word: 'Dont', kind: 'spelling', message: 'Unknown word "Dont"' }],
    };
    const issues = checkText('zzqx dont, Dont', options({ project }));
    // The ignored spelling issue of Dont hides "Dont" only; its mechanics issue still shows.
    expect(issues.map((issue) => `${issue.kind}:${issue.word}`)).toEqual(['mechanics:dont', 'spelling:dont', 'mechanics:Dont']);
  });

  it('drops an issue ignored for the session only at its exact place in the same field', () => {
    const ignore = { fieldKey: 'body', start: 4, length: 4, kind: 'spelling' as const, word: 'catt', message: 'Unknown word "catt"' };
    expect(spellingWords('the catt catt', { sessionIgnores: [ignore] })).toEqual(['catt']);
    expect(checkText('the catt catt', options({ mechanics: false, sessionIgnores: [ignore] }))[0].start).toBe(9);
    expect(spellingWords('the catt', { fieldKey: 'title', sessionIgnores: [ignore] })).toEqual(['catt']);
  });

  it('counts issues of a part of a text from the start of its field', () => {
    const ignore = { fieldKey: 'body', start: 15, length: 4, kind: 'spelling' as const, word: 'catt', message: 'Unknown word "catt"' };
    const issues = checkText('catt catt', options({ mechanics: false, offset: 10, sessionIgnores: [ignore] }));
    expect(issues.map((issue) => issue.start)).toEqual([10]);
  });

  it('orders issues by start, mechanics before spelling at the same place', () => {
    const issues = checkText('catt  Dont', options());
    expect(issues.map((issue) => `${issue.start}:${issue.kind}`)).toEqual(['0:spelling', '4:mechanics', '6:mechanics', '6:spelling']);
  });
});

describe('the mechanics rules', () => {
  it.each([
    ['a word repeated after a space', 'the the', [{ start: 4, length: 3, word: 'the', message: 'Repeated word "the"', suggestions: ['the'] }]],
    ['no repeat across a line break', 'the\nthe', []],
    ['a before a vowel sound', 'a hour', [{ start: 0, length: 1, word: 'a', message: 'Use "an" before "hour"', suggestions: ['an'] }]],
    ['an before a number read with a consonant', 'an 1', [{ start: 0, length: 2, word: 'an', message: 'Use "a" before "1"', suggestions: ['a'] }]],
    ['a capital article keeps its capital in the suggestion', 'A apple', [{ start: 0, length: 1, word: 'A', message: 'Use "an" before "apple"', suggestions: ['An'] }]],
    ['two spaces', 'on  it', [{ start: 2, length: 2, word: '  ', message: 'Extra space', suggestions: [' '] }]],
    ['a space before a comma', 'so ,', [{ start: 2, length: 2, word: ' ,', message: 'Remove space before punctuation', suggestions: [','] }]],
    ['a sentence run into the next', 'end.Next', [{ start: 4, length: 1, word: 'N', message: 'Add a space after end-of-sentence punctuation', suggestions: [' N'] }]],
    ['a comma run into a word', 'one,two', [{ start: 4, length: 1, word: 't', message: 'Add a space after punctuation', suggestions: [' t'] }]],
    ['a possessive pronoun with an apostrophe', "it is your's", [{ start: 6, length: 6, word: "your's", message: 'Use "yours" instead', suggestions: ['yours'] }]],
    ['a missing apostrophe', 'Dont', [{ start: 0, length: 4, word: 'Dont', message: 'Consider "don\'t"', suggestions: ["Don't"] }]],
    ['a small letter after a full stop', 'Go. now', [{ start: 4, length: 1, word: 'n', message: 'Capitalize the start of a sentence', suggestions: ['N'] }]],
    ['a closing parenthesis without an opening one', 'so)', [{ start: 2, length: 1, word: ')', message: 'Unexpected ")" in parentheses', suggestions: [')'] }]],
    ['the last of the brackets left open', '[a [b', [{ start: 3, length: 1, word: '[', message: 'Unclosed "[" in brackets', suggestions: ['['] }]],
    ['a tab', 'a\tb', [{ start: 1, length: 1, word: '\t', message: 'Replace tab with spaces', suggestions: [' '] }]],
    ['a double hyphen between words', 'yes--no', [{ start: 2, length: 4, word: 's--n', message: 'Use an em dash (—) instead of double hyphen', suggestions: ['s—n'] }]],
    ['repeated exclamation marks', 'Stop!!!', [{ start: 4, length: 3, word: '!!!', message: 'Repeated punctuation', suggestions: ['!'] }]],
    ['spaces before a line break', 'end \nNext', [{ start: 3, length: 1, word: ' ', message: 'Trailing space', suggestions: [] }]],
    ['a space inside parentheses', '( x)', [{ start: 0, length: 2, word: '( ', message: 'Remove space after "("', suggestions: ['('] }]],
    ['a space before a closing bracket', '[x ]', [{ start: 2, length: 2, word: ' ]', message: 'Remove space before "]"', suggestions: [']'] }]],
    ['an abbreviation without its dots', 'fruit, eg pears', [{ start: 7, length: 2, word: 'eg', message: 'Use "e.g."', suggestions: ['e.g.'] }]],
    ['ying yang', 'Ying  yang', [
      { start: 0, length: 10, word: 'Ying  yang', message: 'Use "yin yang"', suggestions: ['yin yang'] },
      { start: 4, length: 2, word: '  ', message: 'Extra space', suggestions: [' '] },
    ]],
  ])('%s', (_name, text, expected) => {
    expect(mechanics(text)).toEqual(expected);
  });

  it.each([
    ['a hour', true],
    ['a 18-year', true],
    ['a 8', true],
    ['a university', true],
    ['an hour', false],
    ['an 18-year', false],
    ['a 1', false],
    ['an 008', false],
  ])('"%s" is flagged for its article: %s', (text, flagged) => {
    expect(mechanicsIssues(text).some((issue) => issue.message.startsWith('Use "a'))).toBe(flagged);
  });

  it('expects an before hour, 8, 11 and 18 and vowels, a elsewhere', () => {
    expect(['hour', 'Honest', 'heirloom', '11', '18', '0080', 'apple', 'Umbrella'].map(expectedArticle)).toEqual(Array(8).fill('an'));
    expect(['house', '1', '110x', 'year', 'x'].map(expectedArticle)).toEqual(Array(5).fill('a'));
  });
});

describe('the spelling settings', () => {
  it('completes what the native side answered', () => {
    expect(completeProjectState({ learnedWords: ['Mina', 3], fieldOverrides: { title: { spelling: false } } })).toEqual({
      languageOverride: null,
      fieldOverrides: { title: { spelling: false, mechanics: null } },
      ignoredWords: [],
      ignoredIssues: [],
      learnedWords: ['Mina'],
    });
    expect(completeAppSettings(undefined)).toMatchObject({ checkSpellingWhileTyping: true, checkMechanicsWhileTyping: true, learnedWords: [] });
  });

  it.each([
    ['title', { title: { spelling: false } }, { spelling: false, mechanics: true }],
    ['body', {}, { spelling: true, mechanics: false }],
    ['mood', {}, { spelling: true, mechanics: true }],
    ['mood', { mood: { spelling: null, mechanics: false } }, { spelling: true, mechanics: false }],
  ])('the switches of %s with the overrides %j', (key, overrides, expected) => {
    const app = completeAppSettings({ globalFieldDefaults: { body: { spelling: true, mechanics: false } } });
    expect(fieldSwitches(key, completeProjectState({ fieldOverrides: overrides }), app)).toEqual(expected);
  });
});
