// The views of the workspace windows whose code lives in chunks of their own.
import { deferred, warmWhenIdle } from '../kit/deferred';
import { warmClassNameMerger } from '../kit/classNames';

// The first body read and the first editor made cost tens of milliseconds each; they are paid
// in idle moments after the editor's code arrives rather than in the first card or document.
export const CardEditor = deferred(
  () =>
    import('../editor/CardEditor').then((m) => {
      warmWhenIdle(m.warmBodyReader, ...m.bodyEditorWarmUps);
      return m.CardEditor;
    }),
  'CardEditor',
);
// A board's views merge class lists as they draw; the merger's table is built before, when idle.
export const KanbanBoard = deferred(
  () =>
    import('../boards/KanbanBoard').then((m) => {
      warmWhenIdle(warmClassNameMerger);
      return m.KanbanBoard;
    }),
  'KanbanBoard',
);
// What a window draws only with a project open: the project's navigation, a workspace's tab
// strip, the title bar's AI panel button, and their menus and tooltips with them.
export const ShellNavigation = deferred(() => import('./ShellNavigation').then((m) => m.ShellNavigation), 'ShellNavigation');
export const TabStrip = deferred(() => import('./TabStrip').then((m) => m.TabStrip), 'TabStrip');
export const AiPanelButton = deferred(() => import('./AiPanelButton').then((m) => m.AiPanelButton), 'AiPanelButton');
/** Fetches the code of what a window draws only with a project open. */
export const loadProjectChrome = () => Promise.all([ShellNavigation.load(), TabStrip.load(), AiPanelButton.load()]).then(() => {});
// The tutorial's dialogs, drawn once the author asks for them.
export const TutorialTipDialog = deferred(() => import('./TutorialDialogs').then((m) => m.TutorialTipDialog), 'TutorialTipDialog');
export const NewTutorialProjectDialog = deferred(() => import('./TutorialDialogs').then((m) => m.NewTutorialProjectDialog), 'NewTutorialProjectDialog');
export const TimelineView = deferred(() => import('../boards/TimelineView').then((m) => m.TimelineView), 'TimelineView');
export const FilterView = deferred(() => import('../boards/FilterView').then((m) => m.FilterView), 'FilterView');
export const ContinuousDocument = deferred(() => import('../boards/ContinuousDocument').then((m) => m.ContinuousDocument), 'ContinuousDocument');
export const ReferencesPanel = deferred(() => import('../editor/ReferencesPanel').then((m) => m.ReferencesPanel), 'ReferencesPanel');
export const AiPanel = deferred(() => import('../ai/AiPanel').then((m) => m.AiPanel), 'AiPanel');
export const ChatScreen = deferred(() => import('../ai/ChatScreen').then((m) => m.ChatScreen), 'ChatScreen');
export const HistoryPanel = deferred(() => import('../history/HistoryPanel').then((m) => m.HistoryPanel), 'HistoryPanel');
export const ApplicationSettingsDialog = deferred(() => import('./settings/ApplicationSettingsDialog').then((m) => m.ApplicationSettingsDialog), 'ApplicationSettingsDialog');
export const ProjectSettingsDialog = deferred(() => import('./ProjectSettingsDialog').then((m) => m.ProjectSettingsDialog), 'ProjectSettingsDialog');
export const NewBoardDialog = deferred(() => import('../boards/NewBoardDialog').then((m) => m.NewBoardDialog), 'NewBoardDialog');
export const NewTimelineDialog = deferred(() => import('../boards/NewTimelineDialog').then((m) => m.NewTimelineDialog), 'NewTimelineDialog');
export const BoardSettingsDialog = deferred(() => import('../boards/BoardSettingsDialog').then((m) => m.BoardSettingsDialog), 'BoardSettingsDialog');
export const WordCountDialog = deferred(() => import('../aids/WordCountDialog').then((m) => m.WordCountDialog), 'WordCountDialog');
export const ProjectFindDialog = deferred(() => import('../aids/ProjectFindDialog').then((m) => m.ProjectFindDialog), 'ProjectFindDialog');
export const SpellingDialog = deferred(() => import('../spelling/SpellingDialog').then((m) => m.SpellingDialog), 'SpellingDialog');
export const GrammarHighlightingDialog = deferred(() => import('../grammar/GrammarHighlightingDialog').then((m) => m.GrammarHighlightingDialog), 'GrammarHighlightingDialog');
