// The board templates of the New Board dialog, the outline layouts, and the command sequence
// that turns a template into a finished board as one undo step.
import type { Backend } from '../native/backend';
import type { KanbanLayoutSection } from '../native/generated/nativeCommands';
import type { WorkspaceState } from '../native/types';
import type { BoardRecord, BoardSettings, ProjectRecord } from '../native/records';

export type BoardRole = 'story' | 'notes' | 'tasks';

export interface BoardTemplate {
  id: string;
  displayName: string;
  description: string;
  role: 'notes' | 'tasks';
  columns: string[];
  fields: string[];
  cardFaceFields: string[];
  emphasizedFields: string[];
  bodyScaffoldMarkdown: string;
}

const scaffold = (...headings: string[]) => `${headings.join('\n\n')}\n`;

const template = (
  id: string,
  displayName: string,
  description: string,
  role: 'notes' | 'tasks',
  columns: string[],
  fields: string[],
  cardFaceFields: string[],
  headings: string[],
): BoardTemplate => ({
  id,
  displayName,
  description,
  role,
  columns,
  fields,
  cardFaceFields,
  emphasizedFields: fields.map(fieldKeyOf),
  bodyScaffoldMarkdown: scaffold(...headings.map((h) => `## ${h}`)),
});

/** The key a field label gets: its ASCII letters and digits, lower-cased; "field" when none. */
export function fieldKeyOf(label: string): string {
  return label.replace(/[^A-Za-z0-9]/g, '').toLowerCase() || 'field';
}

export const boardTemplates: readonly BoardTemplate[] = [
  template('characters', 'Characters', 'People, points of view, and the wider cast.', 'notes',
    ['Main', 'Supporting', 'Minor / Mentioned'],
    ['Role', 'Goal', 'Want', 'Wound', 'Flaw', 'Belief', 'Secret', 'Occupation', 'Arc', 'Aliases'],
    ['role', 'goal', 'occupation'], ['Description', 'Background', 'Notes']),
  template('settings', 'Settings', 'Places, locations, and their atmosphere.', 'notes',
    ['Primary', 'Secondary', 'Mentioned'],
    ['Time period', 'Look', 'Smell', 'Sound', 'Mood', 'Weather', 'Uses', 'Aliases'],
    ['timeperiod', 'mood', 'weather'], ['Description', 'Sensory details', 'Story notes']),
  template('relationships', 'Relationships', 'Connections, conflicts, and shared history.', 'notes',
    ['Allies', 'Conflict', 'Family / Other'], ['Parties', 'Nature', 'Stakes', 'History', 'Aliases'],
    ['parties', 'nature', 'stakes'], ['Current relationship', 'History', 'Changes']),
  template('notes', 'Notes', 'Loose research, reminders, and working notes.', 'notes',
    ['Inbox', 'Sorted'], ['Status', 'Aliases'], ['status'], ['Note', 'Follow-up']),
  template('tasks', 'Tasks', 'Project to-dos and revision work.', 'tasks',
    ['To do', 'Doing', 'Done'], ['Status', 'Priority', 'Due', 'Related'],
    ['status', 'priority', 'due'], ['Task', 'Definition of done', 'Notes']),
  template('worldbuilding', 'Worldbuilding', 'Cultures, history, rules, and open questions.', 'notes',
    ['Cultures', 'History', 'Rules', 'Open questions'], ['Domain', 'Evidence', 'Open question', 'Aliases'],
    ['domain', 'openquestion'], ['What is established', 'Evidence', 'Open questions']),
  template('magic-system', 'Magic system', 'Rules, costs, exceptions, and unknowns.', 'notes',
    ['Rules', 'Costs', 'Exceptions', 'Unknowns'], ['Cost', 'Limit', 'Source', 'Evidence', 'Aliases'],
    ['cost', 'limit', 'source'], ['Rule', 'Cost and limits', 'Evidence', 'Exceptions']),
];

export function templateById(id: string): BoardTemplate {
  const found = boardTemplates.find((t) => t.id === id);
  if (!found) throw new Error(`Unknown board template: ${id}`);
  return found;
}

export type LayoutSection = KanbanLayoutSection;

export const outlineLayouts: Readonly<Record<string, LayoutSection[]>> = (() => {
  const beats: LayoutSection[] = [
    { name: 'Act 1', columns: ['Opening Image', 'Theme Stated', 'Set-Up', 'Catalyst', 'Debate', 'Break into Two'] },
    {
      name: 'Act 2',
      columns: ['B Story', 'Fun and Games', 'Midpoint', 'Bad Guys Close In', 'All Is Lost', 'Dark Night of the Soul', 'Break into Three'],
    },
    { name: 'Act 3', columns: ['Finale', 'Final Image'] },
  ];
  return {
    'story-beats-novel': beats,
    'story-beats-screenplay': beats,
    'heros-journey': [
      { name: 'Departure', columns: ['Call to Adventure', 'Refusal of the Call', 'Supernatural Aid', 'Crossing the First Threshold', 'Belly of the Whale'] },
      {
        name: 'Initiation',
        columns: ['Road of Trials', 'Meeting with the Goddess', 'Woman as Temptress', 'Atonement with the Father', 'Apotheosis', 'The Ultimate Boon'],
      },
      {
        name: 'Return',
        columns: ['Refusal of the Return', 'Magic Flight', 'Rescue from Without', 'Crossing the Return Threshold', 'Master of Two Worlds', 'Freedom to Live'],
      },
    ],
    'seven-point': [{ name: '', columns: ['Hook', 'Plot Turn 1', 'Pinch 1', 'Midpoint', 'Pinch 2', 'Plot Turn 2', 'Resolution'] }],
    'dramatic-pyramid': [{ name: '', columns: ['Exposition', 'Rising Action', 'Climax', 'Falling Action', 'Denouement'] }],
  };
})();

export const outlineStyles = [
  { value: 'none', label: 'None' },
  { value: 'story-beats', label: 'Story Beats' },
  { value: 'heros-journey', label: "Hero's Journey" },
  { value: 'seven-point', label: 'Seven-Point Plot Structure' },
  { value: 'dramatic-pyramid', label: 'Dramatic Pyramid' },
] as const;

export const layoutStyleId = (style: string, medium: 'novel' | 'screenplay') =>
  style === 'story-beats' ? `story-beats-${medium}` : style;

/** The role a board is used in: its own, else the one its name suggests. */
export function effectiveRole(board: Pick<BoardRecord, 'role' | 'name'>): BoardRole {
  if (board.role === 'story' || board.role === 'notes' || board.role === 'tasks') return board.role;
  const name = board.name.trim().toLowerCase();
  return name === 'story' ? 'story' : name === 'tasks' || name === 'task' ? 'tasks' : 'notes';
}

/** The base name when no board bears it (ignoring case), else the base and the first free number. */
export function suggestedBoardName(boards: readonly Pick<BoardRecord, 'name'>[], base: string): string {
  const taken = new Set(boards.map((b) => b.name.toLocaleLowerCase()));
  if (!taken.has(base.toLocaleLowerCase())) return base;
  for (let n = 2; ; n += 1) if (!taken.has(`${base} ${n}`.toLocaleLowerCase())) return `${base} ${n}`;
}

const projectOfState = (state: WorkspaceState): ProjectRecord => {
  if (state.kind !== 'project-open') throw new Error('Project closed');
  return state.project;
};

/** The last board bearing the name: a new board of a taken name is the newest. */
export const lastBoardNamed = (project: ProjectRecord, name: string) =>
  [...project.boards].reverse().find((board) => board.name === name);

/**
 * Builds a board from a template inside one history group: the board, its columns, the fields
 * it uses and its settings. Every answered state is handed on at once; the group is ended also
 * when a step fails, and the failure is then thrown.
 */
export async function createBoardFromTemplate(
  backend: Pick<Backend, 'beginProjectHistoryGroup' | 'endProjectHistoryGroup' | 'createBoard' | 'renameColumn' | 'addColumn' | 'createProjectField' | 'updateBoardSettings'>,
  templateId: string,
  name: string,
  onState: (state: WorkspaceState) => void,
): Promise<{ boardId: string; state: WorkspaceState }> {
  const chosen = templateById(templateId);
  const step = async (call: Promise<WorkspaceState>) => {
    const state = await call;
    onState(state);
    return state;
  };
  let begun = false;
  try {
    await backend.beginProjectHistoryGroup(`Create ${chosen.displayName} board`);
    begun = true;
    let state = await step(backend.createBoard(name, chosen.role));
    const board = lastBoardNamed(projectOfState(state), name);
    if (!board) throw new Error('Created board was not found');
    const first = board.columns[0];
    if (!first) throw new Error('Created board has no column');
    state = await step(backend.renameColumn(board.id, first.id, chosen.columns[0]));
    for (const column of chosen.columns.slice(1)) state = await step(backend.addColumn(board.id, column, null));
    for (const label of chosen.fields) {
      const key = fieldKeyOf(label);
      if ((projectOfState(state).fields ?? []).some((field) => field.key === key)) continue;
      state = await step(backend.createProjectField(label, { type: key === 'aliases' ? 'list' : 'text' }));
    }
    const current = projectOfState(state).boards.find((b) => b.id === board.id);
    if (!current) throw new Error('Created board was not found after setup');
    const settings: BoardSettings = {
      ...current.settings,
      cardFaceFields: [...chosen.cardFaceFields],
      emphasizedFields: [...chosen.emphasizedFields],
      bodyScaffoldMarkdown: chosen.bodyScaffoldMarkdown,
    };
    state = await step(backend.updateBoardSettings(board.id, settings));
    begun = false;
    await backend.endProjectHistoryGroup();
    return { boardId: board.id, state };
  } finally {
    if (begun) await backend.endProjectHistoryGroup().catch(() => {});
  }
}
