// The links a transcript's items may open: a card's body at a line, a board, an outside page.
import type { Project } from '../native/types';

export interface TranscriptLinks {
  project: Project | null;
  onOpenCardBodyLocation?: (cardId: string, line: number | null) => void;
  onOpenBoard?: (boardId: string) => void;
  /** A Timeline board, or a card on it, named by the report of its chronology. */
  onOpenTimelineEntity?: (boardId: string, cardId: string | null) => void;
  onOpenExternal?: (url: string) => void;
}
