import { describe, expect, it } from 'vitest';
import type { Project, WorkspaceState } from '../../native/types';
import { fakeWorkspace } from '../jobs/testing/fakeWorkspace';
import { confirmFindings } from './confirmFindings';
import type { AnalysisFinding } from './findings';

const story = {
  name: 'P',
  boards: [
    { id: 's', name: 'Story', columns: [{ id: 'sk', name: 'Act', placements: [{ card: 'm1' }] }] },
    { id: 'i1', name: 'Issues', columns: [] },
    { id: 'i2', name: 'Issues 2', columns: [{ id: 'wk', name: 'Backlog', placements: [] }] },
  ],
  cards: [{ id: 'm1', title: 'The lamp room', body: 'Manuscript', fields: {} }],
} as unknown as Project;

const finding = (title: string, fingerprint: string): AnalysisFinding => ({
  title, fingerprint, issueType: 'Continuity', severity: 'High', body: `About ${title}`, evidence: [],
});

describe('confirming findings', () => {
  it('creates the next free Issues board with its four columns and one card per finding, and the fields', async () => {
    const { backend, project } = fakeWorkspace(story);
    const changes: WorkspaceState[] = [];
    await confirmFindings(backend as never, story, { kind: 'create-new' }, [finding('The lamp room', 'f1'), finding('Dawn', 'f2')], (s) => changes.push(s));
    const made = project().boards.find((b) => b.name === 'Issues 3')!;
    expect(made.columns!.map((c) => c.name)).toEqual(['To do', 'In progress', 'Fixed', "Won't fix"]);
    const placed = made.columns![0].placements!.map((p) => project().cards.find((c) => c.id === p.card)!);
    expect(placed.map((c) => [c.title, c.body, c.fields])).toEqual([
      ['The lamp room', 'About The lamp room\n', { issuetype: 'Continuity', severity: 'High', analysisfingerprint: 'f1' }],
      ['Dawn', 'About Dawn\n', { issuetype: 'Continuity', severity: 'High', analysisfingerprint: 'f2' }],
    ]);
    // The manuscript card of the same title keeps its body.
    expect(project().cards.find((c) => c.id === 'm1')!.body).toBe('Manuscript');
    expect(backend.createProjectField.mock.calls.map((c) => c[0])).toEqual(['Issue Type', 'Severity']);
    expect(backend.beginProjectHistoryGroup).toHaveBeenCalledWith('Analyze story');
    expect(backend.endProjectHistoryGroup).toHaveBeenCalledTimes(1);
    expect(backend.undoProject).not.toHaveBeenCalled();
    expect(changes).toHaveLength(1);
  });

  it('an existing board without a To do column takes the cards in its first column', async () => {
    const { backend, project } = fakeWorkspace(story);
    await confirmFindings(backend as never, story, { kind: 'use-existing', boardId: 'i2' }, [finding('Dawn', 'f2')], () => {});
    expect(project().boards.find((b) => b.id === 'i2')!.columns![0].placements).toHaveLength(1);
    await expect(confirmFindings(backend as never, project(), { kind: 'use-existing', boardId: 'i1' }, [], () => {})).rejects.toThrow('To do column missing');
  });

  it('a Confirm that fails undoes what it made, so pressing it again makes everything once', async () => {
    const { backend, project } = fakeWorkspace(story, (command, n) => command === 'updateCard' && n === 2);
    const changes: WorkspaceState[] = [];
    const findings = [finding('The lamp room', 'f1'), finding('Dawn', 'f2')];
    await expect(confirmFindings(backend as never, story, { kind: 'create-new' }, findings, (s) => changes.push(s))).rejects.toThrow('updateCard refused');
    expect(backend.undoProject).toHaveBeenCalledTimes(1);
    expect(project().boards.map((b) => b.name)).toEqual(['Story', 'Issues', 'Issues 2']);
    expect(project().cards).toHaveLength(1);
    const last = changes[changes.length - 1];
    expect(last.kind === 'project-open' && last.project.boards).toHaveLength(3);

    await confirmFindings(backend as never, project(), { kind: 'create-new' }, findings, () => {});
    expect(project().boards.filter((b) => b.name.startsWith('Issues 3'))).toHaveLength(1);
    expect(project().cards).toHaveLength(3);
  });

  it.each([
    ['before changing anything', (command: string) => command === 'createProjectField', 0],
    ['after making the fields', (command: string) => command === 'createBoard', 1],
  ])('a Confirm that fails %s undoes only what it made', async (_name, failOn, undos) => {
    const { backend, project } = fakeWorkspace(story, failOn);
    await expect(confirmFindings(backend as never, story, { kind: 'create-new' }, [], () => {})).rejects.toThrow('refused');
    expect(backend.endProjectHistoryGroup).toHaveBeenCalledTimes(1);
    expect(backend.undoProject).toHaveBeenCalledTimes(undos);
    expect((project() as { fields?: unknown[] }).fields ?? []).toEqual([]);
  });
});
