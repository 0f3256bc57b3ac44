import { act, fireEvent, render, screen } from '@testing-library/react';
import { expect, it, vi } from 'vitest';
import type { Project } from '../../native/types';
import { NO_CHAT_REQUESTS } from '../jobs/chatRequests';
import { AnalyzeStoryScreen } from './AnalyzeStoryScreen';

const project = { name: 'P', boards: [{ id: 's', name: 'Story', columns: [] }], cards: [] } as unknown as Project;
const finding = (n: number) => ({ title: `Finding ${n}`, fingerprint: `f${n}`, issueType: 'continuity', severity: 'high', body: '<img src=x onerror=alert(1)>**bold**' });

function renderScreen(startAnswer = 'started') {
  let emit: (payload: unknown) => void = () => {};
  const onOpenSettingsAi = vi.fn();
  const backend = {
    startAnalyzeStory: vi.fn(async () => startAnswer),
    cancelAnalyzeStory: vi.fn(async () => null),
    subscribeAnalyzeStory: (handler: (payload: unknown) => void) => {
      emit = handler;
      return () => {};
    },
  };
  const onError = vi.fn();
  render(
    <AnalyzeStoryScreen
      backend={backend as never}
      project={project}
      conversation={{ id: 'c', type: 'analyze_story', items: [] } as never}
      requests={NO_CHAT_REQUESTS}
      onRequestHandled={() => {}}
      onOpenSettingsAi={onOpenSettingsAi}
      onError={onError}
      onResolved={() => {}}
      onApplied={() => {}}
    />,
  );
  const jobId = () => (backend.startAnalyzeStory.mock.calls[0] as unknown as string[])[1];
  return { backend, onError, onOpenSettingsAi, jobId, emit: (payload: object) => act(() => emit(payload)) };
}

it('follows only its own run: an older run’s cancellation and review pass it by; its own review pages by 20', async () => {
  const { emit, jobId } = renderScreen();
  await act(async () => fireEvent.click(screen.getByText('Start analysis')));
  expect(screen.getByText('Analyzing story…')).toBeTruthy();
  emit({ type: 'cancelled', jobId: 'analyze-story-older' });
  emit({ type: 'review', findings: [finding(0)], jobId: 'analyze-story-older' });
  emit({ type: 'commentary', text: 'Pass: Continuity…', jobId: jobId() });
  expect(screen.getByText('Analyzing story…')).toBeTruthy();
  expect(screen.getByText('Pass: Continuity…')).toBeTruthy();

  emit({ type: 'review', findings: Array.from({ length: 45 }, (_, n) => finding(n)), jobId: jobId() });
  expect(screen.getByText('20 of 45 findings shown')).toBeTruthy();
  fireEvent.click(screen.getByText('Keep going'));
  fireEvent.click(screen.getByText('Keep going'));
  expect(screen.getByText('45 of 45 findings shown')).toBeTruthy();
  expect(screen.queryByText('Keep going')).toBeNull();
  // A model's text is drawn as Markdown without what is unsafe in it.
  expect(document.querySelector('[data-finding="f0"] strong')?.textContent).toBe('bold');
  expect(document.querySelector('[data-finding="f0"] img')).toBeNull();
  // The finished run's late events change nothing.
  emit({ type: 'cancelled', jobId: jobId() });
  expect(screen.getByText('45 of 45 findings shown')).toBeTruthy();
});

it('a job error returns to setup with the message', async () => {
  const { emit, jobId, onError } = renderScreen();
  await act(async () => fireEvent.click(screen.getByText('Start analysis')));
  emit({ type: 'error', message: 'The provider refused.', jobId: jobId() });
  expect(onError).toHaveBeenLastCalledWith('The provider refused.');
  expect(screen.getByText('Start analysis')).toBeTruthy();
});

it('"unconfigured" returns to setup and opens the AI settings', async () => {
  const { onOpenSettingsAi } = renderScreen('unconfigured');
  await act(async () => fireEvent.click(screen.getByText('Start analysis')));
  expect(onOpenSettingsAi).toHaveBeenCalled();
  expect(screen.getByText('Start analysis')).toBeTruthy();
});
