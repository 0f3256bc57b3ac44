// Usage reports: the first-run consent, the settings' privacy section and "Report an Issue".
import { X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { whileBusy } from '../kit/busyControl';
import { ModalDialog } from '../kit/Dialog';
import type { AppPreferences } from '../native/preferences';

export function UsageReportsDialog({ onAnswer }: { onAnswer: (enable: boolean) => void }) {
  return (
    <ModalDialog label="Usage reports" level={40} className="w-[min(440px,94vw)]">
      <header className="flex items-start gap-3 px-5 pt-4">
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold">Usage reports</h2>
          <p className="mt-1 text-sm text-ink-muted">
            Norvi can send usage and error reports; they never contain your story text. You can change this later in
            Application Settings → Privacy.
          </p>
        </div>
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={() => onAnswer(false)}>
          <X />
        </Button>
      </header>
      <div className="flex flex-col gap-2 p-5">
        <Button type="button" variant="primary" size="md" className="w-full" onClick={() => onAnswer(true)}>
          Enable reports
        </Button>
        <Button type="button" variant="ghost" size="md" className="w-full" onClick={() => onAnswer(false)}>
          Not now
        </Button>
      </div>
    </ModalDialog>
  );
}

export function PrivacySettingsPane({
  backend,
  preferences,
  onPreferencesChange,
  onError,
}: {
  backend: Backend;
  preferences: AppPreferences;
  onPreferencesChange: (next: AppPreferences) => void;
  onError: (message: string | null) => void;
}) {
  const on = preferences.telemetryEnabled === true;
  const setting = { scope: 'application', setting_id: 'telemetryEnabled' };
  const toggle = async () => {
    const value = !on;
    if (!value) {
      backend.recordAppEvent('telemetry_opt_out').catch(() => {});
      backend.recordAppEvent('setting_changed', setting).catch(() => {});
    }
    try {
      onError(null);
      onPreferencesChange(await backend.updateAppPreferences({ telemetryEnabled: value }));
    } catch (failure) {
      onError(String(failure));
      return;
    }
    if (value) {
      backend.recordAppEvent('telemetry_opt_in').catch(() => {});
      backend.recordAppEvent('setting_changed', setting).catch(() => {});
    }
  };
  return (
    <section aria-labelledby="privacy-heading" className="flex flex-col gap-3">
      <h3 id="privacy-heading" className="text-sm font-semibold">
        Privacy
      </h3>
      <p className="text-sm text-ink-muted">
        Usage and error reports are off until you turn them on. Diagnostic logs stay on this computer unless you attach them
        to a report.
      </p>
      <button
        type="button"
        role="checkbox"
        aria-checked={on}
        aria-label="Share usage and error reports"
        onClick={toggle}
        className="flex items-center gap-2 self-start text-sm"
      >
        <span
          aria-hidden
          className={`flex size-4 items-center justify-center rounded-sm border text-[11px] ${on ? 'border-accent bg-accent text-black' : 'border-line bg-surface'}`}
        >
          {on ? '✓' : ''}
        </span>
        Share usage and error reports
      </button>
    </section>
  );
}

export function ReportIssueDialog({ backend, onClose }: { backend: Backend; onClose: () => void }) {
  const [title, setTitle] = useState('');
  const [description, setDescription] = useState('');
  const [email, setEmail] = useState('');
  const [includeLog, setIncludeLog] = useState(true);
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState(false);
  const titleRef = useRef<HTMLInputElement>(null);
  useEffect(() => titleRef.current?.focus(), []);
  const blank = title.trim() === '' || description.trim() === '';

  const submit = async () => {
    if (blank || submitting) return;
    setSubmitting(true);
    setError(null);
    try {
      await backend.submitIssueReport({
        title: title.trim(),
        description: description.trim(),
        contactEmail: email.trim() || null,
        includeLog,
      });
      setSent(true);
    } catch (failure) {
      setError(String(failure));
      setSubmitting(false);
    }
  };

  const field = 'rounded-md border border-line bg-surface px-2.5 py-1.5 text-sm text-ink';
  return (
    <ModalDialog label="Report an Issue" level={40} as="form" className="w-[min(480px,94vw)]" onSubmit={submit}>
      <header className="flex items-start gap-3 px-5 pt-4">
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold">Report an Issue</h2>
          {!sent && (
            <p className="mt-1 text-sm text-ink-muted">
              Send an issue report to Norvi. All information sent is kept private and confidential.
            </p>
          )}
        </div>
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={onClose}>
          <X />
        </Button>
      </header>
      {sent ? (
        <div className="flex flex-col gap-4 p-5">
          <p className="text-sm">Thank you. Your report was sent.</p>
          <Button type="button" variant="primary" size="md" className="self-end" onClick={onClose}>
            Close
          </Button>
        </div>
      ) : (
        <>
          <div className="flex flex-col gap-3 px-5 py-4">
            <label className="flex flex-col gap-1 text-sm">
              Title
              <input ref={titleRef} value={title} onChange={(e) => setTitle(e.target.value)} className={field} />
            </label>
            <label className="flex flex-col gap-1 text-sm">
              Description
              <textarea rows={5} value={description} onChange={(e) => setDescription(e.target.value)} className={field} />
            </label>
            <label className="flex flex-col gap-1 text-sm">
              Contact email
              <input type="email" value={email} onChange={(e) => setEmail(e.target.value)} className={field} />
            </label>
            <label className="flex items-center gap-2 text-sm">
              <input type="checkbox" checked={includeLog} onChange={(e) => setIncludeLog(e.target.checked)} />
              Include log file
            </label>
            {error && (
              <p role="alert" className="text-[12px] text-red-400">
                {error}
              </p>
            )}
          </div>
          <footer className="flex justify-end gap-2 border-t border-line px-5 py-3">
            <Button type="button" variant="ghost" size="md" onClick={onClose}>
              Cancel
            </Button>
            <Button type="submit" variant="primary" size="md" disabled={blank} {...whileBusy(submitting)}>
              Submit
            </Button>
          </footer>
        </>
      )}
    </ModalDialog>
  );
}
