// The shapes the menu model, the action table and the palette share: the menus as data, the
// window state they are drawn from and the actions the window offers.
import type { EditorSession } from '../editor/CardEditor';

export type AppMenuEntry =
  | {
      type: 'item';
      id: string;
      label: string;
      onSelect?: () => void;
      disabled?: boolean;
      accelerator?: string;
      checked?: boolean;
      icon?: string;
    }
  | { type: 'separator'; id: string }
  | { type: 'group'; id: string; label: string; items: AppMenuEntry[] }
  | { type: 'submenu'; id: string; label: string; disabled?: boolean; icon?: string; items: AppMenuEntry[] }
  | { type: 'table-grid'; id: string; disabled?: boolean; onInsert: (rows: number, columns: number) => void };

export interface AppMenu {
  id: string;
  label: string;
  disabled?: boolean;
  items: AppMenuEntry[];
}

/** What a focused card editor offers the menus; operations a given editor lacks are left out. */
export interface MenuEditorSession {
  canUndo?: () => boolean;
  canRedo?: () => boolean;
  cut?: () => void;
  copy?: () => void;
  paste?: () => void;
  selectAll?: () => void;
  runFormat?: (id: string) => boolean | void;
  canRunFormat?: (id: string) => boolean;
  openFind?: (mode: 'find' | 'replace') => void;
  openInsertLink?: () => void;
  openNote?: (kind: 'footnote' | 'reference') => void;
  openCaption?: () => void;
  insertFile?: () => void;
  insertImage?: () => void;
  associateImage?: () => void;
  insertTable?: (rows: number, columns: number) => void;
  canEditTable?: () => boolean;
  toggleDistractionFree?: () => void;
  addComment?: () => void;
  createFromSelection?: (boardId: string) => void;
  toggleFields?: () => void;
  openBoardsMenu?: () => void;
  toggleAppearsIn?: () => void;
  fieldsOpen?: () => boolean;
  appearsInOpen?: () => boolean;
  appearsInAvailable?: () => boolean;
}

export interface RecentEntry {
  path: string;
  displayName?: string | null;
  missing?: boolean;
}

export type Action = () => void;

export interface PaletteCommand {
  id: string;
  label: string;
  run: () => void;
  disabled: boolean;
}

/** The focused card editor as the shell's shortcuts reach it. */
export type ShellEditorSession = EditorSession & MenuEditorSession;
