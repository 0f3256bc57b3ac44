import { act, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { AiPanel } from './AiPanel';
import { aiChatRuns } from './chatRuns';
import { watchWorkspace } from '../test/workspace';
import { aiPanelProps, panelProject as project } from '../test/aiPanelProps';
import { NativeRunWrites } from '../test/chatRunWrites';


// A backend whose conversation store is a list in memory, which the native run's writes change
// (`NativeRunWrites`), and whose "ai-chat" events the test emits.
function fakeBackend(providers: unknown[] = [{ id: 'p1', kind: 'ollama', model: 'llama3.1' }]) {
  let emit: (payload: unknown) => void = () => {};
  const items: Record<string, unknown>[] = [];
  const writes = new NativeRunWrites(items);
  const conversation = () => ({ schemaVersion: 4, id: 'c1', title: 'New chat', type: 'chat', updatedAt: 'u', items: structuredClone(items) });
  let sequence = 0;
  const store = (message: { role: string; content: string }) => {
    items.push({ kind: 'message', id: `m${items.length}`, createdAt: 't', ...message });
  };
  const backend = {
    aiProviders: vi.fn(async () => providers),
    listConversations: vi.fn(async () => (items.length ? [{ id: 'c1', title: 'New chat', type: 'chat', updatedAt: 'u' }] : [])),
    getConversation: vi.fn(async () => conversation()),
    createConversation: vi.fn(async () => conversation()),
    appendMessage: vi.fn(async (_id: string, message: { role: string; content: string }) => {
      store(message);
      return conversation();
    }),
    getProjectMemorySummary: vi.fn(async () => ''),
    aiComplete: vi.fn(async () => ''),
    startAiChat: vi.fn(async () => 'run-1'),
    cancelAiChat: vi.fn(async () => null),
    cancelAiToolMutation: vi.fn(async () => true),
    confirmAiToolMutation: vi.fn(async () => ({ kind: 'project-open', root: '/p', project, history: { canUndo: true, canRedo: false } })),
    openExternalUrl: vi.fn(async () => null),
    subscribeAiChat: (handler: (payload: unknown) => void) => {
      emit = handler;
      return () => {};
    },
  };
  const send = (type: string, body: object = {}) => act(() => emit(writes.event({ conversationId: 'c1', runId: 'run-1', sequence: (sequence += 1), type, ...body })));
  return { backend, send };
}

function renderPanel(backend: object, extra: Partial<Parameters<typeof AiPanel>[0]> = {}) {
  aiChatRuns.attach(backend as unknown as Backend);
  const taken = watchWorkspace();
  const onOpenSettings = vi.fn();
  render(<AiPanel {...aiPanelProps(backend, { onOpenSettings, ...extra })} />);
  return { taken, onOpenSettings };
}

const composer = () => screen.getByLabelText('Message to the assistant') as HTMLTextAreaElement;

/** Sends the author's message from the panel and waits for its run to start. */
async function sendFromPanel(backend: { startAiChat: ReturnType<typeof vi.fn> }, text: string) {
  await vi.waitFor(() => expect(composer().disabled).toBe(false));
  fireEvent.change(composer(), { target: { value: text } });
  fireEvent.keyDown(composer(), { key: 'Enter' });
  await vi.waitFor(() => expect(backend.startAiChat).toHaveBeenCalled());
}

afterEach(async () => {
  await aiChatRuns.stopAllChatRuns();
  aiChatRuns.forget('c1');
  aiChatRuns.detach();
});

it('sends on Enter with the board as context, keeps Shift+Enter as a new line, and streams the reply', async () => {
  const { backend, send } = fakeBackend();
  renderPanel(backend);
  await vi.waitFor(() => expect(composer().disabled).toBe(false));
  fireEvent.change(composer(), { target: { value: 'First line' } });
  fireEvent.keyDown(composer(), { key: 'Enter', shiftKey: true });
  expect(backend.appendMessage).not.toHaveBeenCalled();
  fireEvent.keyDown(composer(), { key: 'Enter' });
  await vi.waitFor(() => expect(backend.startAiChat).toHaveBeenCalled());
  const [conversationId, providerId, message, context] = backend.startAiChat.mock.calls[0] as unknown as [string, string, string, Record<string, unknown>];
  expect([conversationId, providerId, message]).toEqual(['c1', 'p1', 'First line']);
  expect(context).toEqual({ board: { id: 'b1', name: 'Story' }, card: null, surface: 'panel', conversationId: 'c1', conversationHistory: [] });
  expect(composer().value).toBe('');

  send('progress', { phase: 'waiting', label: 'Waiting for AI' });
  await vi.waitFor(() => expect(screen.getByText('Waiting for AI')).toBeTruthy());
  send('textDelta', { text: 'The **keeper**' });
  await vi.waitFor(() => expect(screen.getByText('keeper').tagName).toBe('STRONG'));
  expect(screen.queryByText('Waiting for AI')).toBeNull();
  expect(screen.getByLabelText('Stop')).toBeTruthy();
  send('completed');
  await vi.waitFor(() => expect(screen.getByLabelText('Send')).toBeTruthy());
  const held = aiChatRuns.runOf('c1')?.conversation.items ?? [];
  expect(held[held.length - 1]).toMatchObject({ role: 'assistant', content: 'The **keeper**' });
});

it('a streamed reply keeps the nodes it was drawn with once it is stored', async () => {
  const { backend, send } = fakeBackend();
  renderPanel(backend);
  await sendFromPanel(backend, 'Tell me');
  send('textDelta', { text: 'The **keeper** walks.\n\nThen the ' });
  send('textDelta', { text: 'lamp is lit.' });
  await vi.waitFor(() => expect(screen.getByText(/lamp is lit/)).toBeTruthy());
  const box = document.querySelector('[data-message="assistant"] .chat-markdown')!;
  const paragraphs = [...box.querySelectorAll('p')];
  send('completed');
  await vi.waitFor(() => expect(screen.getByLabelText('Send')).toBeTruthy());
  await vi.waitFor(() => expect(backend.listConversations.mock.calls.length).toBeGreaterThan(1));
  const shown = [...document.querySelectorAll('[data-message="assistant"] .chat-markdown')];
  expect(shown.length).toBe(1);
  expect(shown[0]).toBe(box);
  expect(box.isConnected).toBe(true);
  [...box.querySelectorAll('p')].forEach((p, at) => expect(p).toBe(paragraphs[at]));
  expect(paragraphs.map((p) => p.textContent)).toEqual(['The keeper walks.', 'Then the lamp is lit.']);
});

it('shows a proposal with its summary, and Confirm hands the new state to the window', async () => {
  const { backend, send } = fakeBackend();
  const { taken } = renderPanel(backend);
  await sendFromPanel(backend, 'Add a card');
  send('toolStarted', { toolCallId: 't1', toolName: 'create_card', displayName: 'Create card', arguments: { title: 'Lamp' } });
  send('pendingMutation', { toolCallId: 't1', proposal: { id: 'proposal-1', toolName: 'create_card', class: 'edit', summary: 'Create “Lamp” on Story.', arguments: {} } });
  await vi.waitFor(() => expect(screen.getByText('Create “Lamp” on Story.')).toBeTruthy());
  fireEvent.click(screen.getByText('Approve all edits in this run'));
  await vi.waitFor(() => expect(taken).toHaveBeenCalledWith(expect.objectContaining({ kind: 'project-open' })));
  expect(backend.confirmAiToolMutation).toHaveBeenCalledWith('proposal-1', { approveAll: true, runId: 'run-1' });
  send('toolCompleted', { toolCallId: 't1', resultSummary: { applied: true }, durationMs: 42 });
  await vi.waitFor(() => expect(screen.getByText('done in 42 ms')).toBeTruthy());
  expect(screen.queryByText('Create “Lamp” on Story.')).toBeNull();
  send('completed');
  await vi.waitFor(() => expect(screen.getByLabelText('Send')).toBeTruthy());
});

it('a failed run is told in words', async () => {
  const { backend, send } = fakeBackend();
  renderPanel(backend);
  await sendFromPanel(backend, 'Hello');
  send('failed', { message: 'HTTP 401 Unauthorized' });
  await vi.waitFor(() => expect(screen.getByRole('alert').textContent).toBe('Chat could not reach your AI provider. Open Settings → AI and reconnect or check your sign-in.'));
});

it('without a provider it says so and offers the AI settings', async () => {
  const { backend } = fakeBackend([]);
  const { onOpenSettings } = renderPanel(backend);
  await vi.waitFor(() => expect(screen.getByText('No AI provider is set up')).toBeTruthy());
  fireEvent.click(screen.getByText('Open AI settings'));
  expect(onOpenSettings).toHaveBeenCalled();
  expect(composer().disabled).toBe(true);
  expect(screen.queryByText('Analyze story')).toBeNull();
});

it('"Analyze story" makes an analysis conversation and shows its screen instead of the transcript', async () => {
  const { backend } = fakeBackend();
  const analysis = { schemaVersion: 4, id: 'c9', title: 'Analyze story', type: 'analyze_story', updatedAt: 'u', items: [] };
  Object.assign(backend, {
    createConversation: vi.fn(async () => analysis),
    getConversation: vi.fn(async (id: string) => (id === 'c9' ? analysis : undefined)),
    subscribeAnalyzeStory: () => () => {},
  });
  renderPanel(backend);
  fireEvent.click(await screen.findByText('Analyze story'));
  await screen.findByText('Start analysis');
  expect(backend.createConversation).toHaveBeenCalledWith({ title: 'Analyze story', type: 'analyze_story' });
  expect(backend.listConversations).toHaveBeenCalledTimes(2);
  expect(screen.queryByLabelText('Message to the assistant')).toBeNull();
});

it('the message box takes the focus once the providers are read, and keeps it through Stop and the end of a reply', async () => {
  const { backend, send } = fakeBackend();
  const opener = document.body.appendChild(document.createElement('button'));
  opener.focus();
  renderPanel(backend);
  // Drawn before the providers are known, the box cannot take the focus yet.
  expect(composer().disabled).toBe(true);
  await vi.waitFor(() => expect(document.activeElement).toBe(composer()), { timeout: 10000 });

  await sendFromPanel(backend, 'Tell me');
  const stop = await screen.findByLabelText('Stop');
  stop.focus();
  fireEvent.click(stop);
  expect(document.activeElement).toBe(composer());
  expect(backend.cancelAiChat).toHaveBeenCalledWith('run-1');
  send('cancelled');
  await screen.findByLabelText('Send');

  await sendFromPanel(backend, 'Again');
  (await screen.findByLabelText('Stop')).focus();
  send('completed');
  await screen.findByLabelText('Send');
  await vi.waitFor(() => expect(document.activeElement).toBe(composer()), { timeout: 10000 });
  opener.remove();
});


it('sets its width with the arrows on its edge, as a drag of the edge does, within its bounds', () => {
  const { backend } = fakeBackend();
  const widths: number[] = [];
  renderPanel(backend, { width: 700, onWidthChange: (width: number) => widths.push(width) });
  const edge = screen.getByRole('separator', { name: 'Resize the AI panel' });
  // Left widens the panel (its edge moves left), Right narrows it.
  fireEvent.keyDown(edge, { key: 'ArrowLeft' });
  fireEvent.keyDown(edge, { key: 'ArrowLeft' });
  fireEvent.keyDown(edge, { key: 'ArrowRight' });
  expect(widths).toEqual([716, 720, 704]);
  expect(edge.getAttribute('aria-valuenow')).toBe('704');
});
