// The dialogs every project window can open over its workspace: the application settings (at a
// section), About and Report an Issue.
import { type Dispatch, type SetStateAction, useState } from 'react';
import type { Backend } from '../native/backend';
import type { AppPreferences } from '../native/preferences';
import type { AppInfo, Project } from '../native/types';
import { fillPreferenceDefaults } from './settings/preferences';
import type { SettingsSectionId } from './settings/ApplicationSettingsDialog';
import { ApplicationSettingsDialog } from './deferred';
import { AboutDialog } from './AboutDialog';
import { ReportIssueDialog } from './PrivacyDialogs';

export interface WindowDialogsInput {
  backend: Backend;
  appInfo: AppInfo | null;
  project: Project | null;
  preferences: AppPreferences | null;
  setPreferences: Dispatch<SetStateAction<AppPreferences | null>>;
  openProjectSettings: () => void;
}

export function useWindowDialogs({ backend, appInfo, project, preferences, setPreferences, openProjectSettings }: WindowDialogsInput) {
  const [settings, setSettings] = useState<{ open: boolean; section: SettingsSectionId }>({ open: false, section: 'general' });
  const [about, setAbout] = useState(false);
  const [reportIssue, setReportIssue] = useState(false);
  const closeSettings = () => setSettings((s) => ({ ...s, open: false }));
  return {
    openSettings: (section: SettingsSectionId) => setSettings({ open: true, section }),
    openAbout: () => setAbout(true),
    openReportIssue: () => setReportIssue(true),
    /** Each open dialog with its closer, in the order Escape closes them. */
    settingsOpen: [settings.open, closeSettings] as [boolean, () => void],
    aboutOpen: [about, () => setAbout(false)] as [boolean, () => void],
    reportIssueOpen: [reportIssue, () => setReportIssue(false)] as [boolean, () => void],
    aboutElement: about && <AboutDialog appInfo={appInfo} onClose={() => setAbout(false)} />,
    reportIssueElement: reportIssue && <ReportIssueDialog backend={backend} onClose={() => setReportIssue(false)} />,
    settingsElement: settings.open && preferences && (
      <ApplicationSettingsDialog
        backend={backend}
        preferences={preferences}
        onPreferencesChange={(next) => setPreferences(fillPreferenceDefaults(next))}
        section={settings.section}
        onSectionChange={(section) => setSettings((s) => ({ ...s, section }))}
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
