// The "New Timeline" dialog: a name for an empty timeline, or a Story board to generate one from.
import { CalendarClock } from 'lucide-react';
import { useState } from 'react';
import type { Backend } from '../native/backend';
import { Button } from '../kit/Button';
import { Buttons, fieldClass, ModalDialog, useInitialFocus } from '../kit/Dialog';
import { defaultTimelineName } from './timeline';
import type { BoardRecord, ProjectRecord } from '../native/records';

/** Story boards by role; else boards without a role named "story"; else every board. */
export function storySourceBoards(boards: readonly BoardRecord[]): BoardRecord[] {
  const byRole = boards.filter((b) => b.role === 'story');
  if (byRole.length) return byRole;
  const byName = boards.filter((b) => !b.role && b.name.trim().toLowerCase() === 'story');
  return byName.length ? byName : [...boards];
}

export function NewTimelineDialog({
  backend,
  project,
  onCreate,
  onGenerate,
  onOpenSettings,
  onClose,
  onError,
}: {
  backend: Backend;
  project: ProjectRecord;
  onCreate: (name: string) => void;
  onGenerate: (sourceBoardId: string) => void;
  onOpenSettings: () => void;
  onClose: () => void;
  onError: (message: string | null) => void;
}) {
  const [step, setStep] = useState<'setup' | 'source' | 'unconfigured'>('setup');
  const [name, setName] = useState(() => defaultTimelineName(project.boards));
  const nameField = useInitialFocus<HTMLInputElement>();
  const sources = storySourceBoards(project.boards);
  const [source, setSource] = useState(sources[0]?.id ?? '');
  const cancel = (
    <Button type="button" variant="ghost" size="md" onClick={onClose}>
      Cancel
    </Button>
  );
  return (
    <ModalDialog label="New Timeline" as="form" className="w-[min(480px,94vw)]" onSubmit={() => step === 'setup' && name.trim() && onCreate(name.trim())}>
      <div className="flex flex-col gap-4 p-5">
        <p className="flex items-center gap-1.5 text-[12px] font-semibold uppercase tracking-wide text-accent">
          <CalendarClock aria-hidden className="size-4" /> Timeline
        </p>
        {step === 'setup' && (
          <>
            <div>
              <h2 className="text-base font-semibold text-ink">New Timeline</h2>
              <p className="mt-1 text-sm text-ink-muted">Build a chronology by hand or ask AI to propose one from Story.</p>
            </div>
            <label className="flex flex-col gap-1.5 text-sm text-ink-muted">
              Name
              <input ref={nameField} aria-label="Name" className={fieldClass} value={name} onChange={(e) => setName(e.target.value)} />
            </label>
            <dl className="grid gap-2 text-sm">
              <div>
                <dt className="font-medium text-ink">Generate from Story</dt>
                <dd className="text-ink-muted">Let AI propose labels, existing Story cards, dates, and issues for review.</dd>
              </div>
              <div>
                <dt className="font-medium text-ink">Start empty</dt>
                <dd className="text-ink-muted">Create a blank Timeline and add events by hand.</dd>
              </div>
            </dl>
            <Buttons>
              {cancel}
              <Button
                type="button"
                variant="outline"
                size="md"
                onClick={async () => {
                  onError(null);
                  try {
                    const providers = (await backend.aiProviders()) as unknown[];
                    setStep(Array.isArray(providers) && providers.length > 0 ? 'source' : 'unconfigured');
                  } catch {
                    setStep('unconfigured');
                  }
                }}
              >
                Generate from story
              </Button>
              <Button type="submit" variant="primary" size="md" disabled={!name.trim()}>
                Create
              </Button>
            </Buttons>
          </>
        )}
        {step === 'unconfigured' && (
          <>
            <h2 className="text-base font-semibold text-ink">Connect AI to generate a timeline</h2>
            <p className="text-sm text-ink-muted">
              Connect a provider in Settings → AI to generate from a Story board. Empty Timelines and hand editing still work without AI.
            </p>
            <Buttons>
              {cancel}
              <Button type="button" variant="primary" size="md" onClick={onOpenSettings}>
                Open Settings
              </Button>
            </Buttons>
          </>
        )}
        {step === 'source' && (
          <>
            <div>
              <h2 className="text-base font-semibold text-ink">Story board to read</h2>
              <p className="mt-1 text-sm text-ink-muted">Choose the manuscript board whose events should become the Timeline.</p>
            </div>
            <div role="radiogroup" className="flex flex-col gap-1">
              {sources.map((b) => (
                <label key={b.id} className="flex items-center gap-2 text-sm text-ink">
                  <input type="radio" name="timeline-source-board" checked={source === b.id} onChange={() => setSource(b.id)} className="accent-[var(--color-accent)]" />
                  {b.name}
                </label>
              ))}
            </div>
            <Buttons>
              {cancel}
              <Button type="button" variant="primary" size="md" disabled={!source} onClick={() => (onError(null), onGenerate(source))}>
                Generate
              </Button>
            </Buttons>
          </>
        )}
      </div>
    </ModalDialog>
  );
}
