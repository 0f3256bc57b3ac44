// A window's update controller: its scheduled and user-started checks, the install, the chip,
// the toast and, in the main window, the one-time notice after an update.
import { useCallback, useEffect, useRef, useState } from 'react';
import type { AppInfo } from '../../native/types';
import { OFFLINE_MESSAGE, type UpdateCheckResult } from '../../native/updates';

export const FIRST_CHECK_DELAY_MS = 10_000;
export const CHECK_INTERVAL_MS = 21_600_000;
export const INSTALL_FAILED_MESSAGE = 'The update could not be installed. Try again from Help or Update available.';

export interface UpdateToastState {
  kind: 'progress' | 'error' | 'applied';
  message: string;
  notesUrl?: string;
}

export interface UpdateBackend {
  checkForUpdates: () => Promise<UpdateCheckResult>;
  fetchReleaseNotesUrl: (version: string) => Promise<string | null>;
  getAppPreferences: () => Promise<Record<string, unknown>>;
  updateAppPreferences: (changes: Record<string, unknown>) => Promise<unknown>;
  openExternalUrl: (url: string) => Promise<unknown>;
}

export interface UpdateControllerInputs {
  backend: UpdateBackend;
  appInfo: AppInfo | null | undefined;
  distractionFree: boolean;
  enableSchedule?: boolean;
  enableCelebration?: boolean;
  /** Whether the update dialog is open, as the window holds it. It checks each time it opens. */
  dialogOpen: boolean;
  onDialogOpenChange: (open: boolean) => void;
}

const e2eStart = () => new URLSearchParams(window.location.search).get('e2e') === '1';

export function useUpdateController({
  backend,
  appInfo,
  distractionFree,
  enableSchedule = true,
  enableCelebration = true,
  dialogOpen,
  onDialogOpenChange,
}: UpdateControllerInputs) {
  const [checking, setChecking] = useState(false);
  // The dialog shows its check running from the moment it opens; the check starts below.
  const [shownOpen, setShownOpen] = useState(dialogOpen);
  if (shownOpen !== dialogOpen) {
    setShownOpen(dialogOpen);
    if (dialogOpen) setChecking(true);
  }
  const [result, setResult] = useState<UpdateCheckResult | null>(null);
  const [chipWanted, setChipWanted] = useState(false);
  const [toast, setToast] = useState<UpdateToastState | null>(null);
  const installRunning = useRef(false);
  const chipDismissed = useRef(false);
  const noticeRecorded = useRef(false);
  const latest = useRef<UpdateCheckResult | null>(null);
  const live = useRef({ backend, version: appInfo?.version });
  live.current = { backend, version: appInfo?.version };

  const check = useCallback(async (foreground: boolean) => {
    if (foreground) setChecking(true);
    try {
      const answer = await live.current.backend.checkForUpdates();
      latest.current = answer;
      setResult(answer);
      if (!foreground) {
        chipDismissed.current = false;
        setChipWanted(answer.status === 'available');
      } else if (answer.status === 'available' && !chipDismissed.current) {
        setChipWanted(true);
      }
    } catch {
      const offline: UpdateCheckResult = { status: 'offline', message: OFFLINE_MESSAGE };
      latest.current = offline;
      setResult(offline);
      if (!foreground) setChipWanted(false);
    } finally {
      if (foreground) setChecking(false);
    }
  }, []);

  useEffect(() => {
    if (dialogOpen) void check(true);
  }, [dialogOpen, check]);

  useEffect(() => {
    if (!enableSchedule) return;
    const first = window.setTimeout(() => void check(false), e2eStart() ? 0 : FIRST_CHECK_DELAY_MS);
    const every = window.setInterval(() => void check(false), CHECK_INTERVAL_MS);
    return () => {
      window.clearTimeout(first);
      window.clearInterval(every);
    };
  }, [enableSchedule, check]);

  // Only the version is written, in one step of the store, so that a preference another window
  // or the author stores meanwhile is kept.
  const storeCelebrated = useCallback(async (version: string) => {
    await live.current.backend.updateAppPreferences({ lastCelebratedAppVersion: version });
  }, []);

  // The after-update notice, once per start of the window.
  const noticeLooked = useRef(false);
  const version = appInfo?.version;
  useEffect(() => {
    if (!enableCelebration || !version || noticeLooked.current) return;
    noticeLooked.current = true;
    void (async () => {
      const preferences = await live.current.backend.getAppPreferences();
      const stored = preferences.lastCelebratedAppVersion as string | null | undefined;
      if (stored === null || stored === undefined) return storeCelebrated(version);
      if (stored === '' || stored === version) return;
      const notesUrl = await live.current.backend.fetchReleaseNotesUrl(version).catch(() => null);
      setToast({ kind: 'applied', message: `Update applied (${version})`, ...(notesUrl ? { notesUrl } : {}) });
    })().catch(() => {});
  }, [enableCelebration, version, storeCelebrated]);

  // The notice counts as shown once it is visible.
  useEffect(() => {
    if (toast?.kind !== 'applied' || distractionFree || noticeRecorded.current || !version) return;
    noticeRecorded.current = true;
    void storeCelebrated(version).catch(() => {});
  }, [toast, distractionFree, version, storeCelebrated]);

  const closeDialog = useCallback(() => onDialogOpenChange(false), [onDialogOpenChange]);
  const hideChipUntilNextCheck = useCallback(() => {
    chipDismissed.current = true;
    setChipWanted(false);
    onDialogOpenChange(false);
  }, [onDialogOpenChange]);

  const install = useCallback(async () => {
    const current = latest.current;
    if (current?.status !== 'available' || installRunning.current) return;
    installRunning.current = true;
    onDialogOpenChange(false);
    try {
      await current.install((step) =>
        setToast({ kind: 'progress', message: step === 'downloading' ? 'Downloading update…' : 'Installing update…' }),
      );
    } catch {
      setToast({ kind: 'error', message: INSTALL_FAILED_MESSAGE });
    } finally {
      installRunning.current = false;
    }
  }, [onDialogOpenChange]);

  const acknowledgeApplied = useCallback(() => {
    const running = live.current.version;
    if (!running) return;
    void storeCelebrated(running).catch(() => {});
    setToast(null);
  }, [storeCelebrated]);

  const dismissToast = useCallback(() => {
    if (toast?.kind === 'applied') acknowledgeApplied();
    else setToast(null);
  }, [toast, acknowledgeApplied]);

  return {
    dialogOpen,
    checking,
    result,
    showChip: chipWanted && !distractionFree,
    toast: distractionFree ? null : toast,
    runningVersion: appInfo?.version ?? '',
    openDialog: () => onDialogOpenChange(true),
    closeDialog,
    hideChipUntilNextCheck,
    install: () => void install(),
    dismissToast,
    openReleaseNotes: (url: string) => {
      void live.current.backend.openExternalUrl(url).catch(() => {});
      dismissToast();
    },
  };
}

export type UpdateController = ReturnType<typeof useUpdateController>;
