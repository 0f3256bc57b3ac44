// The main window's action context: its stores, what the menus show that no store holds, and the
// commands its hooks still carry out. The menus, the palette and the shortcuts run against it.
import type { WindowStore } from './windowStore';
import type { Backend } from '../native/backend';
import type { Project, ShellSelection } from '../native/types';
import type { BoardSession } from '../native/uiSession';
import type { CardEditorHost } from '../editor/CardEditor';
import type { ShortcutId } from '../kit/shortcuts';
import type { MenuActions, MenuState } from './menuModel';
import type { ActionContext } from './actionContext';
import { workspaceStore } from '../workspace/workspaceStore';
import { focusedEditor } from './editorStore';
import type { shownWorkspace } from './selection';
import type { useShellDialogs } from './ShellDialogs';
import type { useShellEditor } from './shellEditor';
import type { useShellAi } from './useShellAi';
import { toggleContinuousDocument } from './WorkspaceArea';

export interface ShellMenuContext {
  backend: Backend;
  project: Project | null;
  selection: ShellSelection | null;
  shown: ReturnType<typeof shownWorkspace>;
  windowStore: WindowStore;
  accelerator: (id: ShortcutId) => string;
  cardEditorHost: CardEditorHost;
  editor: ReturnType<typeof useShellEditor>;
  ai: ReturnType<typeof useShellAi>;
  shellDialogs: ReturnType<typeof useShellDialogs>;
  updateBoardSession: (target: ShellSelection | null, change: (session: BoardSession) => BoardSession) => void;
}

/** What the window's menus, palette and shortcuts are drawn from and run against. */
export function shellMenus(c: ShellMenuContext): ActionContext {
  const { backend, project, selection } = c;
  const { boardSession, board: boardOfWindow } = c.shown;
  const { windowStore, accelerator } = c;
  const { cardEditorHost, ai, shellDialogs } = c;
  const { updateBoardSession } = c;
  const { editorActive, formatEnabled } = c.editor;


  const menuState: MenuState = {
    formatEnabled: editorActive && formatEnabled,
    // The focused editor's card, read when a menu is built.
    get screenplayEffective() {
      return focusedEditor(c.editor.editorStore)?.screenplay() === true;
    },
    omitFile: false,
    accelerator,
  };
  const menuActions: MenuActions = {
    // The View menu's switch of the board's continuous document, as the board's own button does it.
    onToggleContinuousDocument:
      boardOfWindow && boardOfWindow.kind !== 'timeline'
        ? () =>
            void toggleContinuousDocument({
              backend,
              boardId: boardOfWindow.id,
              session: boardSession,
              tabCardId: project?.cards.some((card) => card.id === boardSession.activeTab) ? boardSession.activeTab : null,
              update: (change) => updateBoardSession(selection, change),
              record: (event) => void backend.recordAppEvent(event).catch(() => {}),
            })
        : undefined,
    onNewCard: () => void shellDialogs.newCard('switch'),
    onToggleListView: () =>
      updateBoardSession(selection, (s) => ({ ...s, boardDisplayMode: s.boardDisplayMode === 'list' ? 'board' : 'list', activeTab: 'board' })),
    onSequenceNavigate: (card) => {
      const view = windowStore.get().viewNavigation;
      return view ? view.navigate(card) : cardEditorHost.onSequenceNavigate?.(card);
    },
    onAnalyzeStory: () => void ai.startConversation('Analyze story', 'analyze_story', 'analysisConversationId'),
    onGenerateOutline: () => void ai.startConversation('Generate outline from Story', 'generate_outline', 'outlineConversationId'),
  };

  return { workspace: workspaceStore, window: windowStore, editor: c.editor.editorStore, native: backend, state: menuState, actions: menuActions };
}
