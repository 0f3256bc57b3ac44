import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, expect, it } from 'vitest';
import { AiPanel } from '../../ai/AiPanel';
import { aiChatRuns } from '../../ai/chatRuns';
import { AiSettingsPane } from './AiSettingsPane';
import type { AiProviderConfig } from '../../native/aiProviders';
import { AiProviderList } from '../../ai/useAiProviders';
import { createBackend } from '../../native/backend';
import { resetBridgeForTests } from '../../native/bridge';
import { installFakeHost } from '../../test/fakeHost';
import { aiPanelProps } from '../../test/aiPanelProps';

afterEach(() => {
  cleanup();
  aiChatRuns.detach();
  delete window.__norviHost;
  resetBridgeForTests();
});

const local = (id: string, model: string): AiProviderConfig => ({ id, kind: 'ollama', endpoint: '', model, hasKey: false, connectionStatus: 'connected' });

it('the open panel shows what the settings pane saves, replaces and disconnects, at once', async () => {
  let providers: AiProviderConfig[] = [];
  installFakeHost({
    ai_providers: () => providers,
    save_ai_provider: ({ config }) => {
      providers = [...providers.filter((p) => p.id !== config.id), config];
      return null;
    },
    disconnect_ai_provider: ({ providerId }) => {
      providers = providers.filter((p) => p.id !== providerId);
      return null;
    },
    list_conversations: () => [],
  });
  const backend = createBackend();
  aiChatRuns.attach(backend);
  render(
    <>
      <AiPanel {...aiPanelProps(backend)} />
      <AiSettingsPane backend={backend} />
    </>,
  );
  const picked = () => (screen.queryByLabelText('AI provider') as HTMLSelectElement | null)?.selectedOptions[0]?.textContent ?? null;
  await screen.findByText('No AI provider is set up');

  // A first provider saved.
  fireEvent.click(screen.getByRole('button', { name: 'Ollama / local' }));
  fireEvent.change(screen.getByLabelText('Model'), { target: { value: 'llama3.1' } });
  fireEvent.click(screen.getByRole('button', { name: 'Save' }));
  await waitFor(() => expect(picked()).toBe('Ollama · llama3.1'));
  expect(screen.queryByText('No AI provider is set up')).toBeNull();

  // Replaced.
  fireEvent.click(await screen.findByRole('button', { name: 'Replace' }));
  fireEvent.change(screen.getByLabelText('Model'), { target: { value: 'qwen2.5' } });
  fireEvent.click(screen.getByRole('button', { name: 'Save' }));
  await waitFor(() => expect(picked()).toBe('Ollama · qwen2.5'));

  // Disconnected.
  fireEvent.click(await screen.findByRole('button', { name: 'Disconnect' }));
  await screen.findByText('No AI provider is set up');
});

it('keeps the newest answer when an older read of the list answers last', async () => {
  const answers: ((list: unknown) => void)[] = [];
  const list = new AiProviderList({ aiProviders: () => new Promise((resolve) => answers.push(resolve)) });
  const older = list.refresh();
  const newer = list.refresh();
  await act(async () => {
    answers[1]([local('p2', 'new')]);
    await newer;
    answers[0]([local('p1', 'old'), { not: 'a provider' }]);
    await older;
  });
  expect(list.snapshot()?.map((p) => p.id)).toEqual(['p2']);
});
