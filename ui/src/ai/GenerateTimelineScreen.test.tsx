import { act, fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import type { Project } from '../native/types';
import type { StoredConversation } from '../native/conversation';
import { GenerateTimelineScreen } from './GenerateTimelineScreen';
import { NO_CHAT_REQUESTS } from './jobs/chatRequests';
import { timelinePreviewContent } from './timelineJobs';
import { watchWorkspace } from '../test/workspace';

const story = (cards: string[]) =>
  ({
    name: 'Lighthouse',
    boards: [{ id: 'story', name: 'Story', role: 'story', columns: [{ id: 'c', name: 'Story', placements: cards.map((card) => ({ card })) }] }],
    cards: [{ id: 'A', title: 'Arrival' }, { id: 'B', title: 'Storm' }],
  }) as unknown as Project;

const pending: StoredConversation = {
  schemaVersion: 4,
  id: 'conv',
  title: 'Generate timeline from Story',
  type: 'generate_timeline',
  updatedAt: 'u',
  items: [
    {
      kind: 'message',
      id: 'm1',
      role: 'assistant',
      createdAt: 't',
      content: timelinePreviewContent('Proposed', 'pending', 'story', { items: [{ kind: 'label', text: 'Night' }, { kind: 'card', sourceCardId: 'A', storyDate: 'dusk' }], issues: [] }),
    },
  ],
};

// The fakes give only the methods the screen calls, in the shell's own forms of the records.
function renderScreen(project: Project, backend: object) {
  const host = { onError: vi.fn(), onResolved: vi.fn(), onApplied: vi.fn() };
  const taken = watchWorkspace();
  render(
    <GenerateTimelineScreen
      backend={backend as Backend}
      project={project}
      conversation={pending}
      requests={NO_CHAT_REQUESTS}
      onRequestHandled={() => {}}
      onOpenSettingsAi={() => {}}
      {...host}
    />,
  );
  return { ...host, taken };
}

const applied = { state: { kind: 'project-open', root: '/p', project: story(['A']), history: { canUndo: true, canRedo: false } }, boardId: 'T', issues: [] };

it('reopens a pending review from the stored item, numbering labels too, without asking the provider', () => {
  const start = vi.fn();
  renderScreen(story(['A']), { startGenerateTimeline: start });
  expect(screen.getByText('Label: Night')).toBeTruthy();
  expect(screen.getByText('2')).toBeTruthy();
  expect(screen.getByText('Add Story date: dusk')).toBeTruthy();
  expect(start).not.toHaveBeenCalled();
});

it('checks the draft again on Confirm: a card that left the Story board keeps the review', async () => {
  const apply = vi.fn();
  const host = renderScreen(story([]), { confirmGenerateTimelineApply: apply });
  await act(async () => fireEvent.click(screen.getByText('Confirm')));
  expect(host.onError).toHaveBeenCalledWith('Timeline draft card A is not on the source Story board.');
  expect(apply).not.toHaveBeenCalled();
  expect(screen.getByText('Confirm')).toBeTruthy();
});

it('takes the new Timeline back when its outcome cannot be stored, so that Confirm again makes no second one', async () => {
  const undone = { kind: 'project-open', root: '/p', project: story(['A']), history: { canUndo: false, canRedo: true } };
  const backend = {
    confirmGenerateTimelineApply: vi.fn(async () => applied),
    appendMessage: vi.fn(async () => Promise.reject(new Error('disk full'))),
    undoProject: vi.fn(async () => undone),
  };
  const host = renderScreen(story(['A']), backend);
  await act(async () => fireEvent.click(screen.getByText('Confirm')));
  expect(backend.undoProject).toHaveBeenCalledTimes(1);
  expect(host.taken).toHaveBeenLastCalledWith(undone);
  expect(host.onError).toHaveBeenCalledWith('disk full');
  expect(host.onResolved).not.toHaveBeenCalled();
  expect(screen.getByText('Confirm')).toBeTruthy();
});

it('records the applied chronology and resolves the conversation', async () => {
  const backend = { confirmGenerateTimelineApply: vi.fn(async () => applied), appendMessage: vi.fn(async () => null), undoProject: vi.fn() };
  const host = renderScreen(story(['A']), backend);
  await act(async () => fireEvent.click(screen.getByText('Confirm')));
  expect(backend.confirmGenerateTimelineApply).toHaveBeenCalledWith('story', { items: [{ kind: 'label', text: 'Night' }, { kind: 'card', sourceCardId: 'A', storyDate: 'dusk' }], issues: [] });
  const stored = (backend.appendMessage.mock.calls[0] as unknown as [string, { content: string }])[1].content;
  expect(stored).toMatch(/^Created \*\*Timeline\*\* with \*\*1\*\* Story card\./);
  expect(stored).toContain('"status":"applied"');
  expect(backend.undoProject).not.toHaveBeenCalled();
  expect(host.onResolved).toHaveBeenCalled();
});
