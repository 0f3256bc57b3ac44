// The application settings: every change is stored at once; a refused or failed save is
// shown in the dialog and the shown values stay as stored.
import { FolderOpen, Monitor, Moon, Sun } from 'lucide-react';
import { useEffect, useState } from 'react';
import type { Backend } from '../../native/backend';
import { Button } from '../../kit/Button';
import { SettingsDialogOverlay } from '../../kit/SectionedSettingsDialog';
import { WithTooltip } from '../../kit/Tooltip';
import { PrivacySettingsPane } from '../PrivacyDialogs';
import { ColorThemePicker } from '../theme/ColorThemePicker';
import { colorThemeById, defaultColorThemeId, resolveAppearance } from '../theme/themes';
import type { AppearanceMode } from '../../native/preferences';
import { AiSettingsPane } from './AiSettingsPane';
import { OptionRadioGroup, type RadioOption } from './OptionRadioGroup';
import type { AppPreferences, LineSpacing } from '../../native/preferences';
import { applyAppPreferences, sizeFromFieldText } from './preferences';

export const applicationSettingsSections = [
  {
    id: 'appearance',
    label: 'Appearance',
    keywords: ['color theme', 'theme', 'light', 'dark', 'system', 'application font size', 'editor font size', 'font family', 'line spacing'],
  },
  {
    id: 'general',
    label: 'General',
    keywords: ['reopen last project on launch', 'default projects folder', 'save in', 'documents', 'comment', 'shortcut', 'bracket', 'todo'],
  },
  {
    id: 'ai',
    label: 'AI',
    keywords: ['provider', 'sign in', 'api key', 'model', 'disconnect', 'reconnect', 'replace', 'always allow editing', 'always allow destructive actions'],
  },
  { id: 'privacy', label: 'Privacy', keywords: ['telemetry', 'usage', 'error reports', 'diagnostics', 'share usage and error reports'] },
] as const;

export type SettingsSectionId = (typeof applicationSettingsSections)[number]['id'];

export const appearanceModeOptions: readonly RadioOption<AppearanceMode>[] = [
  { value: 'light', label: 'Light', icon: Sun },
  { value: 'dark', label: 'Dark', icon: Moon },
  { value: 'system', label: 'System', icon: Monitor },
];

export const lineSpacingOptions: readonly RadioOption<LineSpacing>[] = (['1', '1.5', '2', '2.5', '3'] as const).map((value) => ({
  value,
  label: `${value}×`,
}));

interface PaneProps {
  backend: Backend;
  preferences: AppPreferences;
  save: (change: Partial<AppPreferences>, apply?: boolean) => void;
}

function Block({ id, title, children }: { id: string; title: string; children: React.ReactNode }) {
  return (
    <section aria-labelledby={id} className="flex flex-col gap-2 border-b border-line pb-5 pt-1 last:border-b-0">
      <h3 id={id} className="text-sm font-semibold text-ink">
        {title}
      </h3>
      {children}
    </section>
  );
}

function SizeField({ label, value, onSave }: { label: string; value: number | undefined; onSave: (size: number) => void }) {
  // While the author types, the field keeps the typed text (typing "16" passes through "1",
  // which is stored as 8); it shows the stored value again once it loses the focus.
  const [text, setText] = useState(String(value ?? ''));
  const [editing, setEditing] = useState(false);
  useEffect(() => {
    if (!editing) setText(String(value ?? ''));
  }, [value, editing]);
  return (
    <label className="flex items-center gap-3 text-sm">
      <span className="w-40 text-ink-muted">{label}</span>
      <input
        type="number"
        min={8}
        max={72}
        value={text}
        onChange={(e) => {
          setText(e.target.value);
          onSave(sizeFromFieldText(e.target.value));
        }}
        onFocus={() => setEditing(true)}
        onBlur={() => setEditing(false)}
        className="h-8 w-24 rounded-md border border-line bg-surface px-2 text-ink"
      />
    </label>
  );
}

function AppearancePane({ backend, preferences, save, projectColorThemeId }: PaneProps & { projectColorThemeId?: string }) {
  const family = preferences.editorFontFamily ?? 'Times New Roman';
  const [fonts, setFonts] = useState<string[]>([family]);
  useEffect(() => {
    let live = true;
    backend.listSystemFonts().then(
      (list: string[]) => live && setFonts(list),
      () => live && setFonts([family, 'Georgia', 'serif']),
    );
    return () => {
      live = false;
    };
  }, [backend, family]);
  const projectOverride = projectColorThemeId !== undefined && projectColorThemeId !== '';
  return (
    <div className="flex flex-col gap-4">
      <Block id="light-dark-heading" title="Color mode">
        <p className="text-sm text-ink-muted">Choose Light, Dark, or follow your system setting.</p>
        <OptionRadioGroup label="Appearance mode" value={preferences.appearance} options={appearanceModeOptions} onChange={(appearance) => save({ appearance }, true)} />
      </Block>
      <Block id="color-theme-heading" title="Color theme">
        {projectOverride ? (
          <p role="status" className="rounded-lg border border-line bg-panel p-3 text-sm text-ink-muted">
            This project uses the {colorThemeById(projectColorThemeId).name} color theme from Project Settings. Changing the theme below does not
            change how this project looks. To change the theme for this project, click Project Settings above.
          </p>
        ) : (
          <p className="text-sm text-ink-muted">Pick a named theme for workbench chrome and destinations.</p>
        )}
        <ColorThemePicker
          value={preferences.colorThemeId ?? defaultColorThemeId}
          mode={resolveAppearance(preferences.appearance)}
          onChange={(id) => save({ colorThemeId: id ?? defaultColorThemeId }, true)}
        />
      </Block>
      <Block id="application-font-heading" title="Application">
        <SizeField label="Application font size" value={preferences.applicationFontSizePt} onSave={(size) => save({ applicationFontSizePt: size }, true)} />
      </Block>
      <Block id="editor-settings-heading" title="Editor">
        <SizeField label="Editor font size" value={preferences.editorFontSizePt} onSave={(size) => save({ editorFontSizePt: size }, true)} />
        <label className="flex items-center gap-3 text-sm">
          <span className="w-40 text-ink-muted">Font family</span>
          <select
            value={family}
            onChange={(e) => save({ editorFontFamily: e.target.value }, true)}
            className="h-8 min-w-0 flex-1 rounded-md border border-line bg-surface px-2 text-ink"
          >
            {!fonts.includes(family) && (
              <option value={family} style={{ fontFamily: family }}>
                {family}
              </option>
            )}
            {fonts.map((font) => (
              <option key={font} value={font} style={{ fontFamily: font }}>
                {font}
              </option>
            ))}
          </select>
        </label>
        <div className="flex items-center gap-3 text-sm">
          <span className="w-40 text-ink-muted">Line spacing</span>
          <OptionRadioGroup label="Line spacing" value={preferences.editorLineSpacing} options={lineSpacingOptions} onChange={(editorLineSpacing) => save({ editorLineSpacing }, true)} />
        </div>
      </Block>
    </div>
  );
}

function GeneralPane({ backend, preferences, save, onError }: PaneProps & { onError: (message: string) => void }) {
  const folder = preferences.defaultProjectsFolder ?? '';
  return (
    <Block id="general-settings-heading" title="General">
      <label className="flex items-center gap-2 text-sm">
        <input
          type="checkbox"
          checked={preferences.reopenLastProjectOnLaunch !== false}
          onChange={(e) => save({ reopenLastProjectOnLaunch: e.target.checked })}
        />
        Reopen last project on launch
      </label>
      <label className="flex items-center gap-2 text-sm">
        <input type="checkbox" checked={preferences.commentShortcuts !== false} onChange={(e) => save({ commentShortcuts: e.target.checked })} />
        Comment shortcuts
      </label>
      <div className="mt-2 flex flex-col gap-1 text-sm">
        <span className="text-ink-muted">Default projects folder</span>
        <div className="flex items-center gap-2">
          <input
            readOnly
            aria-label="Default projects folder"
            placeholder="No default folder"
            title={folder}
            value={folder}
            className="h-8 min-w-0 flex-1 truncate rounded-md border border-line bg-surface px-2 text-ink placeholder:text-ink-faint"
          />
          <WithTooltip text="Choose folder">
            <Button
              type="button"
              variant="outline"
              size="icon"
              aria-label="Choose default projects folder"
              onClick={() =>
                backend.chooseFolder().then(
                  (chosen: string | null) => chosen && save({ defaultProjectsFolder: chosen }),
                  (failure: unknown) => onError(String(failure)),
                )
              }
            >
              <FolderOpen />
            </Button>
          </WithTooltip>
          {folder && (
            <Button type="button" variant="ghost" size="md" onClick={() => save({ defaultProjectsFolder: null })}>
              Clear
            </Button>
          )}
        </div>
        <p className="text-[12px] text-ink-faint">Suggested when creating or importing a new project, if you have not saved one elsewhere recently.</p>
      </div>
    </Block>
  );
}

export interface ApplicationSettingsDialogProps {
  backend: Backend;
  preferences: AppPreferences;
  onPreferencesChange: (next: AppPreferences) => void;
  section: SettingsSectionId;
  onSectionChange: (id: SettingsSectionId) => void;
  onClose: () => void;
  onOpenProjectSettings?: () => void;
  projectColorThemeId?: string;
}

export function ApplicationSettingsDialog(props: ApplicationSettingsDialogProps) {
  const { backend, preferences, onPreferencesChange, projectColorThemeId } = props;
  const [error, setError] = useState<string | null>(null);

  const save = (change: Partial<AppPreferences>, apply = false) => {
    setError(null);
    backend.updateAppPreferences(change).then(
      (stored: AppPreferences) => {
        if (apply) applyAppPreferences(stored, projectColorThemeId);
        onPreferencesChange(stored);
      },
      (failure: unknown) => setError(`The setting was not saved: ${String(failure)}`),
    );
  };

  const pane = {
    appearance: <AppearancePane backend={backend} preferences={preferences} save={save} projectColorThemeId={projectColorThemeId} />,
    general: <GeneralPane backend={backend} preferences={preferences} save={save} onError={setError} />,
    ai: <AiSettingsPane backend={backend} />,
    privacy: <PrivacySettingsPane backend={backend} preferences={preferences} onPreferencesChange={onPreferencesChange} onError={setError} />,
  }[props.section];

  return (
    <SettingsDialogOverlay
      title="Application Settings"
      sections={applicationSettingsSections}
      section={props.section}
      onSectionChange={(id) => props.onSectionChange(id as SettingsSectionId)}
      onClose={props.onClose}
      headerActions={
        props.onOpenProjectSettings && (
          <button type="button" className="text-sm text-ink-muted hover:underline" onClick={props.onOpenProjectSettings}>
            Project Settings
          </button>
        )
      }
    >
      {error && (
        <p role="alert" className="mb-3 rounded-md border border-red-800/60 bg-red-950/60 px-3 py-2 text-[12px] text-red-300">
          {error}
        </p>
      )}
      {pane}
    </SettingsDialogOverlay>
  );
}
