// The native records the board views read, in the form the workspace state carries them.
import type {
  BoardBackground,
  BoardSettings as NativeBoardSettings,
  FieldSchema,
  SavedFilter,
  SectionNode,
  TimelineFieldFilter,
  TimelineState as NativeTimelineState,
} from './generated/nativeCommands';
import type { Board, Card, Column, Project } from './types';

export type { BoardBackground, FieldKind, FieldSchema, FieldValue, FilterCriterion, SavedFilter } from './generated/nativeCommands';
export type { SectionChildren, SectionNode, TextExpansion, TimelineFieldFilter, TimelineItem } from './generated/nativeCommands';

/** A board's settings as the views read them: the optional members may also come as null. */
export interface BoardSettings
  extends Pick<NativeBoardSettings, 'cardFaceFields' | 'emphasizedFields'>,
    Partial<Pick<NativeBoardSettings, 'showAssociatedImages'>> {
  publish: { columns: string[]; includeFields: string[]; emptyBodyPlaceholder?: string | null; [other: string]: unknown };
  background?: BoardBackground | null;
  alwaysOpenCardsAsTabs?: boolean | null;
  bodyScaffoldMarkdown?: string | null;
  mentionHighlightColor?: string | null;
  [other: string]: unknown;
}

/** The timeline as the views read it; every member is optional, so a partial record reads too. */
export interface TimelineState extends Partial<Pick<NativeTimelineState, 'orientation' | 'zoom' | 'items'>> {
  fieldFilter?: TimelineFieldFilter | null;
  issuesReport?: unknown[];
}

export interface BoardRecord extends Omit<Board, 'settings' | 'timeline' | 'columns'> {
  columns: Column[];
  settings: BoardSettings;
  sections?: SectionNode | null;
  timeline?: TimelineState | null;
}

export type CardRecord = Card;

export interface ProjectRecord extends Omit<Project, 'boards' | 'cards' | 'filters'> {
  boards: BoardRecord[];
  cards: CardRecord[];
  filters?: SavedFilter[];
  fields?: FieldSchema[];
  screenplayMode?: boolean;
  coverImage?: string | null;
}

/** The shell hands the project in its own narrower form; the board views read the full record. */
export const asProjectRecord = (project: Project): ProjectRecord => project as unknown as ProjectRecord;
export const emptyBoardSettings = (): BoardSettings => ({
  cardFaceFields: [],
  emphasizedFields: [],
  publish: { columns: [], includeFields: [] },
});

/** The board as the views read it; members a partial record leaves out take their defaults. */
export function asBoardRecord(board: Board): BoardRecord {
  const record = board as unknown as BoardRecord;
  return record.settings && record.columns ? record : { ...record, columns: record.columns ?? [], settings: record.settings ?? emptyBoardSettings() };
}
