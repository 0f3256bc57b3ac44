// Opening, creating and closing projects in a main window, the last project reopened at launch,
// and the first run: the "Getting started" prompt, the tutorial and then the usage-reports consent.
import { type Dispatch, type SetStateAction, useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Backend } from '../native/backend';
import { messageOf } from '../native/errors';
import { type AppPreferences } from '../native/preferences';
import { boardById, type Project, type RecentProject, type ShellSelection, type TemplateSummary, type WorkspaceState } from '../native/types';
import { aiChatRuns } from '../ai/chatRuns';
import { setWorkspace, workspaceStore } from '../workspace/workspaceStore';
import { fillPreferenceDefaults } from './settings/preferences';
import { defaultSelection } from './selection';
import { GettingStartedPrompt, NewProjectDialog, newProjectErrorText } from './ProjectDialogs';
import { NewTutorialProjectDialog, TutorialTipDialog, loadProjectChrome } from './deferred';
import { UsageReportsDialog } from './PrivacyDialogs';
import { type NewProjectValues, type WindowStore, closedNewProject, setDialog, setWindow, useWindowValue } from './windowStore';
import { type WindowStores, runInWindow, showError } from './actionContext';
import type { OpeningAtStart } from './openingAtStart';

/** Reads the recent projects again into the window's store. */
export const rereadRecents = (c: WindowStores): void =>
  void c.native.listRecentProjects().then(
    (list: RecentProject[]) => setWindow(c.window, 'recents', list),
    () => {},
  );

/** Opens the project in a folder the author chooses. */
export async function openProjectFolder(c: WindowStores): Promise<void> {
  try {
    const folder = await c.native.chooseFolder();
    if (!folder) return;
    await runInWindow(c, () => c.native.openProject(folder));
    rereadRecents(c);
  } catch (failure) {
    showError(c)(messageOf(failure));
  }
}

export async function openRecent(c: WindowStores, path: string): Promise<void> {
  await runInWindow(c, () => c.native.openProject(path));
  rereadRecents(c);
}

/** Closes the project once its chat runs have stopped. */
export async function closeProject(c: WindowStores): Promise<void> {
  await aiChatRuns.stopAllChatRuns();
  await runInWindow(c, () => c.native.closeProject());
  rereadRecents(c);
}

/** Opens the New Project dialog with the templates to choose from and the suggested folder, read anew. */
export function openNewProject(windowStore: WindowStore, backend: Pick<Backend, 'listTemplates' | 'suggestedNewProjectParent'>): void {
  const setNewProject = (change: (values: NewProjectValues) => NewProjectValues) => setWindow(windowStore, 'newProject', change);
  setNewProject((values) => ({ ...values, open: true, error: null }));
  backend.listTemplates().then(
    (templates: TemplateSummary[]) => setNewProject((values) => ({ ...values, templates })),
    (failure: unknown) => setWindow(windowStore, 'error', messageOf(failure)),
  );
  backend.suggestedNewProjectParent().then(
    (parent: string | null) => setNewProject((values) => ({ ...values, parent: parent ?? '' })),
    () => setNewProject((values) => ({ ...values, parent: '' })),
  );
}

/** The tutorial project's dialog, in place of the New Project one. */
export function openTutorial(windowStore: WindowStore): void {
  setWindow(windowStore, 'newProject', (values) => ({ ...values, open: false }));
  setDialog(windowStore, 'tutorial', true);
}

// How long the home page stays free of first-run dialogs before the usage-report consent shows.
const CONSENT_SETTLE_MS = 600;

/** True once `wanted` has held for `ms` without a break; false again as soon as it does not. */
function useSettled(wanted: boolean, ms: number): boolean {
  const [settled, setSettled] = useState(false);
  useEffect(() => {
    setSettled(false);
    if (!wanted) return;
    const timer = setTimeout(() => setSettled(true), ms);
    return () => clearTimeout(timer);
  }, [wanted, ms]);
  return wanted && settled;
}

export interface ProjectOpeningInput {
  backend: Backend;
  /** The window's store: the New Project and tutorial dialogs, the recent projects and the error banner. */
  windowStore: WindowStore;
  mainStrip: boolean;
  workspace: WorkspaceState | null;
  project: Project | null;
  preferences: AppPreferences | null;
  setPreferences: Dispatch<SetStateAction<AppPreferences | null>>;
  onError: (message: string | null) => void;
  /** A project this window has just made or opened as a tutorial shows this, not a stored selection. */
  onShowMadeProject: (selection: ShellSelection) => void;
  /** What the page read as it started; its recent projects are in the window's store already. */
  atStart?: OpeningAtStart | null;
}

/** Whether the preferences and the last project's path leave a project to reopen at launch. */
const reopensAtLaunch = (preferences: AppPreferences, lastPath: string | null): lastPath is string =>
  preferences.reopenLastProjectOnLaunch !== false && !!lastPath;

export function useProjectOpening(input: ProjectOpeningInput) {
  const { backend, windowStore, mainStrip, workspace, project, preferences, setPreferences, onError: setError, onShowMadeProject } = input;
  // The launch's reopening knows at once what the page read as it started.
  const atStart = useRef(input.atStart && preferences ? { preferences, ...input.atStart } : null);
  const [restoring, setRestoring] = useState(
    () =>
      mainStrip &&
      (!workspace || workspace.kind === 'no-project-open') &&
      !(atStart.current && !reopensAtLaunch(atStart.current.preferences, atStart.current.lastPath)),
  );
  const recents = useWindowValue(windowStore, (w) => w.recents);
  const newProject = useWindowValue(windowStore, (w) => w.newProject);
  const setNewProject = (next: SetStateAction<NewProjectValues>) => setWindow(windowStore, 'newProject', next);
  const [gettingStartedDone, setGettingStartedDone] = useState(false);
  const [tutorialTip, setTutorialTip] = useState(false);
  const tutorialDialog = useWindowValue(windowStore, (w) => w.dialogs.tutorial);
  const setTutorialDialog = (open: boolean) => setDialog(windowStore, 'tutorial', open);

  const stores = useMemo<WindowStores>(() => ({ window: windowStore, workspace: workspaceStore, native: backend }), [windowStore, backend]);
  const rereadRecentProjects = useCallback(() => rereadRecents(stores), [stores]);
  const recentsReadAtStart = useRef(!!input.atStart);
  useEffect(() => {
    if (recentsReadAtStart.current) recentsReadAtStart.current = false;
    else rereadRecentProjects();
  }, [rereadRecentProjects]);

  // Reopening the last project at launch.
  useEffect(() => {
    if (!mainStrip) {
      setRestoring(false);
      return;
    }
    if (!restoring || !workspace) return;
    if (workspace.kind !== 'no-project-open') {
      setRestoring(false);
      return;
    }
    let current = true;
    const known = atStart.current;
    atStart.current = null;
    (known ? Promise.resolve<[AppPreferences, string | null]>([known.preferences, known.lastPath]) : Promise.all([backend.getAppPreferences(), backend.getLastProjectPath()]))
      .then(async ([prefs, lastPath]: [AppPreferences, string | null]) => {
        if (!current) return;
        setPreferences((held) => held ?? fillPreferenceDefaults(prefs));
        if (!reopensAtLaunch(prefs, lastPath)) {
          setRestoring(false);
          return;
        }
        // The project is drawn with its navigation and tab strip at once, not without them first.
        const [state]: [WorkspaceState, void] = await Promise.all([backend.openProject(lastPath), loadProjectChrome()]);
        if (!current) return;
        setWorkspace(state);
        rereadRecentProjects();
        if (state.kind !== 'project-open') setRestoring(false);
      })
      .catch((failure) => {
        if (!current) return;
        setError(messageOf(failure));
        setRestoring(false);
      });
    return () => {
      current = false;
    };
  }, [backend, mainStrip, restoring, workspace, rereadRecentProjects]);

  const openNewProjectDialog = useCallback(() => openNewProject(windowStore, backend), [windowStore, backend]);

  const openFolder = useCallback(() => openProjectFolder(stores), [stores]);
  const openRecentProject = useCallback((path: string) => openRecent(stores, path), [stores]);
  const closeOpenProject = useCallback(() => closeProject(stores), [stores]);

  // A project this window has just made shows its default board, not a stored selection.
  const showNewProject = useCallback(
    (state: WorkspaceState & { kind: 'project-open' }) => {
      setWorkspace(state);
      onShowMadeProject(defaultSelection(state.project));
    },
    [onShowMadeProject],
  );

  const createProject = useCallback(async () => {
    const { parent, name, template } = newProject;
    setNewProject((values) => ({ ...values, error: null }));
    try {
      const state: WorkspaceState = await backend.createProject(parent, name.trim(), template);
      if (state.kind !== 'project-open') return;
      showNewProject(state);
      backend.recordNewProjectParent(parent).catch(() => {});
      setNewProject(closedNewProject);
      rereadRecentProjects();
    } catch (failure) {
      setNewProject((values) => ({ ...values, error: newProjectErrorText(messageOf(failure)) }));
    }
  }, [backend, newProject, showNewProject, rereadRecentProjects]);

  const chooseNewProjectParent = useCallback(async () => {
    try {
      const folder = await backend.chooseFolder();
      if (folder) setNewProject((values) => ({ ...values, parent: folder, error: null }));
    } catch (failure) {
      setError(messageOf(failure));
    }
  }, [backend]);

  // Only the members that change are written, in one step of the store, so that what another
  // window or the start's own writes stored meanwhile is kept.
  const storePreferences = useCallback(
    async (changes: Partial<AppPreferences>) => {
      const stored = fillPreferenceDefaults(await backend.updateAppPreferences(changes));
      setPreferences(stored);
      return stored;
    },
    [backend],
  );

  const completeGettingStarted = useCallback(() => {
    setGettingStartedDone(true);
    if (preferences?.firstRunTutorialPromptCompleted) return;
    storePreferences({ firstRunTutorialPromptCompleted: true }).catch((failure) => setError(messageOf(failure)));
  }, [preferences, storePreferences]);

  const answerConsent = useCallback(
    async (enable: boolean) => {
      try {
        await storePreferences({ firstRunTelemetryPromptCompleted: true, telemetryEnabled: enable });
        if (enable) backend.recordAppEvent('telemetry_opt_in').catch(() => {});
      } catch (failure) {
        setError(messageOf(failure));
      }
    },
    [backend, storePreferences],
  );

  // An already shown consent stays until answered, even when a project opens meanwhile.
  const consentShown = useRef(false);
  const noProjectFirstRun = mainStrip && !restoring && !project && preferences !== null;
  const showGettingStarted = noProjectFirstRun && !gettingStartedDone && preferences?.firstRunTutorialPromptCompleted === false;
  const consentDue =
    mainStrip &&
    !restoring &&
    preferences !== null &&
    preferences.firstRunTutorialPromptCompleted === true &&
    preferences.firstRunTelemetryPromptCompleted === false &&
    (!project || consentShown.current) &&
    !showGettingStarted &&
    !tutorialTip &&
    !tutorialDialog &&
    !newProject.open;
  // The consent comes a moment after the dialog before it has gone, so that it does not open
  // under a click the author meant for the home page.
  const consentSettled = useSettled(consentDue && !consentShown.current, CONSENT_SETTLE_MS);
  const showConsent = consentDue && (consentShown.current || consentSettled);
  consentShown.current = showConsent;

  const openTutorialDialog = () => openTutorial(windowStore);
  const closeNewProject = () => setNewProject((values) => ({ ...values, open: false, error: null }));

  const element = (
    <>
      {newProject.open && (
        <NewProjectDialog
          {...newProject}
          onName={(name) => setNewProject((values) => ({ ...values, name, error: null }))}
          onChooseParent={chooseNewProjectParent}
          onTemplate={(template) => setNewProject((values) => ({ ...values, template }))}
          onClose={closeNewProject}
          onGettingStarted={openTutorialDialog}
          onCreate={createProject}
        />
      )}
      {showGettingStarted && (
        <GettingStartedPrompt
          onOpenTutorial={() => {
            completeGettingStarted();
            openTutorialDialog();
          }}
          onCreateProject={() => {
            completeGettingStarted();
            setTutorialTip(true);
          }}
          onDismiss={completeGettingStarted}
        />
      )}
      {tutorialTip && (
        <TutorialTipDialog
          onContinue={() => {
            setTutorialTip(false);
            openNewProjectDialog();
          }}
        />
      )}
      {tutorialDialog && (
        <NewTutorialProjectDialog
          backend={backend}
          onClose={() => setTutorialDialog(false)}
          onWorkspace={(state) => {
            setWorkspace(state);
            rereadRecentProjects();
            setTutorialDialog(false);
            setGettingStartedDone(true);
            if (state.kind !== 'project-open') return;
            const p = state.project;
            const named = (name: string) => p.boards.find((b) => b.name === name);
            const target = boardById(p, p.defaultBoardId) ?? named('Start Here') ?? named('Getting Started Tutorial') ?? p.boards[0];
            if (!target) return;
            onShowMadeProject({ kind: 'board', id: target.id });
          }}
        />
      )}
      {showConsent && <UsageReportsDialog onAnswer={answerConsent} />}
    </>
  );

  return {
    restoring,
    recents,
    rereadRecents: rereadRecentProjects,
    openNewProject: openNewProjectDialog,
    openProjectFolder: openFolder,
    openRecent: openRecentProject,
    closeProject: closeOpenProject,
    showNewProject,
    storePreferences,
    openTutorial: openTutorialDialog,
    closeNewProject,
    element,
  };
}
