// The dialogs every project window can open over its workspace: the application settings (at a
// section), About and Report an Issue.
import type { Dispatch, SetStateAction } from 'react';
import type { Backend } from '../native/backend';
import type { AppPreferences } from '../native/preferences';
import type { AppInfo, Project } from '../native/types';
import { fillPreferenceDefaults } from './settings/preferences';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import { ApplicationSettingsDialog } from './deferred';
import { AboutDialog } from './AboutDialog';
import { ReportIssueDialog } from './PrivacyDialogs';
import { type WindowStore, setDialog, useWindowValue } from './windowStore';

export interface WindowDialogsInput {
  backend: Backend;
  windowStore: WindowStore;
  appInfo: AppInfo | null;
  project: Project | null;
  preferences: AppPreferences | null;
  setPreferences: Dispatch<SetStateAction<AppPreferences | null>>;
  openProjectSettings: () => void;
}

export function useWindowDialogs({ backend, windowStore, appInfo, project, preferences, setPreferences, openProjectSettings }: WindowDialogsInput) {
  const section = useWindowValue(windowStore, (w) => w.dialogs.settings);
  const about = useWindowValue(windowStore, (w) => w.dialogs.about);
  const reportIssue = useWindowValue(windowStore, (w) => w.dialogs.reportIssue);
  const setAbout = (open: boolean) => setDialog(windowStore, 'about', open);
  const setReportIssue = (open: boolean) => setDialog(windowStore, 'reportIssue', open);
  const openSettings = (at: SettingsSectionId) => setDialog(windowStore, 'settings', at);
  const closeSettings = () => setDialog(windowStore, 'settings', null);
  return {
    openSettings,
    openAbout: () => setAbout(true),
    openReportIssue: () => setReportIssue(true),
    aboutElement: about && <AboutDialog appInfo={appInfo} onClose={() => setAbout(false)} />,
    reportIssueElement: reportIssue && <ReportIssueDialog backend={backend} onClose={() => setReportIssue(false)} />,
    settingsElement: section !== null && preferences && (
      <ApplicationSettingsDialog
        backend={backend}
        preferences={preferences}
        onPreferencesChange={(next) => setPreferences(fillPreferenceDefaults(next))}
        section={section}
        onSectionChange={openSettings}
        onClose={closeSettings}
        projectColorThemeId={project?.colorThemeId ?? undefined}
        onOpenProjectSettings={
          project
            ? () => {
                closeSettings();
                openProjectSettings();
              }
            : undefined
        }
      />
    ),
  };
}
