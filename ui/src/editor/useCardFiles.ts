// Files put into a card: attachments dropped or pasted, a file or image chosen with the system's
// dialog and put in at the caret, and the card's own image set or cleared.
import type { Editor } from '@tiptap/core';
import { type MutableRefObject, useCallback, useRef, useState } from 'react';
import { messageOf } from '../native/errors';
import type { WorkspaceState } from '../native/types';
import { setWorkspace } from '../workspace/workspaceStore';
import { chosenFile, type IncomingFile, storeAttachments } from './attachments';
import { IMAGE_EXTENSIONS, readCardBody } from './bodyFormat';
import type { PageDisplay } from './BodyEditor';
import type { CardEditorProps } from './cardEditorTypes';
import type { CardText } from './useCardText';

export function useCardFiles(
  live: MutableRefObject<CardEditorProps>,
  editor: Editor | null,
  display: PageDisplay,
  { rawLive }: Pick<CardText, 'rawLive'>,
) {
  const { backend, projectRoot } = live.current;
  const chooseFilesRef = useRef<(kind: 'file' | 'image') => Promise<void>>(async () => {});
  const [imageOpen, setImageOpen] = useState(false);

  const insertFiles = useCallback(
    async (files: IncomingFile[]) => {
      if (!editor) return;
      try {
        const texts = await storeAttachments(files, (name, bytes) => backend.storeCardAttachment(name, bytes));
        const html = readCardBody(texts.join('\n\n'), display.lineBreaks !== 'markdown', projectRoot);
        editor.chain().focus().insertContent(html).run();
      } catch (failure) {
        live.current.onError(messageOf(failure));
      }
    },
    [editor, backend, display.lineBreaks, projectRoot],
  );

  /** Asks for a file (any, or an image) with the system's dialog and puts it in at the caret. */
  const chooseFiles = useCallback(
    async (kind: 'file' | 'image') => {
      if (!editor || rawLive.current.raw) return;
      try {
        const filters = kind === 'image' ? [{ name: 'Image', extensions: IMAGE_EXTENSIONS }] : null;
        const path = (await backend.chooseOpenFile(filters)) as string | null;
        if (path) await insertFiles([chosenFile(path, () => backend.readFileBytes(path))]);
      } catch (failure) {
        live.current.onError(messageOf(failure));
      }
    },
    [editor, backend, insertFiles],
  );
  chooseFilesRef.current = chooseFiles;

  /** Sets or clears the card's image; the dialog closes once the project holds the change. */
  const changeImage = async (change: () => Promise<WorkspaceState>) => {
    live.current.onError(null);
    try {
      setWorkspace(await change());
      setImageOpen(false);
    } catch (failure) {
      live.current.onError(messageOf(failure));
    }
  };

  return { insertFiles, chooseFilesRef, imageOpen, setImageOpen, changeImage };
}
