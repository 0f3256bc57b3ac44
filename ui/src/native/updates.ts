// Looking for an update through the host's updater, installing it and restarting; the release
// notes' address of a version from the download host.
import { invoke, shellOp } from './bridge';
import { messageOf } from './errors';

export type UpdateProgress = 'downloading' | 'installing';

export type UpdateCheckResult =
  | { status: 'up-to-date' }
  | { status: 'available'; version: string; install: (progress?: (step: UpdateProgress) => void) => Promise<void> }
  | { status: 'offline'; message: string };

export const OFFLINE_MESSAGE = 'Could not reach the update service. Try again when you are online.';

/** The maker's download host, which serves the update manifest and every version's release notes. */
export const DOWNLOAD_HOST = 'https://downloads.norvi.app/desktop';

export interface UpdateHostCalls {
  userAgent: () => string;
  invoke: (command: string, args?: Record<string, unknown>) => Promise<unknown>;
  shellOp: (operation: string, args?: object) => Promise<unknown>;
}

const hostCalls: UpdateHostCalls = {
  userAgent: () => navigator.userAgent,
  invoke: (command, args) => invoke(command, args ?? {}),
  shellOp: (operation, args) => shellOp(operation, args ?? {}),
};


export async function checkForUpdates(calls: UpdateHostCalls = hostCalls): Promise<UpdateCheckResult> {
  try {
    const agent = calls.userAgent();
    const linux = /linux/i.test(agent) && !/android/i.test(agent);
    const options = linux ? { target: await calls.invoke('linux_updater_platform_key') } : {};
    const update = (await calls.shellOp('plugin:updater|check', options)) as { version: string } | null;
    if (!update) return { status: 'up-to-date' };
    const install = async (progress?: (step: UpdateProgress) => void) => {
      try {
        progress?.('downloading');
        await calls.shellOp('plugin:updater|download');
        progress?.('installing');
        await calls.shellOp('plugin:updater|install');
        await calls.shellOp('plugin:process|restart');
      } catch (failure) {
        await calls.invoke('log_update_install_failure', { message: messageOf(failure) }).catch(() => {});
        throw failure;
      }
    };
    return { status: 'available', version: update.version, install };
  } catch (failure) {
    const text = failure instanceof Error || typeof failure === 'string' ? messageOf(failure).trim() : '';
    return { status: 'offline', message: text ? messageOf(failure) : OFFLINE_MESSAGE };
  }
}

export async function fetchReleaseNotesUrl(
  version: string,
  fetcher: typeof fetch = (...args) => fetch(...args),
  host: string = DOWNLOAD_HOST,
): Promise<string | null> {
  try {
    const response = await fetcher(`${host}/${encodeURIComponent(version)}/release-notes.json`);
    if (!response.ok) return null;
    const body = (await response.json()) as { release_notes_url?: unknown } | null;
    const url = body?.release_notes_url;
    return typeof url === 'string' && (url.startsWith('http://') || url.startsWith('https://')) ? url : null;
  } catch {
    return null;
  }
}
