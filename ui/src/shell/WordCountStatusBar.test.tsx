import { render, screen } from '@testing-library/react';
import { afterEach, expect, it, vi } from 'vitest';
import type { Backend } from '../native/backend';
import { commandsInFlight, invoke, resetBridgeForTests } from '../native/bridge';
import { installFakeHost } from '../test/fakeHost';
import { WordCountStatusBar } from './WordCountStatusBar';

afterEach(() => {
  vi.restoreAllMocks();
  delete window.__norviHost;
  resetBridgeForTests();
});

it('reads the counts once the quick answers the page awaits have come, then goes on polling', async () => {
  vi.spyOn(performance, 'now').mockReturnValue(1000);
  let release!: () => void;
  const held = new Promise<void>((resolve) => (release = resolve));
  installFakeHost({ load: () => held });
  const reads: unknown[] = [];
  const backend = {
    getWordCountSnapshot: (context: unknown) => {
      reads.push(context);
      return Promise.resolve({ wordsToday: 12, total: 3456 });
    },
    searchIndexStatus: () => Promise.resolve('ready'),
  } as unknown as Backend;

  const loading = invoke('load');
  await vi.waitFor(() => expect(commandsInFlight()).toBe(1));
  render(<WordCountStatusBar backend={backend} boardId="b1" cardId={null} onOpenDetails={() => {}} />);
  await new Promise((r) => setTimeout(r, 120));
  expect(reads).toEqual([]);

  release();
  await loading;
  await vi.waitFor(() => expect(screen.getByText('Total: 3,456')).toBeTruthy());
  expect(reads[0]).toEqual({ boardId: 'b1', cardId: null, selectionText: null });
  await vi.waitFor(() => expect(reads.length).toBeGreaterThanOrEqual(2), { timeout: 2000 });
});
