// Told when a publish is done: which file was written and in which folder, with the file and
// its folder to open in the desktop's applications and the path to copy.
import { CircleCheck } from 'lucide-react';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import { Button } from '../kit/Button';
import { NoticeBar } from '../kit/NoticeBar';
import { splitPublishedPath } from './publishRules';

/** How long the notice of a publish stays when the author leaves it alone. */
export const PUBLISHED_NOTICE_LIFETIME_MS = 8000;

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

/** The notice of a publish, in the window's notice stack: it leaves after a while unless the author is on it. */
export function PublishedNoticeBar({ backend, path, onDismiss, onError }: PublishedNoticeProps) {
  const { text, buttons } = publishedParts(backend, path, onError);
  return (
    <NoticeBar label="Published" icon={<CircleCheck aria-hidden />} actions={buttons} onDismiss={onDismiss} lifetimeMs={PUBLISHED_NOTICE_LIFETIME_MS}>
      {text}
    </NoticeBar>
  );
}
