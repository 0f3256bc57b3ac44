// The board settings dialog: one board's settings and role in a single form, sent on "Save".
import { useState } from 'react';
import { Button } from '../kit/Button';
import { Check, Group, SettingsDialogOverlay, toggled } from '../kit/SectionedSettingsDialog';
import { gradientPresets, patternPresets } from './canvas';
import type { BoardBackground, BoardRecord, BoardSettings, FieldSchema } from '../native/records';

export const boardSettingsSections = [
  { id: 'general', label: 'General', keywords: ['role', 'story', 'notes', 'tasks', 'always open cards as tabs', 'tabs', 'inherit'] },
  { id: 'appearance', label: 'Appearance', keywords: ['background', 'canvas', 'color', 'gradient', 'pattern', 'image'] },
  { id: 'cardDisplay', label: 'Card Display', keywords: ['show on board', 'show when editing', 'manage project fields', 'project settings'] },
  { id: 'publish', label: 'Publish', keywords: ['publish defaults', 'columns', 'include fields', 'empty-body placeholder'] },
] as const;

export const mentionColors = [
  { value: 'var(--color-chart-1)', label: 'Rose' },
  { value: 'var(--color-chart-2)', label: 'Blue' },
  { value: 'var(--color-chart-3)', label: 'Violet' },
  { value: 'var(--color-chart-4)', label: 'Amber' },
  { value: 'var(--color-chart-5)', label: 'Green' },
  { value: 'var(--color-chart-6)', label: 'Red' },
];

type BackgroundKind = 'themeDefault' | 'color' | 'gradient' | 'pattern' | 'image';

/** The background a kind starts with when it is chosen. */
export function backgroundOfKind(kind: BackgroundKind): BoardBackground | null {
  switch (kind) {
    case 'color':
      return { type: 'color', value: '#334155' };
    case 'gradient':
      return { type: 'gradient', presetId: gradientPresets[0].id };
    case 'pattern':
      return { type: 'pattern', presetId: patternPresets[0].id };
    case 'image':
      return { type: 'image', path: 'attachments/' };
    default:
      return null;
  }
}

/** Publish columns after a box changes: an empty list means every column. */
export function publishColumnsAfter(board: BoardRecord, current: readonly string[], column: string, on: boolean): string[] {
  const all = board.columns.map((c) => c.id);
  const start = current.length === 0 ? all : [...current];
  return toggled(start, column, on);
}

/** The form's values as stored: the image path and the placeholder trimmed, an empty placeholder left out. */
export function storedSettings(settings: BoardSettings): BoardSettings {
  const { emptyBodyPlaceholder, ...publish } = settings.publish;
  const placeholder = (emptyBodyPlaceholder ?? '').trim();
  const background = settings.background?.type === 'image' ? { ...settings.background, path: settings.background.path.trim() } : settings.background;
  return { ...settings, background, publish: placeholder ? { ...publish, emptyBodyPlaceholder: placeholder } : publish };
}

export function BoardSettingsDialog({
  board,
  fields,
  onCancel,
  onSave,
  onManageFields,
}: {
  board: BoardRecord;
  fields: readonly FieldSchema[];
  onCancel: () => void;
  onSave: (settings: BoardSettings, role: string) => void;
  /** Opens the project's field settings; without it the button is not offered. */
  onManageFields?: () => void;
}) {
  const [settings, setSettings] = useState<BoardSettings>(() => structuredClone(board.settings));
  const [role, setRole] = useState(board.role ?? '');
  const [section, setSection] = useState<string>('general');
  const set = (change: Partial<BoardSettings>) => setSettings((s) => ({ ...s, ...change }));
  const background = settings.background ?? null;
  const kind: BackgroundKind = (background?.type as BackgroundKind) ?? 'themeDefault';
  const tabs = settings.alwaysOpenCardsAsTabs;
  const radio = (name: string, value: string, label: string, checked: boolean, onChange: () => void) => (
    <label key={value} className="flex items-center gap-2 text-sm text-ink">
      <input type="radio" name={name} value={value} checked={checked} onChange={onChange} className="accent-[var(--color-accent)]" />
      {label}
    </label>
  );
  const select = 'h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent';

  const page = (() => {
    switch (section) {
      case 'general':
        return (
          <>
            <Group title="Role" note="Tells Norvi how this board is used (manuscript, notes, or tasks).">
              <select aria-label="Role" className={select} value={role}
                onChange={(e) => {
                  setRole(e.target.value);
                  if (e.target.value === 'story') set({ alwaysOpenCardsAsTabs: true });
                }}>
                <option value="">Not set</option>
                <option value="story">Story</option>
                <option value="notes">Notes</option>
                <option value="tasks">Tasks</option>
              </select>
            </Group>
            <Group title="Always open cards as tabs">
              {radio('tabs', 'inherit', 'Inherit from Project settings', tabs === null || tabs === undefined, () => set({ alwaysOpenCardsAsTabs: null }))}
              {radio('tabs', 'on', 'On', tabs === true, () => set({ alwaysOpenCardsAsTabs: true }))}
              {radio('tabs', 'off', 'Off', tabs === false, () => set({ alwaysOpenCardsAsTabs: false }))}
            </Group>
          </>
        );
      case 'appearance':
        return (
          <>
            <p className="pb-4 text-[13px] text-ink-muted">
              Board appearance. Canvas behind columns and tabs. Does not change app chrome. Images under <code>attachments/</code>.
            </p>
            <Group title="Mention underline" note="Used for cards whose primary Notes or Tasks placement is on this board.">
              <div className="flex flex-wrap gap-3">
                {mentionColors.map((c, i) =>
                  radio('mention', c.value, c.label, (settings.mentionHighlightColor ?? mentionColors[0].value) === c.value || (!settings.mentionHighlightColor && i === 0), () =>
                    set({ mentionHighlightColor: c.value }),
                  ),
                )}
              </div>
            </Group>
            <Group title="Background">
              <select aria-label="Background" className={select} value={kind} onChange={(e) => set({ background: backgroundOfKind(e.target.value as BackgroundKind) })}>
                <option value="themeDefault">Neutral (default)</option>
                <option value="color">Solid color</option>
                <option value="gradient">Gradient</option>
                <option value="pattern">Pattern</option>
                <option value="image">Image</option>
              </select>
              {background?.type === 'color' && (
                <label className="flex items-center gap-2 text-sm text-ink-muted">
                  Color
                  <input type="color" aria-label="Color" value={background.value} onChange={(e) => set({ background: { type: 'color', value: e.target.value } })} />
                </label>
              )}
              {(background?.type === 'gradient' || background?.type === 'pattern') && (
                <select aria-label={background.type === 'gradient' ? 'Gradient preset' : 'Pattern preset'} className={select} value={background.presetId}
                  onChange={(e) => set({ background: { type: background.type, presetId: e.target.value } as BoardBackground })}>
                  {(background.type === 'gradient' ? gradientPresets : patternPresets).map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              )}
              {background?.type === 'image' && (
                <input aria-label="Image path" placeholder="attachments/my-background.jpg" value={background.path}
                  onChange={(e) => set({ background: { type: 'image', path: e.target.value } })}
                  className="h-9 rounded-lg border border-line bg-surface px-3 text-sm text-ink outline-none focus:border-accent" />
              )}
            </Group>
          </>
        );
      case 'cardDisplay':
        return (
          <>
            {onManageFields && (
              <Group title="Project fields" note="Add or rename fields for every board in Project Settings.">
                <Button type="button" variant="outline" size="sm" className="self-start" onClick={onManageFields}>
                  Manage project fields
                </Button>
              </Group>
            )}
            <Check label="Show associated images" checked={settings.showAssociatedImages !== false} onChange={(on) => set({ showAssociatedImages: on })} />
            <div className="h-4" />
            <Group title="Show on board" note="Title is always shown.">
              {fields.map((f) => (
                <Check key={f.key} label={f.label} checked={settings.cardFaceFields.includes(f.key)} onChange={(on) => set({ cardFaceFields: toggled(settings.cardFaceFields, f.key, on) })} />
              ))}
            </Group>
            <Group title="Show when editing">
              {fields.map((f) => (
                <Check key={f.key} label={f.label} checked={settings.emphasizedFields.includes(f.key)} onChange={(on) => set({ emphasizedFields: toggled(settings.emphasizedFields, f.key, on) })} />
              ))}
            </Group>
            <Group title="New card body template" note="Copied into every card created on this board.">
              <textarea aria-label="New card body template" rows={5} value={settings.bodyScaffoldMarkdown ?? ''} onChange={(e) => set({ bodyScaffoldMarkdown: e.target.value })}
                className="rounded-lg border border-line bg-surface p-2 font-mono text-[13px] text-ink outline-none focus:border-accent" />
            </Group>
          </>
        );
      default: {
        const publish = settings.publish;
        const columns = publish.columns;
        return (
          <>
            <p className="pb-4 text-[13px] text-ink-muted">Publish defaults. Used the next time you publish from this board.</p>
            <Group title="Columns">
              {board.columns.map((c) => (
                <Check key={c.id} label={c.name} checked={columns.length === 0 || columns.includes(c.id)}
                  onChange={(on) => set({ publish: { ...publish, columns: publishColumnsAfter(board, columns, c.id, on) } })} />
              ))}
            </Group>
            <Group title="Include fields">
              <label className="flex items-center gap-2 text-sm text-ink-muted">
                <input type="checkbox" checked disabled className="size-4" /> Card body (always)
              </label>
              {fields.map((f) => (
                <Check key={f.key} label={f.label} checked={publish.includeFields.includes(f.key)}
                  onChange={(on) => set({ publish: { ...publish, includeFields: toggled(publish.includeFields, f.key, on) } })} />
              ))}
            </Group>
            <Group title="Empty-body placeholder">
              <input aria-label="Empty-body placeholder" value={publish.emptyBodyPlaceholder ?? ''}
                onChange={(e) => set({ publish: { ...publish, emptyBodyPlaceholder: e.target.value } })}
                className="h-9 rounded-lg border border-line bg-surface px-3 text-sm text-ink outline-none focus:border-accent" />
            </Group>
          </>
        );
      }
    }
  })();

  return (
    <SettingsDialogOverlay
      title="Board settings"
      level={40}
      sections={boardSettingsSections}
      section={section}
      onSectionChange={setSection}
      onClose={onCancel}
      onSave={() => onSave(storedSettings(settings), role)}
    >
      {page}
    </SettingsDialogOverlay>
  );
}
