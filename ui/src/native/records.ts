// The native project records as every view of the page reads them, in the form the workspace
// state carries them; the types of native/types.ts name these same records.
import type {
  BoardBackground,
  BoardSettings as NativeBoardSettings,
  Column as NativeColumn,
  FieldSchema,
  SavedFilter,
  SectionNode,
  TimelineFieldFilter,
  TimelineState as NativeTimelineState,
} from './generated/nativeCommands';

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

export type Column = Omit<NativeColumn, 'placements'> & Partial<Pick<NativeColumn, 'placements'>>;

export interface Card {
  id: string;
  title: string;
  body?: string;
  bodyExcerpt?: string;
  bodyWordCount?: number;
  formatting?: 'normal' | 'screenplay' | string;
  fields?: Record<string, unknown>;
  faceColorId?: string | null;
  faceGradientId?: string | null;
  cardImage?: string | null;
}

export interface BoardRecord {
  id: string;
  name: string;
  kind?: 'kanban' | 'timeline' | string;
  role?: string;
  columns: Column[];
  settings: BoardSettings;
  sections?: SectionNode | null;
  timeline?: TimelineState | null;
}

export type CardRecord = Card;

export interface ProjectRecord {
  id?: string;
  name: string;
  boards: BoardRecord[];
  cards: CardRecord[];
  filters?: SavedFilter[];
  fields?: FieldSchema[];
  boardOrder?: string[];
  defaultBoardId?: string | null;
  alwaysOpenCardsAsTabs?: boolean;
  colorThemeId?: string | null;
  commentShortcuts?: boolean | null;
  lineBreaks?: string;
  paragraphIndent?: boolean;
  industryScreenplayTypography?: boolean;
  pageWidth?: string;
  screenplayMode?: boolean;
  /** The project-relative path of the cover image, when the project has one. */
  coverImage?: string | null;
}

export const emptyBoardSettings = (): BoardSettings => ({
  cardFaceFields: [],
  emphasizedFields: [],
  publish: { columns: [], includeFields: [] },
});

/** The board with the members a partial record leaves out taking their defaults. */
export function asBoardRecord(board: BoardRecord): BoardRecord {
  return board.settings && board.columns ? board : { ...board, columns: board.columns ?? [], settings: board.settings ?? emptyBoardSettings() };
}
