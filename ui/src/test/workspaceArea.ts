// A project window's workspace area drawn in a test: a long project, a backend that answers
// what the views ask, and the props of the area showing a selection.
import type { Backend } from '../native/backend';
import type { Project, ShellSelection } from '../native/types';
import { defaultBoardSession, type BoardSession } from '../native/uiSession';
import type { WorkspaceAreaProps } from '../shell/WorkspaceArea';

/** Wraps the project's lists read by the views (identity by default). */
export type ListWrap = <T>(list: T[]) => T[];

const COLUMNS = 4;
const OFF_BOARD = 3;

/**
 * A project of `size` cards on a kanban board of two sections of two columns each and on a
 * timeline (a label every 50 cards), and a few cards on no board. Made afresh, as each answer is
 * parsed, with `c0` titled `firstTitle`.
 */
export function longProject(size: number, firstTitle: string, counted: ListWrap = (list) => list): Project {
  const ids = Array.from({ length: size + OFF_BOARD }, (_, i) => `c${i}`);
  const onBoards = ids.slice(0, size);
  const columnIds = Array.from({ length: COLUMNS }, (_, i) => `k${i}`);
  const cards = ids.map((id, i) => ({ id, title: i === 0 ? firstTitle : `Chapter ${i}`, body: '', bodyExcerpt: 'Rain.', bodyWordCount: 1, fields: {} }));
  const settings = { cardFaceFields: [], emphasizedFields: [], publish: { columns: [], includeFields: [] } };
  const story = {
    id: 'story',
    name: 'Story',
    kind: 'kanban',
    settings,
    columns: columnIds.map((id, c) => ({
      id,
      name: `Part ${c + 1}`,
      placements: counted(onBoards.filter((_, i) => i % COLUMNS === c).map((card) => ({ card }))),
    })),
    sections: {
      id: 'root',
      name: '',
      children: {
        type: 'sections',
        items: [0, 1].map((s) => ({ id: `s${s}`, name: `Act ${s + 1}`, children: { type: 'columns', columnIds: columnIds.slice(2 * s, 2 * s + 2) } })),
      },
    },
  };
  const timeline = {
    id: 'dates',
    name: 'Dates',
    kind: 'timeline',
    settings,
    columns: [],
    timeline: { items: counted(onBoards.flatMap((cardId, i) => [...(i % 50 === 0 ? [{ kind: 'label', id: `l${i}`, text: `Year ${i / 50}` }] : []), { kind: 'card', cardId }])) },
  };
  return {
    name: 'Novel',
    cards: counted(cards),
    boards: [story, timeline],
    boardOrder: ['story', 'dates'],
    defaultBoardId: 'story',
    fields: [],
    filters: [
      {
        id: 'one',
        name: 'Chapter seven',
        criteria: [
          { type: 'onBoard', boardId: 'story' },
          { type: 'fieldMatch', field: 'title', kind: 'exact', value: 'Chapter 7' },
        ],
      },
    ],
  } as unknown as Project;
}

export const backend = new Proxy(
  {
    getShortcutOverrides: () => Promise.resolve({}),
    loadCardBodies: (ids: string[]) => Promise.resolve(Object.fromEntries(ids.map((id) => [id, 'Rain.']))),
    loadCardBody: () => Promise.resolve('Rain.'),
  } as Record<string, unknown>,
  { get: (known, name: string) => known[name] ?? (() => Promise.resolve([])) },
) as unknown as Backend;

const noop = () => {};
export function areaProps(project: Project, room: { selection: ShellSelection; session?: Partial<BoardSession> }): WorkspaceAreaProps {
  const callbacks = [
    'onChatRequestHandled', 'onGenerateBoardApplied', 'onDiscussTimeline', 'onNewProject', 'onOpenProject', 'onOpenRecent', 'onSelectBoard',
    'onSelectCard', 'onOpenCardInPopup', 'onUpdateSession', 'onPopOutWorkspace', 'onCloseAllCardWindows', 'onOpenSettingsAi', 'onStartChat',
    'onError', 'onRecordEvent', 'onOpenWordCount', 'onOpenCardBodyLocation', 'onOpenBoardLink', 'onOpenTimelineEntity', 'onRequestedCardHandled',
  ];
  return {
    ...(Object.fromEntries(callbacks.map((name) => [name, noop])) as unknown as WorkspaceAreaProps),
    backend,
    workspace: { kind: 'project-open', root: '/novel', project, history: { canUndo: false, canRedo: false } } as never,
    project,
    projectRoot: '/novel',
    selection: room.selection,
    boardSession: { ...defaultBoardSession(), ...room.session },
    restoringLastProject: false,
    recents: [],
    recentOpenedCardIds: ['c1', 'c2'],
    chatRequests: {} as never,
    isMainWindowStrip: true,
    cardEditorHost: { onNavigateCard: noop, onSplitCard: async () => null, onProjectUndo: async () => {}, onError: noop } as never,
    requestedCard: null,
  };
}

