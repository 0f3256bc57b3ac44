// Opening and closing a board's continuous document from the shell.
import type { Backend } from '../native/backend';
import type { BoardSession } from '../native/uiSession';
import { closeContinuousDocument, openContinuousDocument } from './tabs';

export interface ContinuousToggle {
  backend: Pick<Backend, 'continuousWindowIsOpen' | 'openOrFocusContinuousWindow'>;
  boardId: string;
  session: BoardSession;
  /** The card of the tab shown, where an opened document starts. */
  tabCardId: string | null;
  update: (change: (session: BoardSession) => BoardSession) => void;
  record: (event: string) => void;
}

/** The board's continuous document: its own window when one is open, else the tab opened or closed. */
export async function toggleContinuousDocument({ backend, boardId, session, tabCardId, update, record }: ContinuousToggle): Promise<void> {
  try {
    if (await backend.continuousWindowIsOpen(boardId)) {
      await backend.openOrFocusContinuousWindow(boardId);
      return;
    }
  } catch {
    // Without an answer the document opens here.
  }
  if (session.continuousDocumentOpen) return update((s) => closeContinuousDocument(s));
  update((s) => openContinuousDocument(s, tabCardId ?? s.continuousAnchorCardId));
  record('view_continuous');
  record('edit_mode_continuous');
}
