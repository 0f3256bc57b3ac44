import { afterEach, describe, expect, it } from 'vitest';
import { resetBridgeForTests } from '../native/bridge';
import type { WorkspaceState } from '../native/types';
import { installFakeHost } from '../test/fakeHost';
import { setWorkspace, workspaceStore } from '../workspace/workspaceStore';
import { PROJECT_BROADCASTS, type ProjectBroadcasts, announceToProject, followProject } from './projectBroadcasts';

afterEach(() => {
  delete window.__norviHost;
  resetBridgeForTests();
  workspaceStore.forget();
});

const opened = (root: string): WorkspaceState => ({
  kind: 'project-open',
  root,
  project: { name: 'P', boards: [], cards: [] },
  history: { canUndo: false, canRedo: false },
});

const payloads: { [N in keyof ProjectBroadcasts]: ProjectBroadcasts[N] } = {
  'card-promote-to-tab': { card: 'c1', originBoard: null, originFilter: null },
  'card-window-showing': { card: 'c1', previous: 'c0' },
};

describe('announcements between the windows of one project', () => {
  // Two projects that share ids (a copied folder): the windows of one act on their own
  // project's announcements only.
  it.each(PROJECT_BROADCASTS)('%s reaches the windows of the same folder only', async (name) => {
    const host = installFakeHost({});
    setWorkspace(opened('/work/P'));
    const seen: unknown[] = [];
    await followProject(name, (payload) => void seen.push(payload));

    host.send(name, JSON.stringify({ ...payloads[name], root: '/work/P copy' }));
    host.send(name, JSON.stringify(payloads[name]));
    expect(seen).toEqual([]);
    host.send(name, JSON.stringify({ ...payloads[name], root: '/work/P' }));
    expect(seen).toEqual([{ ...payloads[name], root: '/work/P' }]);

    // What this window announces names its folder.
    const sent: unknown[] = [];
    const hostObject = await window.__norviHost!;
    hostObject.emit = (event: string, json: string) => void sent.push([event, JSON.parse(json)]);
    await announceToProject(name, payloads[name]);
    expect(sent).toEqual([[name, { ...payloads[name], root: '/work/P' }]]);

    // A window without a project neither announces nor acts.
    setWorkspace({ kind: 'no-project-open' });
    await announceToProject(name, payloads[name]);
    host.send(name, JSON.stringify({ ...payloads[name], root: '/work/P' }));
    expect(sent).toHaveLength(1);
    expect(seen).toHaveLength(1);
  });
});
