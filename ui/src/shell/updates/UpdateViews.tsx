// The update dialog, the "Update available" chip of the title bar and the update notice.
import { Download } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { Button } from '../../kit/Button';
import { ModalDialog } from '../../kit/Dialog';
import { NoticeBar } from '../../kit/NoticeBar';
import type { UpdateController } from './useUpdateController';

function dialogText(c: UpdateController): { heading: string; text: string } {
  const r = c.result;
  if (c.checking || !r) return { heading: 'Check for updates', text: c.checking ? 'Checking…' : '' };
  if (r.status === 'up-to-date') return { heading: 'You are up to date', text: 'You are running the latest version.' };
  if (r.status === 'available') {
    return {
      heading: 'An update is available',
      text: `Version ${r.version} is ready. You are currently running ${c.runningVersion}.`,
    };
  }
  return { heading: 'Could not check', text: r.message };
}

export function UpdateDialog({ controller: c }: { controller: UpdateController }) {
  const available = !c.checking && c.result?.status === 'available';
  const close = available ? c.hideChipUntilNextCheck : c.closeDialog;
  // Escape closes the dialog as it stands when the key is pressed.
  const closeNow = useRef(close);
  closeNow.current = close;
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      closeNow.current();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, []);
  const { heading, text } = dialogText(c);
  return (
    <ModalDialog label="Check for updates" level={50}>
      <div className="p-5">
        <h2 className="text-[15px] font-semibold">{heading}</h2>
        {text && <p className="mt-2 text-sm text-ink-muted">{text}</p>}
        <div className="mt-5 flex justify-end gap-2">
          {available ? (
            <>
              <Button type="button" variant="outline" size="md" onClick={c.hideChipUntilNextCheck}>
                Not now
              </Button>
              <Button type="button" variant="primary" size="md" autoFocus onClick={c.install}>
                Download and install
              </Button>
            </>
          ) : (
            <Button type="button" variant="outline" size="md" autoFocus onClick={c.closeDialog}>
              Close
            </Button>
          )}
        </div>
      </div>
    </ModalDialog>
  );
}

export function UpdateAvailableChip({ controller }: { controller: UpdateController }) {
  return (
    <button
      type="button"
      aria-label="Update available"
      onClick={controller.openDialog}
      className="titlebar-no-drag inline-flex h-6 items-center gap-1 rounded-full bg-accent/15 px-2.5 text-[11px] font-medium text-accent hover:bg-accent/25"
    >
      <Download className="size-3.5" aria-hidden />
      Update available
    </button>
  );
}

export function UpdateToast({ controller: c, offerNotes }: { controller: UpdateController; offerNotes: boolean }) {
  const toast = c.toast;
  if (!toast) return null;
  return (
    <NoticeBar
      label={toast.message}
      icon={<Download aria-hidden />}
      actions={
        offerNotes &&
        toast.kind === 'applied' &&
        toast.notesUrl && (
          <Button type="button" variant="accent" size="sm" onClick={() => c.openReleaseNotes(toast.notesUrl!)}>
            View the latest release notes
          </Button>
        )
      }
      onDismiss={c.dismissToast}
    >
      <span className="font-medium">{toast.message}</span>
    </NoticeBar>
  );
}
