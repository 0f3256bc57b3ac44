import { act, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Project } from '../../native/types';
import type { StoredConversation } from '../../native/conversation';
import { NO_CHAT_REQUESTS } from '../jobs/chatRequests';
import { GenerateOutlineScreen } from './GenerateOutlineScreen';
import { outlinePreviewItem, outlineProgressItem } from './outlineItems';
import { outlineJobStore } from './outlineJobStore';

const project = {
  name: 'P',
  boards: [{ id: 's', name: 'Story', role: 'story', columns: [{ id: 'k', name: 'A', placements: [{ card: 'a' }] }] }],
  cards: [{ id: 'a', title: 'Storm' }],
} as unknown as Project;

const conversation = (...contents: string[]) =>
  ({ id: 'c1', type: 'generate_outline', items: contents.map((content, i) => ({ kind: 'message', id: `m${i}`, role: 'assistant', content, createdAt: 't' })) }) as unknown as StoredConversation;

function renderScreen(held: StoredConversation, requests = NO_CHAT_REQUESTS) {
  const backend = {
    startGenerateOutline: vi.fn(async () => 'started'),
    cancelGenerateOutline: vi.fn(async () => null),
    subscribeGenerateOutline: () => () => {},
    appendMessage: vi.fn(async () => null),
  };
  const handlers = { onRequestHandled: vi.fn(), onResolved: vi.fn(), onError: vi.fn() };
  render(
    <GenerateOutlineScreen
      backend={backend as never}
      project={project}
      conversation={held}
      requests={requests}
      onOpenSettingsAi={() => {}}
      onApplied={() => {}}
      {...handlers}
    />,
  );
  return { backend, ...handlers };
}

afterEach(() => outlineJobStore.remove('c1'));

const request = { sourceBoardId: 's', style: 'seven-point' as const };

it('opens a pending preview of the conversation as the review', () => {
  renderScreen(conversation(outlinePreviewItem('Mapped', { status: 'pending', ...request, assignments: [{ sourceCardId: 'a', beatId: 'hook', beatLabel: 'Hook', sourceOrder: 0 }], gaps: [] })));
  expect(screen.getByText('1 of 1 Story cards placed')).toBeTruthy();
  expect(screen.getByText('Confirm')).toBeTruthy();
});

it('a run the window lost (a reload) shows its lines as done with Try again; a failed one shows its error', () => {
  const { onError } = renderScreen(conversation(outlineProgressItem('Still working', { status: 'failed', lines: ['Starting Generate outline from Story…'], error: 'Boom', request })));
  expect(screen.getByText('Try again')).toBeTruthy();
  expect(screen.getByText(/Generation progress/)).toBeTruthy();
  expect(onError).toHaveBeenCalledWith('Boom');
});

it('a launcher’s job request for this conversation starts the job at once and is reported handled', async () => {
  const { backend, onRequestHandled } = renderScreen(conversation(), { ...NO_CHAT_REQUESTS, outlineJob: { conversationId: 'c1', ...request, targetBoardId: 't' } });
  await act(async () => {});
  expect(onRequestHandled).toHaveBeenCalledWith('outlineJob');
  expect(backend.startGenerateOutline).toHaveBeenCalledWith('s', 'seven-point', expect.stringMatching(/^generate-outline-/));
  expect(screen.getByLabelText('Stop generating')).toBeTruthy();
});

it('without anything to go on it offers the setup', () => {
  renderScreen(conversation(), { ...NO_CHAT_REQUESTS, outlineJob: { conversationId: 'other', ...request } });
  expect(screen.getByText('Start outline')).toBeTruthy();
});
