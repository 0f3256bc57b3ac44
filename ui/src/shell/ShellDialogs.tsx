// The dialogs a project window's shell opens from its menus, its sidebar and its home page:
// New Card and New Column, New Board and New Timeline, Rename and Delete Board, the filter
// dialogs, Board Settings, Project Settings and Take snapshot. The hook keeps which one is open
// and carries out what each answers.
import { useRef, type ReactNode } from 'react';
import { setWindowExpansions, useProjectExpansions, useWindowExpansions } from '../editor/textExpansions';
import type { Backend } from '../native/backend';
import { DeleteBoardDialog, NamePrompt } from '../boards/dialogs';
import { type FilterDialog, useFilterDialogs } from '../boards/filterDialogs';
import { asBoardRecord } from '../native/records';
import { messageOf } from '../native/errors';
import { BoardSettingsDialog, NewBoardDialog, NewTimelineDialog, ProjectSettingsDialog } from './deferred';
import type { ProjectSettingsSectionId } from './ProjectSettingsDialog';
import type { ChatRequests } from '../ai/jobs/chatRequests';
import { boardById } from '../native/types';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import type { AppPreferences } from '../native/preferences';
import { resolveAppearance } from './theme/themes';
import type { TextExpansion } from '../native/records';
import { addedCardId, newCardColumn, saveBoardSettings } from './shellDialogRules';
import type { Board, Project, ShellSelection, WorkspaceState } from '../native/types';
import { type BoardDialog, type NewCardMode, type WindowStore, setDialog, useWindowValue } from './windowStore';

export interface ShellDialogsHost {
  backend: Backend;
  /** The window's store, which holds which of these dialogs is open. */
  windowStore: WindowStore;
  project: Project | null;
  projectRoot: string | null;
  /** The shell's wrapper around a workspace command (clears the banner, shows a failure). */
  run: (call: () => Promise<WorkspaceState>) => Promise<WorkspaceState | null>;
  onError: (message: string | null) => void;
  /** The board the window shows, when it shows one. */
  selectedBoard: Board | null;
  /** The highlighted cell of the selected board: a card id or "new:" and a column id. */
  highlight: string | null;
  onHighlightChange: (cell: string | null) => void;
  /** Opens a card as the window opens cards from a board (a tab or a card window). */
  onOpenCard: (cardId: string) => void;
  preferences: AppPreferences | null;
  onShowWorkspace: (target: ShellSelection) => void;
  onOpenAppSettings: (section: SettingsSectionId) => void;
  onStartChat: (conversationId: string | null) => void;
  /** Resets the chat requests to these and shows the chat view. */
  onOpenChat: (requests: Partial<ChatRequests>) => void;
  /** After Project Settings were saved, whatever the outcome (the recent projects show the name). */
  onProjectSettingsSaved: () => void;
}

export function useShellDialogs(host: ShellDialogsHost) {
  const { backend, project, run } = host;
  const { windowStore } = host;
  // The New Card prompt, and whether the card it makes opens ("switch") or stays on the board.
  const newCardPrompt = useWindowValue(windowStore, (w) => w.dialogs.newCard);
  const setNewCardPrompt = (mode: NewCardMode | null) => setDialog(windowStore, 'newCard', mode);
  const newColumnPrompt = useWindowValue(windowStore, (w) => w.dialogs.newColumn);
  const boardDialog = useWindowValue(windowStore, (w) => w.dialogs.board);
  const boardSettings = useWindowValue(windowStore, (w) => w.dialogs.boardSettings);
  const projectSettings = useWindowValue(windowStore, (w) => w.dialogs.projectSettings);
  const snapshotPrompt = useWindowValue(windowStore, (w) => w.dialogs.snapshot);
  const setNewColumnPrompt = (open: boolean) => setDialog(windowStore, 'newColumn', open);
  const setBoardDialog = (dialog: BoardDialog | null) => setDialog(windowStore, 'board', dialog);
  const setBoardSettings = (open: boolean) => setDialog(windowStore, 'boardSettings', open);
  const setProjectSettings = (section: ProjectSettingsSectionId | null) => setDialog(windowStore, 'projectSettings', section);
  const setSnapshotPrompt = (open: boolean) => setDialog(windowStore, 'snapshot', open);
  // The window's copy of the expansions, which its card editors read as well.
  const expansions = useWindowExpansions();
  const setExpansions = setWindowExpansions;
  const live = useRef(host);
  live.current = host;

  const filterDialog = useWindowValue(windowStore, (w) => w.dialogs.filter);
  const setFilterDialog = (dialog: FilterDialog | null) => setDialog(windowStore, 'filter', dialog);
  const filterDialogs = useFilterDialogs(backend, project, run, (id) => host.onShowWorkspace({ kind: 'filter', id }), filterDialog, setFilterDialog);

  // The project's text expansions, read again whenever the project changes; none without one.
  useProjectExpansions(backend, project);

  const projectSettingsAt = (section: ProjectSettingsSectionId) => setProjectSettings(section);

  const board = host.selectedBoard;
  const newCardBoard = board ?? project?.boards[0] ?? null;
  const targetBoard = boardDialog && 'board' in boardDialog && project ? boardById(project, boardDialog.board) : undefined;
  const closeBoardDialog = () => setBoardDialog(null);
  const runThenClose = (close: () => void) => async (call: () => Promise<WorkspaceState>) => {
    await run(call);
    close();
  };

  let dialogs: ReactNode = null;
  if (project) {
    dialogs = (
      <>
        {filterDialogs.dialog}
        {newCardPrompt && newCardBoard && (
          <NamePrompt
            title="New Card"
            label="Card title"
            onCancel={() => setNewCardPrompt(null)}
            onSubmit={async (title) => {
              const mode = newCardPrompt;
              setNewCardPrompt(null);
              const column = newCardColumn(newCardBoard, board?.id === newCardBoard.id ? host.highlight : null);
              if (!column) return;
              const state = await run(() => backend.createCard(newCardBoard.id, column, title));
              const created = addedCardId(project, state);
              if (!created) return;
              live.current.onHighlightChange(created);
              if (mode === 'switch') live.current.onOpenCard(created);
            }}
          />
        )}
        {newColumnPrompt && board && (
          <NamePrompt
            title="New Column"
            label="Column name"
            onCancel={() => setNewColumnPrompt(false)}
            onSubmit={(name) => {
              setNewColumnPrompt(false);
              void run(() => backend.addColumn(board.id, name));
            }}
          />
        )}
        {boardDialog?.kind === 'new-board' && (
          <NewBoardDialog
            backend={backend}
            project={project}
            onError={host.onError}
            onClose={closeBoardDialog}
            onComplete={(result) => {
              closeBoardDialog();
              if (result.generateOutlineJob) host.onOpenChat({ outlineConversationId: result.generateOutlineJob.conversationId, outlineJob: result.generateOutlineJob });
              else if (result.generateJob) host.onOpenChat({ generatedBoardConversationId: result.generateJob.conversationId, generatedBoardJob: { ...result.generateJob } });
              else host.onShowWorkspace({ kind: 'board', id: result.boardId });
            }}
          />
        )}
        {boardDialog?.kind === 'new-timeline' && (
          <NewTimelineDialog
            backend={backend}
            project={project}
            onError={host.onError}
            onClose={closeBoardDialog}
            onOpenSettings={() => {
              closeBoardDialog();
              host.onOpenAppSettings('ai');
            }}
            onCreate={async (name) => {
              closeBoardDialog();
              const before = new Set(project.boards.map((b) => b.id));
              const state = await run(() => backend.createTimeline(name));
              const made = state?.kind === 'project-open' ? state.project.boards.find((b) => !before.has(b.id)) : undefined;
              if (made) host.onShowWorkspace({ kind: 'board', id: made.id });
            }}
            onGenerate={async (sourceBoardId) => {
              closeBoardDialog();
              host.onError(null);
              try {
                const conversation = await backend.createConversation({ title: 'Generate timeline from Story', type: 'generate_timeline' });
                if (!conversation?.id) throw new Error('The conversation could not be created.');
                host.onOpenChat({ timelineConversationId: conversation.id, timelineJob: { conversationId: conversation.id, sourceBoardId } });
              } catch (failure) {
                host.onError(messageOf(failure));
              }
            }}
          />
        )}
        {boardDialog?.kind === 'rename' && targetBoard && (
          <NamePrompt
            title="Rename Board"
            label="Name"
            confirmLabel="Save"
            initial={targetBoard.name}
            onCancel={closeBoardDialog}
            onSubmit={(name) => void runThenClose(closeBoardDialog)(() => backend.renameBoard(targetBoard.id, name))}
          />
        )}
        {boardDialog?.kind === 'delete' && targetBoard && (
          <DeleteBoardDialog
            onCancel={closeBoardDialog}
            onConfirm={(deleteCards) => void runThenClose(closeBoardDialog)(() => backend.deleteBoard(targetBoard.id, deleteCards))}
          />
        )}
        {boardSettings && board && (
          <BoardSettingsDialog
            board={asBoardRecord(board)}
            fields={project.fields ?? []}
            onCancel={() => setBoardSettings(false)}
            onManageFields={() => {
              setBoardSettings(false);
              projectSettingsAt('fields');
            }}
            onSave={(settings, role) => void runThenClose(() => setBoardSettings(false))(() => saveBoardSettings(backend, board, settings, role))}
          />
        )}
        {projectSettings && host.projectRoot && host.preferences && (
          <ProjectSettingsDialog
            project={project}
            root={host.projectRoot}
            appearanceMode={resolveAppearance(host.preferences.appearance)}
            appColorThemeId={host.preferences.colorThemeId}
            section={projectSettings}
            onSectionChange={projectSettingsAt}
            onClose={() => setProjectSettings(null)}
            onCreateField={(label, kind) => run(() => backend.createProjectField(label, { type: kind }))}
            onRenameField={(key, label) => run(() => backend.renameProjectField(key, label))}
            onResetBoardOrder={() => run(() => backend.resetBoardOrder())}
            onSetCover={(fileName, bytes) => run(() => backend.setProjectCover(fileName, bytes))}
            onClearCover={() => run(() => backend.clearProjectCover())}
            expansions={expansions}
            onExpansionsChange={(list) =>
              backend.setProjectExpansionsState({ expansions: list }).then(
                (state: { expansions?: TextExpansion[] }) => setExpansions(state?.expansions ?? []),
                () => {},
              )
            }
            onSave={async (v) => {
              await run(() =>
                backend.updateProjectSettings(
                  v.name,
                  v.defaultBoardId,
                  v.alwaysOpenCardsAsTabs,
                  v.industryScreenplayTypography,
                  v.lineBreaks,
                  v.paragraphIndent,
                  v.pageWidth,
                  v.colorThemeId,
                  v.commentShortcuts,
                ),
              );
              setProjectSettings(null);
              live.current.onProjectSettingsSaved();
            }}
          />
        )}
      </>
    );
  }

  const snapshotDialog = snapshotPrompt && (
    <NamePrompt
      title="Take snapshot"
      label="Snapshot name"
      confirmLabel="Take snapshot"
      onCancel={() => setSnapshotPrompt(false)}
      onSubmit={(name) => {
        setSnapshotPrompt(false);
        backend.createSnapshotTag(name).catch((failure: unknown) => live.current.onError(messageOf(failure)));
      }}
    />
  );

  return {
    dialogs: (
      <>
        {dialogs}
        {snapshotDialog}
      </>
    ),
    expansions,
    newColumn: () => setNewColumnPrompt(true),
    newBoard: () => setBoardDialog({ kind: 'new-board' }),
    newTimeline: () => setBoardDialog({ kind: 'new-timeline' }),
    renameBoard: (id: string) => setBoardDialog({ kind: 'rename', board: id }),
    deleteBoard: (id: string) => setBoardDialog({ kind: 'delete', board: id }),
    newFilter: filterDialogs.newFilter,
    editFilter: filterDialogs.editFilter,
    renameFilter: filterDialogs.renameFilter,
    deleteFilter: filterDialogs.deleteFilter,
    boardSettings: () => setBoardSettings(true),
    projectSettings: projectSettingsAt,
    takeSnapshot: () => setSnapshotPrompt(true),
  };
}
