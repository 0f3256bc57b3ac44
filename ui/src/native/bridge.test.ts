import { afterEach, describe, expect, it, vi } from 'vitest';
import { commandsInFlight, emit, newestCommandWait, inHost, invoke, invokeText, listen, projectFileUrl, resetBridgeForTests, shellOp } from './bridge';
import { installFakeHost } from '../test/fakeHost';

afterEach(() => {
  delete window.__norviHost;
  resetBridgeForTests();
});

describe('invoke', () => {
  it('sends the arguments as one JSON object and resolves with the value', async () => {
    const host = installFakeHost({ echo: (args) => args });
    await expect(invoke('echo', { root: '/tmp/a', count: 2 })).resolves.toEqual({ root: '/tmp/a', count: 2 });
    expect(host.calls).toEqual([{ command: 'echo', argsJson: '{"root":"/tmp/a","count":2}' }]);
  });

  it('sends an empty object for a command without arguments', async () => {
    const host = installFakeHost({ app_info: () => ({ name: 'Norvi', version: '1' }) });
    await invoke('app_info');
    expect(host.calls[0].argsJson).toBe('{}');
  });

  it('rejects with the native error text unchanged', async () => {
    installFakeHost({});
    await expect(invoke('nope')).rejects.toBe('Command nope not found');
  });

  it('hands the argument text over untouched', async () => {
    const host = installFakeHost({ echo: (args) => args });
    await invokeText('echo', '{"b":1,"a":[true,null]}');
    expect(host.calls[0].argsJson).toBe('{"b":1,"a":[true,null]}');
  });

  it('a null value resolves to null', async () => {
    installFakeHost({ nothing: () => null });
    await expect(invoke('nothing')).resolves.toBeNull();
  });

  it('rejects when there is no host', async () => {
    expect(inHost()).toBe(false);
    await expect(invoke('app_info')).rejects.toBe('Norvi desktop host is not available');
    expect(commandsInFlight()).toBe(0);
  });

  it('counts each command from its sending until its answer, failed or not', async () => {
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    installFakeHost({
      slow: () => held.then(() => 'done'),
      refused: () =>
        held.then(() => {
          throw 'refused';
        }),
    });
    const answered = invoke('slow');
    const refused = invoke('refused').catch((failure: unknown) => failure);
    await vi.waitFor(() => expect(commandsInFlight()).toBe(2));
    release();
    await expect(answered).resolves.toBe('done');
    await expect(refused).resolves.toBe('refused');
    expect(commandsInFlight()).toBe(0);
    expect(newestCommandWait()).toBe(0);
  });

  it('the wait of the commands in flight is that of the one sent last', async () => {
    const clock = vi.spyOn(performance, 'now').mockReturnValue(1000);
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    installFakeHost({ slow: () => held });
    const first = invoke('slow');
    await vi.waitFor(() => expect(commandsInFlight()).toBe(1));
    clock.mockReturnValue(1300);
    const second = invoke('slow');
    await vi.waitFor(() => expect(commandsInFlight()).toBe(2));
    clock.mockReturnValue(1340);
    expect(newestCommandWait()).toBe(40);
    release();
    await Promise.all([first, second]);
    clock.mockRestore();
  });
});

describe('listen', () => {
  it('delivers payloads by name until unlistened, through one connection', async () => {
    const host = installFakeHost({});
    const seen: unknown[] = [];
    const stopA = await listen('workspace-refresh', (e) => seen.push(['a', e.event, e.payload]));
    await listen('search-index-status', (e) => seen.push(['b', e.payload]));
    expect(host.connections()).toBe(1);

    host.send('workspace-refresh', 'null');
    host.send('search-index-status', '{"state":"ready"}');
    host.send('other', '1');
    stopA();
    host.send('workspace-refresh', 'null');

    expect(seen).toEqual([
      ['a', 'workspace-refresh', null],
      ['b', { state: 'ready' }],
    ]);
  });

  it('an emitted event comes back to the listeners of the page', async () => {
    installFakeHost({});
    const got = new Promise((resolve) => void listen('card-window-showing', (e) => resolve(e.payload)));
    await emit('card-window-showing', { card: 'c1', previous: null });
    await expect(got).resolves.toEqual({ card: 'c1', previous: null });
  });

  it('a failing handler does not stop the others', async () => {
    const host = installFakeHost({});
    const seen: string[] = [];
    await listen('x', () => {
      throw new Error('boom');
    });
    await listen('x', () => seen.push('second'));
    const original = console.error;
    console.error = () => {};
    host.send('x', 'null');
    console.error = original;
    expect(seen).toEqual(['second']);
  });
});

describe('shellOp', () => {
  it('sends the operation with its arguments as JSON and resolves with the value', async () => {
    const host = installFakeHost({}, { 'plugin:dialog|open': () => '/home/a/My Novel', 'plugin:window|minimize': () => null });
    await expect(shellOp('plugin:dialog|open', { directory: true, title: 'Choose' })).resolves.toBe('/home/a/My Novel');
    await expect(shellOp('plugin:window|minimize')).resolves.toBeNull();
    expect(host.shellCalls).toEqual([
      { operation: 'plugin:dialog|open', argsJson: '{"directory":true,"title":"Choose"}' },
      { operation: 'plugin:window|minimize', argsJson: '{}' },
    ]);
    expect(host.calls).toEqual([]);
  });

  it('rejects with the host text for a refused operation', async () => {
    installFakeHost({});
    await expect(shellOp('plugin:window|maximize')).rejects.toBe(
      'the window main may not use the operation plugin:window|maximize',
    );
  });

  it('rejects when there is no host', async () => {
    await expect(shellOp('plugin:window|close')).rejects.toBe('Norvi desktop host is not available');
  });
});

describe('projectFileUrl', () => {
  it.each([
    ['/home/a/My Novel/attachments/cover.png', 'norvi-app://app/__project/home/a/My%20Novel/attachments/cover.png'],
    ['/p/50% #1?/é.png', 'norvi-app://app/__project/p/50%25%20%231%3F/%C3%A9.png'],
    ['/p//a/', 'norvi-app://app/__project/p/a'],
  ])('%s', (path, url) => {
    expect(projectFileUrl(path)).toBe(url);
  });
});
