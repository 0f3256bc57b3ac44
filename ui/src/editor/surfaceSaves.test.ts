import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createBodySync } from './saving';
import { BLANK_TITLE_MESSAGE, CARD_PARTS, type CardPart, createSurfaceSaves, keptOverOutsideMessage, type SavedText, type SurfaceCard } from './surfaceSaves';
import type { CardChangedElsewhere } from '../native/generated/nativeCommands';

/** What a draft's answer tells of a card changed elsewhere. */
type Elsewhere = { card: SavedText; kept: CardPart[] };
import type { WorkspaceState } from '../native/types';

interface Call {
  command: string;
  at: number;
  title?: string;
  body?: string;
  fields?: unknown;
  base?: SavedText;
}

const openState = (cards: SurfaceCard[]): WorkspaceState => ({
  kind: 'project-open',
  root: '/p',
  project: { name: 'P', boards: [], cards: cards.map((c) => ({ id: c.id, title: c.title, body: '' })) },
  history: { canUndo: true, canRedo: false },
});

/** A surface with its body synchronisation, a backend that answers after `latencyMs`, and what they did. */
function surface(
  card: SurfaceCard,
  {
    loaded = '',
    shown = '',
    latencyMs = 50,
    failDrafts = 0,
    failUpdates = 0,
    projectClosed = false,
    // What a draft found changed elsewhere, by the draft's number.
    elsewhere = (_n: number, _sent: Call): Elsewhere | undefined => undefined,
  } = {},
) {
  const calls: Call[] = [];
  const errors: (string | null)[] = [];
  const shownTitles: string[] = [];
  const states: WorkspaceState[] = [];
  const replaced: string[] = [];
  const fieldsReplaced: Record<string, unknown>[] = [];
  let draftFailures = failDrafts;
  let updateFailures = failUpdates;
  const later = <T>(value: () => T) => new Promise<T>((resolve, reject) => setTimeout(() => {
    try {
      resolve(value());
    } catch (failure) {
      reject(failure);
    }
  }, latencyMs));
  const backend = {
    persistCardDraft: (_id: string, title: string, body: string, fields: unknown, base: SavedText) => {
      const call = { command: 'draft', at: Date.now(), title, body, fields, base };
      calls.push(call);
      const n = calls.filter((c) => c.command === 'draft').length;
      return later(() => {
        if (draftFailures-- > 0) throw 'disk is full';
        const changedElsewhere = elsewhere(n, call);
        return { canUndo: true, canRedo: false, ...(changedElsewhere ? { changedElsewhere: changedElsewhere as CardChangedElsewhere } : {}) };
      });
    },
    updateCard: (id: string, title: string, body: string, fields: unknown, base: SavedText) => {
      calls.push({ command: 'update', at: Date.now(), title, body, fields, base });
      return later(() => {
        if (projectClosed) throw 'no project is open in this window';
        if (updateFailures-- > 0) throw 'history is locked';
        return openState([{ id, title }]);
      });
    },
    workspaceState: () => {
      calls.push({ command: 'state', at: Date.now() });
      return later((): WorkspaceState => (projectClosed ? { kind: 'no-project-open' } : openState([card])));
    },
    loadCardBody: () => Promise.resolve(loaded),
  };
  const saves = createSurfaceSaves({
    backend,
    card,
    onError: (message) => errors.push(message),
    onHistoryAvailabilityChange: () => {},
    onWorkspaceChange: (state) => states.push(state),
    onShowTitle: (title) => shownTitles.push(title),
    onBodyReplaced: (body) => replaced.push(body),
    onFieldsReplaced: (fields) => fieldsReplaced.push(fields),
  });
  // What the editor's HTML of the body converts to (the tests' conversion is the identity).
  let html = shown;
  const sync = createBodySync({
    convert: (text) => text,
    mode: () => 'markdown',
    onMarkdown: (text) => saves.onMarkdownChange(text),
    onPendingChange: (pending) => saves.onBodySyncPendingChange(pending),
    yieldBeforeConvert: () => Promise.resolve(),
  });
  saves.registerBodyFlush(() => sync.flush(() => html));
  const type = (text: string) => {
    html += text;
    sync.noteEdit(() => html);
    saves.onLivePlainText(html);
  };
  return { saves, sync, calls, errors, shownTitles, states, replaced, fieldsReplaced, type, drafts: () => calls.filter((c) => c.command === 'draft') };
}

const last = <T>(list: T[]): T | undefined => list[list.length - 1];
const card = (title = 'Chapter One'): SurfaceCard => ({ id: 'c1', title, fields: {} });

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(0);
});
afterEach(() => vi.useRealTimers());

describe('saving while the author types', () => {
  it('converts 280 ms after the last key, and drafts at most once a second after the previous draft ended', async () => {
    const s = surface(card());
    await s.saves.loadBody();
    for (let i = 0; i < 30; i++) {
      s.type('a');
      await vi.advanceTimersByTimeAsync(100);
    }
    // Three seconds of typing: nothing converted, nothing sent.
    expect(s.calls).toEqual([]);
    expect(s.saves.current().body).toBe('');
    await vi.advanceTimersByTimeAsync(179);
    expect(s.saves.current().body).toBe('');
    await vi.advanceTimersByTimeAsync(1);
    expect(s.saves.current().body).toBe('a'.repeat(30));

    await vi.advanceTimersByTimeAsync(1000);
    const [first] = s.drafts();
    expect(first.body).toBe('a'.repeat(30));
    expect(first.at).toBeGreaterThan(3180);
    expect(first.at).toBeLessThanOrEqual(4180);

    // The next draft waits a whole second from the end of the first (50 ms later) although its text is ready sooner.
    s.type('b');
    await vi.advanceTimersByTimeAsync(first.at + 50 + 999 - Date.now());
    expect(s.drafts()).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.drafts().map((d) => [d.at - first.at, d.body])).toEqual([
      [0, 'a'.repeat(30)],
      [1050, `${'a'.repeat(30)}b`],
    ]);
  });

  it('sends the final update only after a draft, or for a title left', async () => {
    const untouched = surface(card());
    await untouched.saves.loadBody();
    const removal = untouched.saves.removal();
    await vi.runAllTimersAsync();
    await removal;
    expect(untouched.calls).toEqual([]);

    const typed = surface(card());
    await typed.saves.loadBody();
    typed.type('Words.');
    await vi.advanceTimersByTimeAsync(400);
    const leaving = typed.saves.removal();
    await vi.runAllTimersAsync();
    await leaving;
    expect(typed.calls.map((c) => c.command)).toEqual(['draft', 'update']);

    const blurred = surface(card());
    await blurred.saves.loadBody();
    blurred.saves.setTitleFocused(true);
    blurred.saves.typeTitle('Chapter Two');
    await vi.advanceTimersByTimeAsync(2000);
    expect(blurred.calls).toEqual([]);
    blurred.saves.setTitleFocused(false);
    const save = blurred.saves.saveNow();
    await vi.runAllTimersAsync();
    await save;
    expect(blurred.calls.map((c) => [c.command, c.title])).toEqual([
      ['draft', 'Chapter Two'],
      ['update', 'Chapter Two'],
    ]);

    // Saved while the title still has the focus, the title held back from the timed drafts is
    // sent by the save's own draft.
    const focused = surface(card());
    await focused.saves.loadBody();
    focused.saves.setTitleFocused(true);
    focused.saves.typeTitle('Chapter Three');
    await vi.advanceTimersByTimeAsync(2000);
    const asked = focused.saves.saveNow();
    await vi.runAllTimersAsync();
    await asked;
    expect(focused.calls.map((c) => [c.command, c.title])).toEqual([
      ['draft', 'Chapter Three'],
      ['update', 'Chapter Three'],
    ]);
  });

  it('shows a failed draft, keeps the text, and sends it again with the next change', async () => {
    const s = surface(card(), { failDrafts: 1 });
    await s.saves.loadBody();
    s.type('Kept');
    await vi.advanceTimersByTimeAsync(1100);
    expect(last(s.errors)).toBe('disk is full');
    expect(s.saves.current().body).toBe('Kept');
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.drafts()).toHaveLength(1);
    s.type(' safe');
    await vi.advanceTimersByTimeAsync(1400);
    expect(s.drafts().map((d) => d.body)).toEqual(['Kept', 'Kept safe']);
    expect(last(s.errors)).toBe(null);
  });

  it('shows a failed final update, takes the workspace state and tries the update again at the next save', async () => {
    const s = surface(card(), { failUpdates: 1 });
    await s.saves.loadBody();
    s.type('Text');
    await vi.advanceTimersByTimeAsync(400);
    const first = s.saves.saveNow().catch((failure) => failure);
    await vi.runAllTimersAsync();
    expect(await first).toBe('history is locked');
    expect(last(s.errors)).toBe('history is locked');
    const state = last(s.states);
    expect(state?.kind === 'project-open' && state.project.cards[0].body).toBe('Text');
    const leaving = s.saves.removal();
    await vi.runAllTimersAsync();
    await leaving;
    expect(s.calls.map((c) => c.command)).toEqual(['draft', 'update', 'state', 'update']);
  });

  it('shows nothing when the final update finds the project closed after the drafts were saved', async () => {
    const s = surface(card(), { projectClosed: true });
    await s.saves.loadBody();
    s.type('Text');
    await vi.advanceTimersByTimeAsync(1400);
    expect(s.drafts().map((d) => d.body)).toEqual(['Text']);
    const leaving = s.saves.removal();
    await vi.runAllTimersAsync();
    await leaving;
    expect(s.calls.map((c) => c.command)).toEqual(['draft', 'update', 'state']);
    expect(s.errors.filter((error) => error !== null)).toEqual([]);
    expect(last(s.states)?.kind).toBe('no-project-open');
  });

  it('saves the body under the stored title while the title is blank, and says the title is required', async () => {
    const s = surface(card());
    await s.saves.loadBody();
    s.saves.typeTitle('   ');
    s.type('The body goes on.');
    await vi.advanceTimersByTimeAsync(1100);
    expect(s.drafts().map((d) => [d.title, d.body])).toEqual([['Chapter One', 'The body goes on.']]);
    expect(last(s.errors)).toBe(BLANK_TITLE_MESSAGE);
    expect(s.saves.current().title).toBe('   ');
  });
});

describe('the title from the body', () => {
  it('names an untitled card after the first words of its body and shows it 400 ms later', async () => {
    const s = surface(card('Untitled'));
    await s.saves.loadBody();
    s.type('[Four](https://x.org) plain words here');
    expect(s.saves.current().title).toBe('Four plain words here');
    await vi.advanceTimersByTimeAsync(399);
    expect(s.shownTitles).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(s.shownTitles).toEqual(['Four plain words here']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.drafts()[0].title).toBe('Four plain words here');
  });

  it('stops once the author types a title', async () => {
    const s = surface(card(''));
    await s.saves.loadBody();
    s.saves.typeTitle('Mine');
    s.type('Other words');
    await vi.advanceTimersByTimeAsync(2000);
    expect(s.saves.current().title).toBe('Mine');
    expect(s.shownTitles).toEqual([]);
  });
});

describe('loading the body', () => {
  it('does not take a blank conversion that arrives while the body is being loaded', async () => {
    const s = surface(card(), { loaded: 'Loaded text.' });
    const loading = s.saves.loadBody();
    s.saves.onMarkdownChange('&nbsp;\u00a0 ');
    await vi.advanceTimersByTimeAsync(100);
    await loading;
    s.saves.onMarkdownChange(' \u00a0');
    expect(s.saves.current().body).toBe('Loaded text.');
    expect(s.saves.isDirty()).toBe(false);
    s.saves.onMarkdownChange('Loaded text!');
    expect(s.saves.current().body).toBe('Loaded text!');
  });

  it('carries the notes block of the body over the editor text', async () => {
    const s = surface(card(), { loaded: 'Said[^1].\n\n[^1]: A note.' });
    await s.saves.loadBody();
    s.saves.onMarkdownChange('Said[^1] again.');
    expect(s.saves.current().body).toBe('Said[^1] again.\n\n[^1]: A note.');
  });
});

describe('a surface shown again', () => {
  it('saves drafts again after its removal, as when the page mounts it twice', async () => {
    const s = surface(card());
    await s.saves.loadBody();
    const leaving = s.saves.removal();
    await vi.runAllTimersAsync();
    await leaving;
    s.saves.revive();
    s.type('Again');
    await vi.advanceTimersByTimeAsync(1100);
    expect(s.drafts().map((d) => d.body)).toEqual(['Again']);
  });
});

// A body as another program wrote it, and the Markdown the editor would make of it.
const READ = 'Intro with a note[^1].  \r\nHard-broken line.\r\n\r\n<!-- kept -->\r\n\r\n~~~\r\ncode\r\n~~~\r\n\r\n[^1]: The note.';
const REMADE = 'Intro with a note\\[^1\\].\nHard-broken line.\n\n```\ncode\n```';
const SAVE_PATHS = Object.keys(surface(card()).saves.savePaths) as (keyof ReturnType<typeof surface>['saves']['savePaths'])[];

describe('a save with nothing changed', () => {
  it.each(SAVE_PATHS)('%s sends nothing for a card only looked at, and keeps its body as read', async (path) => {
    const s = surface(card(), { loaded: READ, shown: REMADE });
    expect(await s.saves.loadBody()).toBe(READ);
    s.saves.setTitleFocused(true);
    s.saves.setTitleFocused(false);
    const saving = s.saves[path]();
    await vi.runAllTimersAsync();
    await saving;
    expect(s.calls).toEqual([]);
    expect(s.saves.current().body).toBe(READ);
  });

  it.each(SAVE_PATHS)('%s sends a title changed alone with the body as read', async (path) => {
    const s = surface(card(), { loaded: READ, shown: REMADE });
    await s.saves.loadBody();
    s.saves.typeTitle('Chapter Two');
    const saving = s.saves[path]();
    await vi.runAllTimersAsync();
    await saving;
    expect(s.calls.length).toBeGreaterThan(0);
    expect(s.calls.map((c) => [c.title, c.body])).toEqual(s.calls.map(() => ['Chapter Two', READ]));
  });

  it('converts the editor once the author edits the body, for every save and the Markdown view', async () => {
    const s = surface(card(), { loaded: READ, shown: REMADE });
    await s.saves.loadBody();
    await s.saves.setRaw(true);
    expect(s.saves.current().body).toBe(READ);
    await s.saves.setRaw(false);
    s.type(' More.');
    const saving = s.saves.saveNow();
    await vi.runAllTimersAsync();
    await saving;
    // The notes block is carried over the editor's text.
    const sent = `${REMADE} More.\n\n[^1]: The note.`;
    expect(s.calls.map((c) => [c.command, c.body])).toEqual([
      ['draft', sent],
      ['update', sent],
    ]);
  });
});

describe('a version of the card from elsewhere', () => {
  type Surface = ReturnType<typeof surface>;
  const OUTSIDE = { id: 'c1', title: 'Chapter Nine', body: 'Meet the stranger' };
  // What the author did before the version came, the card received, and what must follow: the
  // drafts' texts and the title sent last, the body and title shown from outside, and whether the
  // author is told that their words were kept.
  const CASES: [string, (s: Surface) => unknown, SurfaceCard, { drafts: string[]; title: string; replaced: string[]; titles: string[]; told: boolean }][] = [
    ['nothing: the body and the title from outside are taken', () => {}, OUTSIDE,
      { drafts: [], title: 'Chapter Nine', replaced: ['Meet the stranger'], titles: ['Chapter Nine'], told: false }],
    ['words typed, not yet converted: they are kept and saved', (s) => s.type(' the keeper'), OUTSIDE,
      { drafts: ['Meet the keeper'], title: 'Chapter Nine', replaced: [], titles: ['Chapter Nine'], told: true }],
    ['words converted, their draft not yet due: they are kept and saved', (s) => s.saves.onMarkdownChange('Meet the keeper'), { ...OUTSIDE, title: 'Chapter One' },
      { drafts: ['Meet the keeper'], title: 'Chapter One', replaced: [], titles: [], told: true }],
    ['a title typed with the focus in it: it is kept, the body taken', (s) => {
      s.saves.setTitleFocused(true);
      s.saves.typeTitle('Chapter Two');
    }, OUTSIDE, { drafts: ['Meet the stranger'], title: 'Chapter Two', replaced: ['Meet the stranger'], titles: [], told: true }],
    ['the surface\'s own draft coming back while it is on its way: nothing to tell', async (s) => {
      s.saves.onMarkdownChange('Meet the keeper');
      await vi.advanceTimersByTimeAsync(10);
      expect(s.drafts()).toHaveLength(1);
    }, { id: 'c1', title: 'Chapter One', body: 'Meet the keeper' }, { drafts: ['Meet the keeper'], title: 'Chapter One', replaced: [], titles: [], told: false }],
  ];

  it.each(CASES)('with %s', async (_name, before, received, expected) => {
    const s = surface(card(), { loaded: 'Meet', shown: 'Meet' });
    await s.saves.loadBody();
    await before(s);
    s.saves.receiveCard(received);
    await vi.advanceTimersByTimeAsync(5000);
    const saving = s.saves.saveNow();
    await vi.advanceTimersByTimeAsync(5000);
    await saving;
    expect(s.drafts().map((c) => c.body)).toEqual(expected.drafts);
    expect(s.replaced).toEqual(expected.replaced);
    expect(s.shownTitles).toEqual(expected.titles);
    expect(last(s.calls.filter((c) => c.title !== undefined).map((c) => c.title)) ?? s.saves.current().title).toBe(expected.title);
    // The notice stands through the drafts that follow it.
    const told = keptOverOutsideMessage(expected.title);
    expect(last(s.errors) === told).toBe(expected.told);
  });
});

describe('a save that finds its card changed elsewhere', () => {
  type Surface = ReturnType<typeof surface>;
  const LOADED: SavedText = { title: 'Chapter One', body: 'Meet', fields: { status: 'draft' } };
  const start = async (elsewhere: (n: number, sent: Call) => Elsewhere | undefined) => {
    const s = surface({ id: 'c1', title: LOADED.title, fields: LOADED.fields }, { loaded: LOADED.body, shown: LOADED.body, elsewhere });
    await s.saves.loadBody();
    return s;
  };
  const save = async (s: Surface) => {
    const saving = s.saves.saveNow();
    await vi.advanceTimersByTimeAsync(5000);
    await saving;
  };
  // The card as saved: the author's words and, where the author changed nothing, the part from elsewhere.
  const asSaved = (sent: Call, part: Partial<SavedText>): SavedText => ({ title: sent.title!, body: sent.body!, fields: sent.fields as Record<string, unknown>, ...part });

  it('sends the text it last loaded, received or saved as the base of every save', async () => {
    const s = await start(() => undefined);
    s.type(' the keeper');
    await save(s);
    s.type(' again');
    await save(s);
    expect(s.calls.map((c) => [c.command, c.body, c.base!.body])).toEqual([
      ['draft', 'Meet the keeper', 'Meet'],
      ['update', 'Meet the keeper', 'Meet the keeper'],
      ['draft', 'Meet the keeper again', 'Meet the keeper'],
      ['update', 'Meet the keeper again', 'Meet the keeper again'],
    ]);
    expect(s.calls.every((c) => c.base!.title === LOADED.title && c.base!.fields === LOADED.fields)).toBe(true);
  });

  // For each part, the author changes another one; the draft's answer carries the part from
  // elsewhere, which the surface shows and which the next saves start from and keep.
  const FROM_ELSEWHERE: Record<CardPart, { edit: (s: Surface) => void; part: Partial<SavedText>; shown: (s: Surface) => unknown[] }> = {
    title: { edit: (s) => s.type(' the keeper'), part: { title: 'Chapter Nine' }, shown: (s) => s.shownTitles },
    // A field set in the Fields panel while another program changed the body.
    body: { edit: (s) => s.saves.setFields({ status: 'final' }), part: { body: 'Meet the stranger' }, shown: (s) => s.replaced },
    fields: { edit: (s) => s.type(' the keeper'), part: { fields: { status: 'done', place: 'quay' } }, shown: (s) => s.fieldsReplaced },
  };

  it.each(CARD_PARTS)('takes the %s from elsewhere that its draft met, where the author changed another part', async (part) => {
    const row = FROM_ELSEWHERE[part];
    expect(row, `a change elsewhere of the ${part}`).toBeDefined();
    let saved: SavedText | null = null;
    const s = await start((n, sent) => {
      if (n !== 1) return undefined;
      saved = asSaved(sent, row.part);
      return { card: saved, kept: [] };
    });
    row.edit(s);
    await save(s);
    expect(row.shown(s)).toEqual([Object.values(row.part)[0]]);
    expect(s.saves.current()).toEqual(saved);
    expect(s.errors.filter((e) => e !== null)).toEqual([]);
    // The window takes the project as it is now, the card as the surface holds it.
    expect(s.calls.map((c) => c.command)).toEqual(['draft', 'state', 'update']);
    const update = s.calls[2];
    expect([update.title, update.body, update.fields, update.base]).toEqual([saved!.title, saved!.body, saved!.fields, saved]);
  });

  it('tells the author when the draft wrote their words over another version of the same part', async () => {
    const s = await start((n, sent) => (n === 1 ? { card: asSaved(sent, {}), kept: ['body'] } : undefined));
    s.type(' the keeper');
    await save(s);
    expect(s.replaced).toEqual([]);
    expect(s.saves.current().body).toBe('Meet the keeper');
    expect(last(s.errors)).toBe(keptOverOutsideMessage('Chapter One'));
  });

  it('keeps what the author typed while the draft was on its way over the part from elsewhere, and says so', async () => {
    const s = await start((n, sent) => (n === 1 ? { card: asSaved(sent, { body: 'Meet the stranger' }), kept: [] } : undefined));
    s.saves.typeTitle('Chapter Two');
    const saving = s.saves.draftFlush();
    await vi.advanceTimersByTimeAsync(10);
    s.type(' at noon');
    await vi.advanceTimersByTimeAsync(5000);
    await saving;
    await save(s);
    expect(s.replaced).toEqual([]);
    expect(last(s.errors)).toBe(keptOverOutsideMessage('Chapter Two'));
    expect(last(s.drafts())!.body).toBe('Meet at noon');
    expect(last(s.drafts())!.base!.body).toBe('Meet the stranger');
  });
});

describe('field values of the card from elsewhere', () => {
  const CASES: [string, (s: ReturnType<typeof surface>) => void, Record<string, unknown>, { fields: unknown; replaced: unknown[]; told: boolean }][] = [
    ['none set here: they are taken and shown', () => {}, { status: 'done' }, { fields: { status: 'done' }, replaced: [{ status: 'done' }], told: false }],
    ['one set here: the author\u2019s are kept and saved over them', (s) => s.saves.setFields({ status: 'revised' }), { status: 'done' },
      { fields: { status: 'revised' }, replaced: [], told: true }],
    ['the same values again, in another order: nothing', () => {}, { place: 'quay', status: 'draft' }, { fields: { status: 'draft', place: 'quay' }, replaced: [], told: false }],
  ];

  it.each(CASES)('with %s', async (_name, before, received, expected) => {
    const s = surface({ id: 'c1', title: 'Chapter One', fields: { status: 'draft', place: 'quay' } }, { loaded: 'Meet', shown: 'Meet' });
    await s.saves.loadBody();
    before(s);
    s.saves.receiveCard({ id: 'c1', title: 'Chapter One', fields: received });
    // A state older than what the surface holds, received again, changes nothing more.
    s.saves.receiveCard({ id: 'c1', title: 'Chapter One', fields: received });
    const saving = s.saves.saveNow();
    await vi.advanceTimersByTimeAsync(5000);
    await saving;
    expect(s.saves.current().fields).toEqual(expected.fields);
    expect(s.fieldsReplaced).toEqual(expected.replaced);
    expect(last(s.errors) === keptOverOutsideMessage('Chapter One')).toBe(expected.told);
    if (expected.told) expect(s.drafts().map((d) => [d.fields, d.base!.fields])).toEqual([[expected.fields, received]]);
    else expect(s.drafts()).toEqual([]);
  });
});
