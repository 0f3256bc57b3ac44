// What a main window reads of the projects as the page starts, beside the fetch of its code.
import type { Backend } from '../native/backend';
import type { RecentProject } from '../native/types';

/** What a main window's first page needs to know of the projects: the last one opened and the recent ones. */
export interface OpeningAtStart {
  lastPath: string | null;
  recents: RecentProject[];
}

let readAtStart: OpeningAtStart | null = null;

/**
 * Reads, as the page starts and beside the fetch of the window's code, the last project's path
 * and the recent projects, so that the window's first page is already the welcome page with
 * them (or the reopening of the last project) rather than a page drawn before their answers.
 * Settles once they are read (or could not be).
 */
export function readOpeningAtStart(native: Pick<Backend, 'getLastProjectPath' | 'listRecentProjects'>): Promise<void> {
  return Promise.all([native.getLastProjectPath(), native.listRecentProjects()]).then(
    ([lastPath, recents]: [string | null, RecentProject[]]) => {
      readAtStart = { lastPath, recents };
    },
    () => {},
  );
}

/** What was read as the page started, taken by the first window to ask; null when it was not read. */
export function takeOpeningReadAtStart(): OpeningAtStart | null {
  const taken = readAtStart;
  readAtStart = null;
  return taken;
}
