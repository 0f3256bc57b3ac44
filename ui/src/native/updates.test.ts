import { describe, expect, it, vi } from 'vitest';
import { checkForUpdates, fetchReleaseNotesUrl, OFFLINE_MESSAGE, type UpdateHostCalls } from './updates';

function host(answers: Record<string, unknown | Error>, userAgent = 'Mozilla/5.0 (X11; Linux x86_64)') {
  const calls: string[] = [];
  const run = async (name: string, args?: unknown) => {
    calls.push(args && Object.keys(args).length ? `${name} ${JSON.stringify(args)}` : name);
    const answer = answers[name];
    if (answer instanceof Error) throw answer;
    return answer;
  };
  const hostCalls: UpdateHostCalls = { userAgent: () => userAgent, invoke: run, shellOp: run };
  return { calls, hostCalls };
}

describe('checkForUpdates', () => {
  it('asks for the Linux package, then downloads, installs and restarts with progress', async () => {
    const { calls, hostCalls } = host({
      linux_updater_platform_key: 'linux-x86_64',
      'plugin:updater|check': { version: '2026.2.0' },
    });
    const result = await checkForUpdates(hostCalls);
    expect(result).toMatchObject({ status: 'available', version: '2026.2.0' });
    const steps: string[] = [];
    if (result.status === 'available') await result.install((step) => steps.push(step));
    expect(steps).toEqual(['downloading', 'installing']);
    expect(calls).toEqual([
      'linux_updater_platform_key',
      'plugin:updater|check {"target":"linux-x86_64"}',
      'plugin:updater|download',
      'plugin:updater|install',
      'plugin:process|restart',
    ]);
  });

  it('passes no target outside Linux and answers up-to-date without an update', async () => {
    const { calls, hostCalls } = host({ 'plugin:updater|check': null }, 'Mozilla/5.0 (Linux; Android 14)');
    expect(await checkForUpdates(hostCalls)).toEqual({ status: 'up-to-date' });
    expect(calls).toEqual(['plugin:updater|check']);
  });

  it('logs a failed install and raises it', async () => {
    const failure = new Error('the update package does not match its signature');
    const { calls, hostCalls } = host({ 'plugin:updater|check': { version: '2026.2.0' }, 'plugin:updater|download': failure });
    const result = await checkForUpdates(hostCalls);
    if (result.status !== 'available') throw new Error('expected an update');
    await expect(result.install()).rejects.toBe(failure);
    expect(calls).toContain('log_update_install_failure {"message":"the update package does not match its signature"}');
    expect(calls).not.toContain('plugin:process|restart');
  });

  it.each([
    ['its own message', new Error('the update service answered with status 500'), 'the update service answered with status 500'],
    ['the default for a blank message', new Error('  '), OFFLINE_MESSAGE],
  ])('a failed check is offline with %s', async (_name, failure, message) => {
    const { hostCalls } = host({ 'plugin:updater|check': failure }, 'Mozilla/5.0 (Windows NT 10.0)');
    expect(await checkForUpdates(hostCalls)).toEqual({ status: 'offline', message });
  });
});

describe('fetchReleaseNotesUrl', () => {
  const answer = (status: number, body: unknown) =>
    vi.fn(async () => new Response(typeof body === 'string' ? body : JSON.stringify(body), { status })) as unknown as typeof fetch;

  it.each([
    ['an https address', 200, { release_notes_url: 'https://norvi.app/notes/2026.2.0' }, 'https://norvi.app/notes/2026.2.0'],
    ['a failure status', 404, { release_notes_url: 'https://norvi.app/notes' }, null],
    ['another scheme', 200, { release_notes_url: 'javascript:alert(1)' }, null],
    ['no text', 200, { release_notes_url: 5 }, null],
    ['no JSON', 200, 'not json', null],
  ])('%s', async (_name, status, body, expected) => {
    expect(await fetchReleaseNotesUrl('2026.2.0', answer(status, body), 'https://dl.example')).toBe(expected);
  });

  it('asks for the version as one path segment', async () => {
    const fetcher = answer(404, {});
    await fetchReleaseNotesUrl('1.0/../x', fetcher, 'https://dl.example');
    expect(fetcher).toHaveBeenCalledWith('https://dl.example/1.0%2F..%2Fx/release-notes.json');
  });
});
