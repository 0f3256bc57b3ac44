// The tutorial project: "New Tutorial Project" (a fresh copy, or the one saved earlier) and the
// first-run tip that tells where the tutorial is found later.
import { BookOpen, FolderOpen, X } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { whileBusy } from '../kit/busyControl';
import { Button } from '../kit/Button';
import { ModalDialog } from '../kit/Dialog';
import { WithTooltip } from '../kit/Tooltip';
import { FolderField } from '../kit/FolderField';
import type { WorkspaceState } from '../native/types';

export const TUTORIAL_NAME = 'Getting Started Tutorial';

export function TutorialTipDialog({ onContinue }: { onContinue: () => void }) {
  return (
    <ModalDialog label="Tutorial tip" level={40}>
      <p className="px-5 pt-5 text-sm text-ink">
        You can open the interactive tutorial anytime from <strong>Help → New Tutorial Project</strong>.
      </p>
      <div className="flex justify-end p-5">
        <Button type="button" variant="primary" size="md" onClick={onContinue} autoFocus>
          Continue
        </Button>
      </div>
    </ModalDialog>
  );
}

export function NewTutorialProjectDialog({
  backend,
  onClose,
  onWorkspace,
}: {
  backend: Backend;
  onClose: () => void;
  onWorkspace: (state: WorkspaceState) => void;
}) {
  const [name, setName] = useState(TUTORIAL_NAME);
  const [folder, setFolder] = useState('');
  const [existing, setExisting] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const open = useRef(true);
  const nameRef = useRef<HTMLInputElement>(null);

  const suggestName = async (parent: string) => {
    const suggested: string = await backend.suggestTutorialProjectName(parent);
    if (open.current) setName(suggested);
  };

  useEffect(() => {
    open.current = true;
    nameRef.current?.focus();
    Promise.all([
      backend.suggestedNewProjectParent().catch(() => null),
      backend.existingTutorialProject().catch(() => null),
    ]).then(([parent, saved]: [string | null, string | null]) => {
      if (!open.current) return;
      setFolder(parent ?? '');
      setExisting(saved);
      if (parent) suggestName(parent).catch(() => {});
    });
    return () => {
      open.current = false;
    };
    // Asked once when the dialog opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  const run = async (call: () => Promise<WorkspaceState>) => {
    setBusy(true);
    setError(null);
    try {
      onWorkspace(await call());
    } catch (failure) {
      setError(String(failure));
      setBusy(false);
    }
  };
  const canCreate = name.trim() !== '' && folder !== '' && !busy;
  const create = () =>
    canCreate &&
    run(async () => {
      const state: WorkspaceState = await backend.createTutorialProject(folder, name.trim());
      backend.recordNewProjectParent(folder).catch(() => {});
      return state;
    });

  return (
    <ModalDialog label="New Tutorial Project" level={40} as="form" className="w-[min(480px,94vw)]" onSubmit={create}>
      <header className="flex items-start gap-3 px-5 pt-4">
        <BookOpen aria-hidden className="mt-0.5 size-5 text-accent" />
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold">New Tutorial Project</h2>
          <p className="mt-1 text-sm text-ink-muted">Create a fresh interactive tutorial, or open one you already saved.</p>
        </div>
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={onClose}>
          <X />
        </Button>
      </header>
      <div className="flex flex-col gap-3 px-5 py-4 text-sm">
        {existing && (
          <button
            type="button"
            {...whileBusy(busy)}
            className="self-start text-accent underline-offset-2 hover:underline"
            onClick={() => run(() => backend.openProject(existing))}
          >
            Open existing tutorial
          </button>
        )}
        <label className="flex flex-col gap-1">
          <span className="text-[12px] font-medium uppercase tracking-wide text-ink-muted">Project name</span>
          <input
            ref={nameRef}
            value={name}
            onChange={(e) => setName(e.target.value)}
            className="h-9 rounded-md border border-line bg-surface px-2.5 text-ink"
          />
        </label>
        <FolderField folder={folder}>
          <WithTooltip text="Choose folder">
            <Button
              type="button"
              variant="outline"
              size="icon"
              aria-label="Choose folder"
              className="size-9"
              onClick={async () => {
                try {
                  const chosen: string | null = await backend.chooseFolder();
                  if (!chosen || !open.current) return;
                  setFolder(chosen);
                  await suggestName(chosen);
                } catch (failure) {
                  setError(String(failure));
                }
              }}
            >
              <FolderOpen />
            </Button>
          </WithTooltip>
        </FolderField>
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
        <Button type="submit" variant="primary" size="md" disabled={name.trim() === '' || folder === ''} {...whileBusy(busy)}>
          Create
        </Button>
      </footer>
    </ModalDialog>
  );
}
