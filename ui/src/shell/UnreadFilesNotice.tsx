// The notice of the files of the project that Norvi could not read and went on without (a
// conversation left out of the list, a history record out of the timeline, a memory note or a
// side file read as its defaults): each by its path, with what its reader said. The native side
// tells the window whenever that list changes; a dismissed list stays away until it changes.
import { TriangleAlert } from 'lucide-react';
import { useCallback, useEffect, useState } from 'react';
import { NoticeBar } from '../kit/NoticeBar';
import type { Backend } from '../native/backend';
import type { UnreadProjectFile } from '../native/generated/nativeCommands';

export const UNREAD_FILES_TEXT = 'Norvi could not read these files of the project and left them as they are; what they hold is not shown until they read again:';

type UnreadBackend = Pick<Backend, 'listUnreadFiles' | 'subscribeUnreadFiles'>;

/** The files not read of the window's open project, asked on opening and whenever the native side says they changed. */
export function useUnreadFiles(backend: UnreadBackend, projectRoot: string | null) {
  const [files, setFiles] = useState<UnreadProjectFile[]>([]);
  const [dismissed, setDismissed] = useState<string | null>(null);
  useEffect(() => {
    setFiles([]);
    if (projectRoot === null) return;
    let current = true;
    const ask = () =>
      void backend.listUnreadFiles().then(
        (listed) => current && setFiles(listed),
        () => {},
      );
    const stop = backend.subscribeUnreadFiles(ask);
    ask();
    return () => {
      current = false;
      stop();
    };
  }, [backend, projectRoot]);
  const key = JSON.stringify(files);
  const shown = files.length > 0 && dismissed !== key ? files : [];
  const dismiss = useCallback(() => setDismissed(key), [key]);
  return { files: shown, dismiss };
}

export function UnreadFilesNotice({ files, onDismiss }: { files: readonly UnreadProjectFile[]; onDismiss: () => void }) {
  if (files.length === 0) return null;
  return (
    <NoticeBar label="Files not read" tone="error" data-unread-files="" icon={<TriangleAlert aria-hidden />} onDismiss={onDismiss}>
      <div className="min-w-0">
        <p>{UNREAD_FILES_TEXT}</p>
        <ul className="mt-1 max-h-24 overflow-y-auto">
          {files.map((file) => (
            <li key={file.path} className="break-words">
              <span className="font-mono">{file.path}</span> ({file.kind}): {file.reason}
            </li>
          ))}
        </ul>
      </div>
    </NoticeBar>
  );
}
