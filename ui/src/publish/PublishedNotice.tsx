// Told when a publish is done: which file was written and in which folder, with the file and
// its folder to open in the desktop's applications and the path to copy.
import { CircleCheck } from 'lucide-react';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import { Button } from '../kit/Button';
import { DismissButton, NoticeBar } from '../kit/NoticeBar';
import { splitPublishedPath } from './publishRules';

/** How long the main window's notice of a publish stays when the author leaves it alone. */
export const PUBLISHED_NOTICE_LIFETIME_MS = 15000;

function publishedParts(backend: Backend, path: string, onError: (message: string) => void) {
  const { file, folder } = splitPublishedPath(path);
  const open = (inFolder: boolean) => {
    backend.openPublishedFile(path, inFolder).catch((failure: unknown) => onError(messageOf(failure)));
  };
  const buttons = (
    <>
      <Button type="button" variant="primary" size="sm" onClick={() => open(false)}>
        Open file
      </Button>
      {folder && (
        <Button type="button" variant="outline" size="sm" onClick={() => open(true)}>
          Open folder
        </Button>
      )}
      <Button type="button" variant="outline" size="sm" onClick={() => void navigator.clipboard?.writeText(path).catch(() => {})}>
        Copy path
      </Button>
    </>
  );
  const text = (
    <>
      <p className="font-medium">
        Published <span className="break-all">{file}</span>
      </p>
      {folder && (
        <p className="text-[13px] text-ink-muted">
          Saved in <span data-published-folder className="select-text break-all text-ink">{folder}</span>
        </p>
      )}
    </>
  );
  return { text, buttons };
}

interface PublishedNoticeProps {
  backend: Backend;
  path: string;
  onDismiss: () => void;
  onError: (message: string) => void;
}

/** The notice in a window of its own: over the window's lower right corner until dismissed. */
export function PublishedNotice({ backend, path, onDismiss, onError, className = 'bottom-10' }: PublishedNoticeProps & { className?: string }) {
  const { text, buttons } = publishedParts(backend, path, onError);
  return (
    <div
      role="status"
      aria-label="Published"
      className={`absolute right-4 z-20 flex w-[min(30rem,calc(100vw-2rem))] items-start gap-3 rounded-lg border border-line bg-raised px-4 py-3 text-sm text-ink shadow-lg ${className}`}
    >
      <CircleCheck aria-hidden className="mt-0.5 size-4 shrink-0 text-accent" />
      <div className="flex min-w-0 flex-1 flex-col gap-1">
        {text}
        <div className="mt-1 flex flex-wrap gap-2">
          {buttons}
          <DismissButton onDismiss={onDismiss} />
        </div>
      </div>
    </div>
  );
}

/** The notice in a project window: a strip above the status bar that leaves after a while. */
export function PublishedNoticeBar({ backend, path, onDismiss, onError }: PublishedNoticeProps) {
  const { text, buttons } = publishedParts(backend, path, onError);
  return (
    <NoticeBar label="Published" icon={<CircleCheck aria-hidden />} actions={buttons} onDismiss={onDismiss} lifetimeMs={PUBLISHED_NOTICE_LIFETIME_MS}>
      {text}
    </NoticeBar>
  );
}
