import { afterEach, describe, expect, it } from 'vitest';
import { createBackend, registerUsageListeners, resetStartedJobsForTests } from './backend';
import { resetBridgeForTests } from './bridge';
import { installFakeHost } from '../test/fakeHost';

afterEach(() => {
  delete window.__norviHost;
  resetBridgeForTests();
  resetStartedJobsForTests();
});

const settle = () => new Promise((r) => setTimeout(r, 10));

describe('generated and reshaped methods', () => {
  it.each([
    ['createBoard', ['Notes'], 'create_board', { name: 'Notes', role: null }],
    ['addColumn', ['b1', 'Done'], 'add_column', { board: 'b1', name: 'Done', section: null }],
    ['recordAppEvent', ['session_start'], 'record_app_event', { name: 'session_start', props: {} }],
    ['listInlineComments', [], 'list_inline_comments', { cardId: null }],
    ['applyImportFile', [{ cards: [] }, '', ''], 'apply_import_file', { plan: { cards: [] }, board: null, column: null }],
    ['createProject', ['/p', 'Novel', 'shipped:Novel'], 'create_project', { parent: '/p', name: 'Novel', template: 'shipped:Novel' }],
    [
      'diffHistoryFile',
      [{ entry: 'e1', card: 'c1' }, { entry: null, card: 'c2' }],
      'diff_history_file',
      { leftEntry: 'e1', leftCard: 'c1', rightEntry: null, rightCard: 'c2' },
    ],
    ['confirmAiToolMutation', ['p1'], 'confirm_ai_tool_mutation', { proposalId: 'p1', approveAll: false, runId: null }],
    ['tagGrammarText', ['Hi', {}], 'tag_grammar_text', { text: 'Hi', screenplayDialogue: false }],
    [
      'openOrFocusCardWindow',
      ['c1', { originBoard: 'b1' }],
      'open_or_focus_card_window',
      { card: 'c1', geometry: null, originBoard: 'b1', originFilter: null },
    ],
  ])('%s sends %s with its arguments', async (method, params, command, args) => {
    const host = installFakeHost({ [command]: () => null });
    await (createBackend() as unknown as Record<string, (...a: unknown[]) => Promise<unknown>>)[method](...params);
    expect(host.argsOf(command)).toEqual([args]);
  });

  it('passes the native error text on unchanged', async () => {
    installFakeHost({ open_project: () => Promise.reject('Project folder does not exist') });
    await expect(createBackend().openProject('/gone')).rejects.toBe('Project folder does not exist');
  });

  it('reads the stored session through its repair, and changes it member by member', async () => {
    const stored = { sessions: { b1: { activeTab: 'continuous', openCardIds: ['c1'] } } };
    const host = installFakeHost({ get_board_sessions: () => stored, update_board_sessions: () => stored });
    const backend = createBackend();
    const session = await backend.getUiSession();
    expect(session.sessions.b1).toMatchObject({ activeTab: 'board', openCardIds: ['c1'] });
    expect((await backend.updateUiSession({ lastSelection: null })).sessions.b1).toMatchObject({ activeTab: 'board' });
    const place = { x: 1, y: 2, width: 300, height: 400 };
    await backend.storeCardWindowGeometry('c1', place);
    expect(host.argsOf('update_board_sessions')).toEqual([
      { changes: { lastSelection: null }, within: null },
      { changes: { c1: place }, within: 'cardWindowGeometry' },
    ]);
  });

  it('turns the list of card bodies into an object', async () => {
    installFakeHost({ load_card_bodies: () => [['c1', 'One'], ['c2', 'Two']] });
    expect(await createBackend().loadCardBodies(['c1', 'c2'])).toEqual({ c1: 'One', c2: 'Two' });
  });
});

describe('shell dialogs', () => {
  it.each([
    ['scrivener', undefined, { directory: true, multiple: false }],
    ['ulysses', undefined, { directory: true, multiple: false }],
    ['ulysses', 'file', { multiple: false, filters: [{ name: 'Supported import file', extensions: ['md', 'markdown'] }] }],
    ['html', 'file', { multiple: false, filters: [{ name: 'Supported import file', extensions: ['html', 'htm', 'mhtml', 'mht'] }] }],
    ['other', undefined, { multiple: false, filters: [{ name: 'Supported import file', extensions: ['*'] }] }],
  ])('chooseImportSource %s %s opens the dialog with %j', async (source, mode, args) => {
    const host = installFakeHost({}, { 'plugin:dialog|open': () => '/picked' });
    expect(await createBackend().chooseImportSource(source, mode as 'file' | undefined)).toBe('/picked');
    expect(host.shellCalls.map((c) => [c.operation, JSON.parse(c.argsJson)])).toEqual([['plugin:dialog|open', args]]);
  });

  it.each([
    ['a path', '/home/me/Novel', '/home/me/Novel'],
    ['a list', ['/a', '/b'], '/a'],
    ['an empty list', [], null],
    ['cancel', null, null],
  ])('chooseFolder answers %s as %j', async (_, answer, expected) => {
    installFakeHost({}, { 'plugin:dialog|open': () => answer });
    expect(await createBackend().chooseFolder()).toEqual(expected);
  });
});

describe('subscriptions and usage listeners', () => {
  it('an unsubscribe before the registration completes delivers nothing', async () => {
    const host = installFakeHost({});
    const seen: unknown[] = [];
    const stop = createBackend().subscribeAiChat((payload: unknown) => seen.push(payload));
    stop();
    await settle();
    host.send('ai-chat', '{"type":"completed"}');
    expect(seen).toEqual([]);
  });

  it('records the outcome of an AI job only in the window that started it', async () => {
    const host = installFakeHost({ start_analyze_story: () => 'started', start_ai_chat: () => 'run-1', record_app_event: () => null });
    const backend = createBackend();
    const stop = registerUsageListeners(backend);
    await settle();
    host.send('analyze-story', '{"type":"review","findings":[]}');
    host.send('ai-chat', '{"type":"failed","conversationId":"k1"}');
    await backend.startAnalyzeStory('story');
    await backend.startAiChat('k1', 'p', 'Hello', {});
    host.send('analyze-story', '{"type":"progress","phase":"reading"}');
    host.send('analyze-story', '{"type":"review","findings":[]}');
    host.send('analyze-story', '{"type":"review","findings":[]}');
    host.send('ai-chat', '{"type":"completed","conversationId":"other"}');
    host.send('ai-chat', '{"type":"failed","conversationId":"k1"}');
    await settle();
    stop();
    expect(host.argsOf('record_app_event')).toEqual([
      { name: 'ai_job_finished', props: { job_kind: 'analyze_story' } },
      { name: 'ai_job_failed', props: { job_kind: 'chat' } },
    ]);
  });
});
