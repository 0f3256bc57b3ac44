// The rules of the import dialog that need no screen: the source kinds with their texts, the
// project name proposed for a source, the review summary, the footer hint, the target of an
// import into the open project and the copy-progress value a new-project import starts from.
import type {
  ImportBoard as NativeImportBoard,
  ImportCard as NativeImportCard,
  ImportColumn as NativeImportColumn,
  ImportPlan as NativeImportPlan,
  ImportResult as NativeImportResult,
  ImportSkip,
} from '../native/generated/nativeCommands';
import type { Board, WorkspaceState } from '../native/types';

export type ImportMode = 'new-project' | 'file';

export type ImportSourceKind = NativeImportPlan['source'];

export type DocxSplitOption = NonNullable<NativeImportPlan['suggestedDocxSplit']>;

export type { ImportSkip };

// The plan's records as far as the dialog reads them; every other member is carried along as it came.
export interface ImportCard extends Pick<NativeImportCard, 'title'> {
  [member: string]: unknown;
}

export interface ImportColumn extends Omit<NativeImportColumn, 'cards'> {
  cards: ImportCard[];
}

export interface ImportBoard extends Pick<NativeImportBoard, 'name'> {
  columns: ImportColumn[];
  [member: string]: unknown;
}

/** A preview's answer. The dialog shows it and hands it back to the native side unchanged. */
export interface ImportPlan
  extends Pick<NativeImportPlan, 'source' | 'title' | 'suggestedDocxSplit'>,
    Partial<Pick<NativeImportPlan, 'warnings' | 'skipped'>> {
  boards: ImportBoard[];
  [member: string]: unknown;
}

export interface ImportResult extends Omit<NativeImportResult, 'workspace'> {
  workspace: WorkspaceState;
}

interface SourceKindEntry {
  kind: ImportSourceKind;
  label: string;
  description: string;
  /** The label and description in mode "file", where they differ. */
  fileLabel?: string;
  fileDescription?: string;
}

const SOURCE_KINDS: readonly SourceKindEntry[] = [
  {
    kind: 'docx',
    label: 'Microsoft Word / Google Docs (.docx)',
    description: 'Import a Word document or a Google Doc downloaded as DOCX.',
  },
  { kind: 'epub', label: 'EPUB (.epub)', description: 'Import an ebook with its reading order, metadata, and images.' },
  { kind: 'html', label: 'HTML / MHTML', description: 'Import one HTML or MHTML file, or a folder of linked HTML files.' },
  {
    kind: 'scrivener',
    label: 'Scrivener',
    description: 'Import a Scrivener project folder and preserve its binder structure.',
    fileDescription: 'Import one Scrivener project package into this project.',
  },
  {
    kind: 'obsidian',
    label: 'Obsidian / Longform',
    description: 'Import an Obsidian vault, including Longform manuscript order.',
    fileDescription: 'Import one Obsidian vault into this project.',
  },
  {
    kind: 'ulysses',
    label: 'Ulysses External Folder / Markdown',
    description: 'Import a Ulysses External Folder or Markdown export.',
    fileLabel: 'Markdown (.md)',
    fileDescription: 'Import one Markdown file as a card. Other files in the same folder are left alone.',
  },
  {
    kind: 'ywriter',
    label: 'yWriter',
    description: 'Import a yWriter project with its chapters and scenes.',
    fileDescription: 'Import one yWriter project file into this project.',
  },
  { kind: 'finalDraft', label: 'Final Draft (.fdx)', description: 'Import a Final Draft screenplay and preserve scene formatting.' },
  { kind: 'fountain', label: 'Fountain (.fountain)', description: 'Import a Fountain screenplay and preserve scene formatting.' },
];

/** The entries of the "Source type" list, in order, with the texts of the mode. */
export function sourceKinds(mode: ImportMode): { kind: ImportSourceKind; label: string; description: string }[] {
  return SOURCE_KINDS.map((e) => ({
    kind: e.kind,
    label: (mode === 'file' && e.fileLabel) || e.label,
    description: (mode === 'file' && e.fileDescription) || e.description,
  }));
}

export const SPLIT_OPTIONS: readonly { value: DocxSplitOption; label: string }[] = [
  { value: 'heading1', label: 'Heading 1' },
  { value: 'heading2', label: 'Heading 2' },
  { value: 'pageBreak', label: 'Page breaks' },
  { value: 'singleCard', label: 'Single card' },
];

const counted = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;

export function planCardCount(plan: ImportPlan): number {
  return plan.boards.reduce((sum, board) => sum + board.columns.reduce((cards, column) => cards + column.cards.length, 0), 0);
}

/** "1 board · 3 columns · 12 cards". */
export function planSummary(plan: ImportPlan): string {
  const columns = plan.boards.reduce((sum, board) => sum + board.columns.length, 0);
  return [counted(plan.boards.length, 'board', 'boards'), counted(columns, 'column', 'columns'), counted(planCardCount(plan), 'card', 'cards')].join(
    ' · ',
  );
}

export const warningsHeading = (n: number) => counted(n, 'warning', 'warnings');
export const skippedHeading = (n: number) => `Skipped ${counted(n, 'item', 'items')}`;

/** Beyond this many warnings the list is collapsed to this many lines, with a toggle. */
export const COLLAPSED_WARNINGS = 8;

/** The last component of a path (split at "/" and "\") without its last extension. */
export function sourceBaseName(path: string): string {
  const last = path.split(/[\\/]/).filter((part) => part !== '').pop() ?? '';
  const dot = last.lastIndexOf('.');
  return dot > 0 ? last.slice(0, dot) : last;
}

/** The project name proposed for a chosen source: the plan's title, else the source's own name. */
export function proposedProjectName(plan: ImportPlan | null, path: string): string {
  const title = plan?.title.trim() ?? '';
  return title === '' || title === 'Imported' ? sourceBaseName(path) : title;
}

/** The footer's hint; null when the import is ready (the footer then counts the cards). */
export function importHint(mode: ImportMode, plan: ImportPlan | null, destination: string, name: string): string | null {
  if (!plan) return 'Select a source to continue';
  if (mode === 'new-project') {
    if (destination === '') return 'Choose where to save the project';
    if (name.trim() === '') return 'Enter a project name';
  }
  return null;
}

export const readyText = (plan: ImportPlan) => `${counted(planCardCount(plan), 'card', 'cards')} ready to import`;

/** The board an import into the open project goes to, as far as the import reads it. */
export type ImportTargetBoard = Pick<Board, 'id'> & { columns?: readonly { id: string }[] };

/** Where an import into the open project goes: the board shown and its first column, or nothing. */
export function importFileTarget(board: ImportTargetBoard | null): { board: string; column: string } {
  if (!board) return { board: '', column: '' };
  return { board: board.id, column: board.columns?.[0]?.id ?? '' };
}

/** The copy-progress value shown over the window while a new project is written. */
export function startingCopyProgress(plan: ImportPlan): { done: number; total: number; label: string } {
  return { done: 0, total: Math.max(planCardCount(plan), 1), label: plan.title || 'Preparing' };
}
