import { isDeepStrictEqual } from 'node:util';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { cleanup, configure, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { createBackend } from '../native/backend';
import { resetBridgeForTests } from '../native/bridge';
import { installFakeHost } from '../test/fakeHost';
import type { Project } from '../native/types';
import { dictionaryOver, setDictionaryForTests } from './dictionary';
import { spellingFieldTexts } from './fieldTexts';
import { SpellingDialog } from './SpellingDialog';
import { resetSpellingForTests, SpellingProvider } from './SpellingProvider';

configure({ asyncUtilTimeout: 10000 });

// A dictionary that knows a handful of words.
const KNOWN = new Set(['the', 'boat', 'left', 'dock', 'a', 'waited', 'night', 'calm']);
beforeEach(() =>
  setDictionaryForTests(
    dictionaryOver(async (request) => {
      const known = new Set([...KNOWN, ...(request.known ?? [])]);
      const unknown: Record<string, string[]> = {};
      for (const word of request.words) if (!known.has(word.toLowerCase())) unknown[word] = request.suggestions ? [`${word}s`] : [];
      return { id: request.id, unknown };
    }),
  ),
);
afterEach(() => {
  cleanup();
  delete window.__norviHost;
  resetBridgeForTests();
  resetSpellingForTests();
  setDictionaryForTests(null);
});

const project = {
  name: 'Novel',
  boards: [],
  cards: [{ id: 'c1', title: 'The dokc', body: 'The boat zorblax left.', fields: { mood: 'calm nihgt', count: 3 } }],
  fields: [
    { key: 'mood', label: 'Mood', kind: { type: 'text' } },
    { key: 'count', label: 'Count', kind: { type: 'number' } },
  ],
} as unknown as Project;

function open(state: Record<string, unknown> = {}) {
  let spelling: Record<string, unknown> = { languageOverride: null, fieldOverrides: {}, ignoredWords: [], ignoredIssues: [], learnedWords: [], ...state };
  let preferences: Record<string, unknown> = {};
  const fake = installFakeHost({
    get_spelling_state: () => spelling,
    // As the native side: a change made from lists that are no longer the stored ones is refused.
    set_spelling_state: ({ state: next, expected }) => {
      if (expected && !isDeepStrictEqual(expected, spelling)) throw new Error('the lists changed meanwhile');
      return (spelling = next);
    },
    learn_spelling_word: ({ word }) => (spelling = { ...spelling, learnedWords: [...(spelling.learnedWords as string[]), word] }),
    get_app_preferences: () => preferences,
    update_app_preferences: ({ changes }) => (preferences = { ...preferences, ...changes }),
  });
  const backend = createBackend();
  const card = project.cards[0];
  const jumps: unknown[] = [];
  render(
    <>
      <SpellingProvider backend={backend} project={project} projectRoot="/p" />
      <SpellingDialog project={project} fieldTexts={spellingFieldTexts(project, card, null)} onJumpToIssue={(issue) => jumps.push(issue)} onClose={() => {}} />
    </>,
  );
  return { fake, jumps, spelling: () => spelling, store: (next: Record<string, unknown>) => void (spelling = next) };
}

const lines = async () => (await screen.findAllByRole('button', { name: /—/ })).map((button) => button.textContent);

describe('the Spelling and Grammar dialog', () => {
  it('lists the issues of the title, the body and the text fields, and hands on the one chosen', async () => {
    const { jumps } = open();
    await waitFor(async () => expect(await lines()).toHaveLength(3));
    expect(await lines()).toEqual([
      'Title — Unknown word "dokc" (suggestion: dokcs)',
      'Body — Unknown word "zorblax" (suggestion: zorblaxs)',
      'Mood — Unknown word "nihgt" (suggestion: nihgts)',
    ]);
    fireEvent.click(screen.getByRole('button', { name: /zorblax/ }));
    expect(jumps).toEqual([expect.objectContaining({ fieldKey: 'body', start: 9, length: 7, word: 'zorblax' })]);
  });

  it('leaves out a field switched off in Fields and stores both of its switches', async () => {
    const { fake } = open();
    await waitFor(async () => expect(await lines()).toHaveLength(3));
    fireEvent.click(screen.getByRole('tab', { name: 'Fields' }));
    fireEvent.click(screen.getByRole('checkbox', { name: 'Mood: Spelling' }));
    await waitFor(() => expect(fake.argsOf('set_spelling_state')).toHaveLength(1));
    expect(fake.argsOf('set_spelling_state')[0].state.fieldOverrides).toEqual({ mood: { spelling: false, mechanics: true } });
    fireEvent.click(screen.getByRole('tab', { name: 'Check' }));
    await waitFor(async () => expect((await lines()).some((line) => line?.startsWith('Mood'))).toBe(false));
  });

  it('learns a word from the Dictionary section, which takes its issue away, and promotes it to the app', async () => {
    const { fake, spelling } = open();
    fireEvent.click(screen.getByRole('tab', { name: 'Dictionary' }));
    const learn = screen.getByRole('button', { name: 'Learn word' });
    expect((learn as HTMLButtonElement).disabled).toBe(true);
    fireEvent.change(screen.getByRole('textbox', { name: 'Learn a word' }), { target: { value: '  zorblax ' } });
    fireEvent.click(learn);
    await waitFor(() => expect(fake.argsOf('learn_spelling_word')).toEqual([{ word: 'zorblax' }]));
    const projectList = await screen.findByRole('region', { name: 'Project dictionary' });
    await within(projectList).findByText('zorblax');
    expect((screen.getByRole('textbox', { name: 'Learn a word' }) as HTMLInputElement).value).toBe('');

    fireEvent.click(screen.getByRole('tab', { name: 'Check' }));
    await waitFor(async () => expect(await lines()).toHaveLength(2));

    fireEvent.click(screen.getByRole('tab', { name: 'Dictionary' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Promote to app' }));
    await waitFor(() => expect(spelling().learnedWords).toEqual([]));
    expect(fake.argsOf('update_app_preferences')[0].changes.spelling.learnedWords).toEqual(['zorblax']);
    await within(await screen.findByRole('region', { name: 'App dictionary' })).findByText('zorblax');
  });

  it('shows the ignored issues and words, and removes one with its button', async () => {
    const { fake } = open({
      ignoredWords: ['Zorblax'],
      ignoredIssues: [{ word: 'dokc', kind: 'spelling', message: 'Unknown word "dokc"' }],
    });
    await waitFor(async () => expect(await lines()).toEqual(['Mood — Unknown word "nihgt" (suggestion: nihgts)']));
    fireEvent.click(screen.getByRole('tab', { name: 'Dictionary' }));
    const ignored = await screen.findByRole('region', { name: 'Ignored' });
    expect(within(ignored).getByText('Spelling · Entire project')).toBeTruthy();
    expect(within(ignored).getByText('All checks · Entire project')).toBeTruthy();
    fireEvent.click(within(ignored).getByRole('button', { name: 'Remove ignore: Zorblax' }));
    await waitFor(() => expect(fake.argsOf('set_spelling_state')).toHaveLength(1));
    expect(fake.argsOf('set_spelling_state')[0].state.ignoredWords).toEqual([]);
    fireEvent.click(within(ignored).getByRole('button', { name: 'Remove ignore: Unknown word "dokc"' }));
    await within(ignored).findByText('No ignored issues.');
  });

  it("keeps what another window stored in the lists since this one read them", async () => {
    const { fake, spelling, store } = open({ ignoredWords: ['Zorblax'] });
    fireEvent.click(screen.getByRole('tab', { name: 'Dictionary' }));
    const ignored = await screen.findByRole('region', { name: 'Ignored' });
    // A card window learns a word meanwhile; this window's copy of the lists does not hold it.
    const remove = await within(ignored).findByRole('button', { name: 'Remove ignore: Zorblax' });
    store({ ...spelling(), learnedWords: ['Elsinore'] });
    fireEvent.click(remove);
    await waitFor(() => expect(spelling()).toMatchObject({ ignoredWords: [], learnedWords: ['Elsinore'] }));
    expect(fake.argsOf('set_spelling_state')).toHaveLength(2);
  });
});
