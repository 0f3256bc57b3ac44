import { act, fireEvent, render, renderHook, screen, waitFor } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { UpdateCheckResult } from '../../native/updates';
import { FIRST_CHECK_DELAY_MS, INSTALL_FAILED_MESSAGE, type UpdateBackend, useUpdateController } from './useUpdateController';
import { UpdateAvailableChip, UpdateDialog, UpdateToast } from './UpdateViews';

const appInfo = { name: 'Norvi', version: '2026.2.0' };

function fakeBackend(stored: string | null | undefined, answers: UpdateCheckResult[] = []) {
  let preferences: Record<string, unknown> = stored === undefined ? {} : { lastCelebratedAppVersion: stored };
  const backend: UpdateBackend & { stored: () => unknown } = {
    checkForUpdates: vi.fn(async () => answers.shift() ?? { status: 'up-to-date' as const }),
    fetchReleaseNotesUrl: vi.fn(async () => 'https://norvi.app/notes'),
    getAppPreferences: vi.fn(async () => ({ ...preferences })),
    updateAppPreferences: vi.fn(async (changes: Record<string, unknown>) => {
      preferences = { ...preferences, ...changes };
    }),
    openExternalUrl: vi.fn(async () => {}),
    stored: () => preferences.lastCelebratedAppVersion,
  };
  return backend;
}

const available = (install: UpdateCheckResult extends never ? never : () => Promise<void>): UpdateCheckResult => ({
  status: 'available',
  version: '2026.3.0',
  install,
});

type Inputs = Omit<Parameters<typeof useUpdateController>[0], 'dialogOpen' | 'onDialogOpenChange'>;

// The controller as a window hosts it: the window holds whether the dialog is open.
function useHostedController(props: Inputs) {
  const [open, setOpen] = useState(false);
  return useUpdateController({ ...props, dialogOpen: open, onDialogOpenChange: setOpen });
}

function Harness(props: Inputs) {
  const controller = useHostedController(props);
  return (
    <div>
      <button type="button" onClick={controller.openDialog}>
        Check
      </button>
      {controller.showChip && <UpdateAvailableChip controller={controller} />}
      {controller.dialogOpen && <UpdateDialog controller={controller} />}
      <UpdateToast controller={controller} offerNotes />
    </div>
  );
}

describe('the after-update notice', () => {
  it.each([
    ['a fresh installation records the version and shows nothing', null, false, '2026.2.0'],
    ['the same version shows nothing', '2026.2.0', false, '2026.2.0'],
    ['an older stored version shows the notice and records it at once', '2026.1.12', true, '2026.2.0'],
  ])('%s', async (_name, stored, shown, after) => {
    const backend = fakeBackend(stored);
    render(<Harness backend={backend} appInfo={appInfo} distractionFree={false} enableSchedule={false} />);
    await waitFor(() => expect(backend.stored()).toBe(after));
    expect(screen.queryByRole('status', { name: 'Update applied (2026.2.0)' }) !== null).toBe(shown);
  });

  it('waits for distraction-free mode to end, and offers the release notes', async () => {
    const backend = fakeBackend('2026.1.12');
    const { rerender } = render(<Harness backend={backend} appInfo={appInfo} distractionFree enableSchedule={false} />);
    await waitFor(() => expect(backend.fetchReleaseNotesUrl).toHaveBeenCalled());
    await act(async () => {});
    expect(screen.queryByRole('status')).toBeNull();
    expect(backend.stored()).toBe('2026.1.12');
    rerender(<Harness backend={backend} appInfo={appInfo} distractionFree={false} enableSchedule={false} />);
    await waitFor(() => expect(backend.stored()).toBe('2026.2.0'));
    fireEvent.click(screen.getByRole('button', { name: 'View the latest release notes' }));
    expect(backend.openExternalUrl).toHaveBeenCalledWith('https://norvi.app/notes');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('is never shown in card windows', async () => {
    const backend = fakeBackend('2026.1.12');
    render(<Harness backend={backend} appInfo={appInfo} distractionFree={false} enableSchedule={false} enableCelebration={false} />);
    await act(async () => {});
    expect(backend.getAppPreferences).not.toHaveBeenCalled();
  });
});

describe('checks and installs', () => {
  beforeEach(() => vi.useFakeTimers({ shouldAdvanceTime: true }));
  afterEach(() => vi.useRealTimers());

  it('"Not now" hides the chip until the next scheduled check, also against a user check', async () => {
    const install = vi.fn(async () => {});
    const backend = fakeBackend('2026.2.0', [available(install), available(install), available(install), available(install)]);
    render(<Harness backend={backend} appInfo={appInfo} distractionFree={false} />);
    await act(async () => void vi.advanceTimersByTime(FIRST_CHECK_DELAY_MS));
    fireEvent.click(await screen.findByRole('button', { name: 'Update available' }));
    await screen.findByText('Version 2026.3.0 is ready. You are currently running 2026.2.0.');
    fireEvent.keyDown(window, { key: 'Escape' });
    await act(async () => {});
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(screen.queryByRole('button', { name: 'Update available' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    fireEvent.click(await screen.findByRole('button', { name: 'Not now' }));
    expect(screen.queryByRole('button', { name: 'Update available' })).toBeNull();
    await act(async () => void vi.advanceTimersByTime(21_600_000));
    await screen.findByRole('button', { name: 'Update available' });
  });

  it('starts one install for two quick presses and shows a failure', async () => {
    let fail: (e: Error) => void = () => {};
    const install = vi.fn((progress?: (step: 'downloading' | 'installing') => void) => {
      progress?.('downloading');
      return new Promise<void>((_resolve, reject) => (fail = reject));
    });
    const { result } = renderHook(() =>
      useHostedController({ backend: fakeBackend('2026.2.0', [available(install)]), appInfo, distractionFree: false, enableSchedule: false }),
    );
    await act(async () => result.current.openDialog());
    await waitFor(() => expect(result.current.result?.status).toBe('available'));
    act(() => {
      result.current.install();
      result.current.install();
    });
    expect(install).toHaveBeenCalledTimes(1);
    expect(result.current.toast).toEqual({ kind: 'progress', message: 'Downloading update…' });
    await act(async () => fail(new Error('no space left')));
    expect(result.current.toast).toEqual({ kind: 'error', message: INSTALL_FAILED_MESSAGE });
  });

  it('checks each time the dialog opens, showing the check running from the moment it opens', async () => {
    let answer: (result: UpdateCheckResult) => void = () => {};
    const backend = fakeBackend('2026.2.0');
    backend.checkForUpdates = vi.fn(() => new Promise<UpdateCheckResult>((resolve) => (answer = resolve)));
    render(<Harness backend={backend} appInfo={appInfo} distractionFree={false} enableSchedule={false} />);
    for (const time of [1, 2]) {
      fireEvent.click(screen.getByRole('button', { name: 'Check' }));
      const dialog = screen.getByRole('dialog', { name: 'Check for updates' });
      expect(dialog.textContent).not.toContain('Could not check');
      await waitFor(() => expect(backend.checkForUpdates).toHaveBeenCalledTimes(time));
      await act(async () => answer({ status: 'offline', message: 'no network' }));
      await screen.findByText('Could not check');
      fireEvent.click(screen.getByRole('button', { name: 'Close' }));
      expect(screen.queryByRole('dialog', { name: 'Check for updates' })).toBeNull();
    }
  });

  it('shows a failed check under "Could not check"', async () => {
    const backend = fakeBackend('2026.2.0', [{ status: 'offline', message: 'the update service answered with status 503' }]);
    render(<Harness backend={backend} appInfo={appInfo} distractionFree={false} enableSchedule={false} />);
    fireEvent.click(screen.getByRole('button', { name: 'Check' }));
    await screen.findByText('Could not check');
    screen.getByText('the update service answered with status 503');
  });
});
