// The title bar's eight menus as data, built anew on every render from the window's state
// and the actions it passes: every label, enabled state, check mark and accelerator is
// current whenever a menu is shown. The commands come from the rows of the action table,
// placed here by id; the Format menu's items, the recent projects, the boards to create on
// and the window list are built here.
import type { ShortcutId } from '../kit/shortcuts';
import type { Action, AppMenu, AppMenuEntry, MenuActions, MenuState, RecentEntry } from './menuTypes';
import { actionItem } from './actions';

export type { AppMenu, AppMenuEntry, MenuActions, MenuEditorSession, MenuState, PaletteCommand, RecentEntry } from './menuTypes';

const sep = (id: string): AppMenuEntry => ({ type: 'separator', id });

function item(id: string, label: string, enabled: boolean, onSelect?: Action, extra: { accelerator?: string; checked?: boolean; icon?: string } = {}): AppMenuEntry {
  return { type: 'item', id, label, disabled: !enabled, onSelect, ...extra };
}

const lastSegment = (path: string) => path.split(/[\\/]/).filter(Boolean).pop() ?? path;

export function recentLabel(recent: RecentEntry): string {
  const name = recent.displayName?.trim() ? recent.displayName : lastSegment(recent.path);
  return recent.missing ? `${name} (missing)` : name;
}

export function buildAppMenus(s: MenuState, a: MenuActions): AppMenu[] {
  const project = s.projectOpen;
  const editor = s.editorActive;
  const format = s.formatEnabled;
  const rich = format && !s.screenplayEffective;
  const ed = s.editorSession;
  const acc = (id: ShortcutId) => ({ accelerator: s.accelerator(id) });
  const act = (id: string) => actionItem(id, s, a);
  const runFormat = (id: string) => () => void ed?.runFormat?.(id);
  // A format item is greyed out when the editor says the command cannot apply at the caret.
  const fmt = (id: string, label: string, enabled: boolean, extra: { accelerator?: string; icon?: string } = {}) =>
    item(id, label, enabled && (ed?.canRunFormat?.(id) ?? true), runFormat(id), extra);

  const file: AppMenu = {
    id: 'file',
    label: 'File',
    items: [
      act('new-project'),
      act('import-new-project'),
      act('open-project-folder'),
      act('close-project'),
      {
        type: 'submenu',
        id: 'open-recent',
        label: 'Open Recent Project',
        items:
          s.recents.length === 0
            ? [item('recent-empty', 'No recent projects yet', false)]
            : s.recents.map((r) => item(`recent-${r.path}`, recentLabel(r), true, () => a.onOpenRecent?.(r.path))),
      },
      sep('sep-1'),
      act('save'),
      act('save-as-template'),
      act('application-settings'),
      sep('sep-2'),
      act('exit'),
    ],
  };

  const createFrom = (kind: 'note' | 'task', boards: { id: string; name: string }[]): AppMenuEntry[] =>
    s.canCreateFromSelection && boards.length > 0
      ? [
          {
            type: 'submenu',
            id: `create-${kind}`,
            label: `Create ${kind}`,
            items: boards.map((b) => item(`create-${kind}-${b.id}`, b.name, true, () => a.onCreateFromSelection?.(b.id))),
          },
        ]
      : [];

  const edit: AppMenu = {
    id: 'edit',
    label: 'Edit',
    items: [
      act('undo'),
      act('redo'),
      sep('sep-edit-1'),
      act('cut'),
      act('copy'),
      act('paste'),
      sep('sep-edit-2'),
      act('select-all'),
      sep('sep-edit-3'),
      act('split-card'),
      ...createFrom('note', s.createNoteBoards),
      ...createFrom('task', s.createTaskBoards),
      sep('sep-edit-4'),
      act('find'),
      act('find-and-replace'),
    ],
  };

  const view: AppMenu = {
    id: 'view',
    label: 'View',
    items: [
      act('show-editor-toolbar'),
      act('fields'),
      act('boards'),
      act('appears-in'),
      act('previous-card'),
      act('next-card'),
      act('list-view'),
      act('continuous-document'),
      act('ai-panel'),
      sep('sep-view-history'),
      act('project-history'),
      act('card-history'),
      act('board-history'),
      sep('sep-view-history-end'),
      act('distraction-free'),
      act('mention-underlines'),
      act('link-highlighting'),
      act('comment-marks'),
      act('screenplay-mode'),
      {
        type: 'submenu',
        id: 'grammar',
        label: 'Grammar',
        disabled: !project,
        items: [act('highlight-grammar'), act('grammar-highlighting-settings')],
      },
    ],
  };

  const projectMenu: AppMenu = {
    id: 'project',
    label: 'Project',
    disabled: !project,
    items: [
      act('new-card'),
      act('new-column'),
      act('new-board-section'),
      act('new-board'),
      act('new-timeline'),
      act('new-filter'),
      sep('sep-project-1'),
      act('import-file'),
      act('publish'),
      act('take-snapshot'),
      sep('sep-project-2'),
      act('find-in-project'),
      act('replace-in-project'),
      sep('sep-project-3'),
      act('board-settings'),
      act('text-expansions'),
      act('project-settings'),
    ],
  };

  const styles: AppMenuEntry[] = s.screenplayEffective
    ? (
        [
          ['sp-scene-heading', 'Scene Heading'],
          ['sp-action', 'Action'],
          ['sp-character', 'Character'],
          ['sp-dialogue', 'Dialogue'],
          ['sp-parenthetical', 'Parenthetical'],
          ['sp-transition', 'Transition'],
        ] as const
      ).map(([id, label]) => fmt(id, label, format))
    : [
        fmt('style-normal', 'Normal', format),
        fmt('style-title', 'Title', format, { icon: 'heading' }),
        ...[1, 2, 3, 4, 5, 6].map((n) => fmt(`heading-${n}`, `Heading ${n}`, format, { icon: 'heading' })),
        sep('sep-styles-1'),
        fmt('block-quote', 'Block Quote', format, { icon: 'text-quote' }),
        fmt('code', 'Code', format, { icon: 'code' }),
      ];
  const table = rich && (ed?.canEditTable?.() ?? false);
  const formatMenu: AppMenu = {
    id: 'format',
    label: 'Format',
    items: [
      {
        type: 'submenu',
        id: 'text',
        label: 'Text',
        items: [
          fmt('bold', 'Bold', format, { ...acc('format.bold'), icon: 'bold' }),
          fmt('italic', 'Italic', format, { ...acc('format.italic'), icon: 'italic' }),
          fmt('underline', 'Underline', format, { ...acc('format.underline'), icon: 'underline' }),
          fmt('strikethrough', 'Strikethrough', format, { icon: 'strikethrough' }),
          fmt('highlight', 'Highlight', format),
          fmt('superscript', 'Superscript', rich, { icon: 'superscript' }),
          fmt('subscript', 'Subscript', rich, { icon: 'subscript' }),
          sep('sep-text-1'),
          fmt('increase-font-size', 'Increase Font Size', format, { icon: 'a-large-small' }),
          fmt('decrease-font-size', 'Decrease Font Size', format, { icon: 'a-large-small' }),
        ],
      },
      { type: 'submenu', id: 'styles', label: 'Styles', items: styles },
      {
        type: 'submenu',
        id: 'bullets',
        label: 'Bullets',
        items: [
          fmt('bulleted-list', 'Bulleted list', rich, { ...acc('format.bulleted-list'), icon: 'list' }),
          fmt('numbered-list', 'Numbered list', rich, { ...acc('format.numbered-list'), icon: 'list-ordered' }),
          fmt('task-list', 'Task list', rich, { icon: 'list-checks' }),
        ],
      },
      sep('sep-format-3'),
      {
        type: 'group',
        id: 'links',
        label: 'Links',
        items: [
          item('insert-link', 'Insert Link', format, () => ed?.openInsertLink?.(), { ...acc('format.insert-link'), icon: 'link' }),
          fmt('remove-link', 'Remove Link', format, { icon: 'unlink' }),
          sep('sep-links-1'),
          item('footnote', 'Footnote', rich, () => ed?.openNote?.('footnote')),
          item('reference', 'Reference', rich, () => ed?.openNote?.('reference')),
          fmt('callout', 'Callout', rich),
          fmt('aside', 'Aside', rich),
          item('caption', 'Caption…', rich, () => ed?.openCaption?.()),
        ],
      },
      sep('sep-format-4'),
      item('insert-file', 'Insert File…', rich, () => ed?.insertFile?.()),
      item('insert-image', 'Insert Image into Document…', rich, () => ed?.insertImage?.(), { icon: 'image' }),
      item('associate-image', 'Set Card Image…', editor, () => ed?.associateImage?.(), { icon: 'image-plus' }),
      fmt('horizontal-rule', 'Horizontal Rule', rich, { icon: 'minus' }),
      {
        type: 'submenu',
        id: 'tables',
        label: 'Tables',
        disabled: !rich,
        icon: 'table',
        items: [
          { type: 'table-grid', id: 'table-insert-grid', disabled: !rich, onInsert: (rows, columns) => ed?.insertTable?.(rows, columns) },
          sep('sep-tables-1'),
          fmt('table-add-row', 'Add row', table),
          fmt('table-remove-row', 'Remove row', table),
          fmt('table-add-column', 'Add column', table),
          fmt('table-remove-column', 'Remove column', table),
          sep('sep-tables-2'),
          fmt('table-delete', 'Delete table', table),
        ],
      },
      fmt('clear-formatting', 'Clear Formatting', format, { icon: 'remove-formatting' }),
    ],
  };

  const tools: AppMenu = {
    id: 'tools',
    label: 'Tools',
    items: [
      {
        type: 'submenu',
        id: 'spelling-and-grammar',
        label: 'Spelling and Grammar',
        disabled: !project,
        items: [act('spelling-check'), act('spelling-while-typing'), act('mechanics-while-typing')],
      },
      act('word-count'),
      {
        type: 'submenu',
        id: 'references',
        label: 'References',
        disabled: !project,
        items: [act('add-comment'), act('open-references')],
      },
      {
        type: 'submenu',
        id: 'ai-tools',
        label: 'AI Tools',
        disabled: !project,
        items: [act('analyze-story'), act('generate-outline')],
      },
    ],
  };

  const windowMenu: AppMenu = {
    id: 'window',
    label: 'Window',
    items: [
      ...s.projectWindows.map((w) => item(`window-${w.label}`, w.title, true, () => a.onFocusProjectWindow?.(w.label))),
      sep('sep-window-list'),
      act('minimize-all'),
      act('close-all-cards'),
      act('close-all-windows'),
      act('reset-windows'),
    ],
  };

  const help: AppMenu = {
    id: 'help',
    label: 'Help',
    items: [
      act('documentation'),
      act('new-tutorial-project'),
      act('check-for-updates'),
      sep('sep-help-1'),
      act('report-issue'),
      act('ask-for-help'),
      act('suggest-feature'),
      sep('sep-help-2'),
      act('about'),
    ],
  };

  const menus = [file, edit, view, projectMenu, formatMenu, tools, windowMenu, help];
  return s.omitFile ? menus.slice(1) : menus;
}

/** Every entry of the model, submenus and groups opened up, in order. */
export function flattenMenus(menus: AppMenu[]): AppMenuEntry[] {
  const out: AppMenuEntry[] = [];
  const walk = (entries: AppMenuEntry[]) => {
    for (const entry of entries) {
      out.push(entry);
      if (entry.type === 'submenu' || entry.type === 'group') walk(entry.items);
    }
  };
  menus.forEach((menu) => walk(menu.items));
  return out;
}
