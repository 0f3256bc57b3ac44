// The native records the board views read, in the form the workspace state carries them.
import type { Board, Card, Column, Project } from './types';

export type SectionChildren = { type: 'columns'; columnIds: string[] } | { type: 'sections'; items: SectionNode[] };

export interface SectionNode {
  id: string;
  name: string;
  children: SectionChildren;
}

export type FieldKind = { type: 'text' | 'longText' | 'number' | 'flag' | 'list' } | { type: 'select'; options: string[] };

export interface FieldSchema {
  key: string;
  label: string;
  kind: FieldKind;
}

export type FieldValue = boolean | number | string | string[];

export type BoardBackground =
  | { type: 'themeDefault' }
  | { type: 'color'; value: string }
  | { type: 'gradient'; presetId: string }
  | { type: 'pattern'; presetId: string }
  | { type: 'image'; path: string };

export interface BoardSettings {
  cardFaceFields: string[];
  emphasizedFields: string[];
  publish: { columns: string[]; includeFields: string[]; emptyBodyPlaceholder?: string | null; [other: string]: unknown };
  background?: BoardBackground | null;
  alwaysOpenCardsAsTabs?: boolean | null;
  bodyScaffoldMarkdown?: string | null;
  showAssociatedImages?: boolean;
  mentionHighlightColor?: string | null;
  [other: string]: unknown;
}

export type TimelineItem = { kind: 'label'; id: string; text: string } | { kind: 'card'; cardId: string };

export interface TimelineFieldFilter {
  fieldKey: string;
  selectedValues: string[];
}

export interface TimelineState {
  orientation?: 'vertical' | 'horizontal';
  zoom?: number;
  fieldFilter?: TimelineFieldFilter | null;
  items?: TimelineItem[];
  issuesReport?: unknown[];
}

export type FilterCriterion =
  | { type: 'fieldMatch'; field: string; kind: 'exact' | 'contains' | 'startsWith'; value: string }
  | { type: 'onBoard'; boardId: string }
  | { type: 'notOnAnyBoard' };

export interface SavedFilter {
  id: string;
  name: string;
  criteria: FilterCriterion[];
}

export interface BoardRecord extends Omit<Board, 'settings' | 'timeline' | 'columns'> {
  columns: Column[];
  settings: BoardSettings;
  sections?: SectionNode | null;
  timeline?: TimelineState | null;
}

/** A project's text expansion: typing the trigger puts the replacement in its place. */
export interface TextExpansion {
  trigger: string;
  replacement: string;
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
