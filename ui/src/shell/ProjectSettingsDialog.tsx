// Project Settings: the project's name, default board, cover, theme, fields, card and editing
// choices, screenplay typography and text expansions. Fields, the cover, the board order and the
// expansions are stored as soon as they change; the other values go together on "Save".
import { ImagePlus, Trash2 } from 'lucide-react';
import { useRef, useState } from 'react';
import { Button } from '../kit/Button';
import { useLeftText } from '../kit/draftFlushes';
import { Check, Group, SettingsDialogOverlay } from '../kit/SectionedSettingsDialog';
import { fieldClass } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { CREATABLE_FIELD_KINDS } from '../native/generated/nativeCommands';
import { OptionRadioGroup, type RadioOption } from './settings/OptionRadioGroup';
import { ColorThemePicker } from './theme/ColorThemePicker';
import type { Mode } from './theme/themes';
import {
  type CommentShortcutChoice,
  type ProjectSettingsForm,
  type ProjectSettingsValues,
  canAddExpansion,
  expansionsWith,
  expansionsWithout,
  projectSettingsForm,
  projectSettingsValues,
} from './shellDialogRules';
import type { TextExpansion } from '../native/records';
import type { Project } from '../native/types';

export const projectSettingsSections = [
  { id: 'general', label: 'General', keywords: ['project name', 'default board', 'project folder path', 'cover image', 'reset board order'] },
  { id: 'appearance', label: 'Appearance', keywords: ['color theme', 'theme', 'override', 'use application settings default'] },
  { id: 'fields', label: 'Fields', keywords: ['fields', 'new field', 'kind', 'text', 'flag', 'list', 'add field', 'rename'] },
  {
    id: 'cards',
    label: 'Cards & editing',
    keywords: ['always open cards as tabs', 'comment shortcuts', 'line breaks', 'markdown', 'paragraph indent', 'page width'],
  },
  { id: 'screenplay', label: 'Screenplay', keywords: ['industry screenplay typography', 'screenplay mode'] },
  { id: 'text-expansions', label: 'Text expansions', keywords: ['expansions', 'shortcode', 'trigger', 'replacement', 'slash'] },
] as const;

export type ProjectSettingsSectionId = (typeof projectSettingsSections)[number]['id'];

export type CreatableFieldKind = (typeof CREATABLE_FIELD_KINDS)[number]['type'];

const COVER_TYPES = 'image/png,image/jpeg,image/webp,image/gif,.png,.jpg,.jpeg,.webp,.gif';

const commentShortcutOptions: readonly RadioOption<CommentShortcutChoice>[] = [
  { value: 'inherit', label: 'Inherit from Application Settings' },
  { value: 'on', label: 'On' },
  { value: 'off', label: 'Off' },
];
const lineBreakOptions: readonly RadioOption<'hard' | 'markdown'>[] = [
  { value: 'hard', label: 'Single newline is a line break' },
  { value: 'markdown', label: 'Classic markdown (collapse newlines)' },
];
const pageWidthOptions: readonly RadioOption<'narrow' | 'wide' | 'full'>[] = [
  { value: 'narrow', label: 'Narrow' },
  { value: 'wide', label: 'Wide' },
  { value: 'full', label: 'Full width' },
];

const selectClass = 'h-9 rounded-lg border border-line bg-surface px-2 text-sm text-ink outline-none focus:border-accent';

export interface ProjectSettingsDialogProps {
  project: Project;
  root: string;
  appearanceMode: Mode;
  appColorThemeId?: string;
  section: ProjectSettingsSectionId;
  onSectionChange: (section: ProjectSettingsSectionId) => void;
  onClose: () => void;
  onCreateField: (label: string, kind: CreatableFieldKind) => Promise<unknown>;
  onRenameField: (key: string, label: string) => Promise<unknown>;
  onResetBoardOrder: () => Promise<unknown>;
  onSetCover: (fileName: string, bytes: number[]) => Promise<unknown>;
  onClearCover: () => Promise<unknown>;
  expansions: readonly TextExpansion[];
  onExpansionsChange: (list: TextExpansion[]) => Promise<unknown>;
  /** Called once with every value; closing is the caller's. */
  onSave: (values: ProjectSettingsValues) => void;
}

/** A field's label, edited in place and stored when it loses the focus or Enter is pressed. */
export function FieldLabel({ fieldKey, label, onRename }: { fieldKey: string; label: string; onRename: (key: string, label: string) => Promise<unknown> }) {
  const { value: text, setValue: setText, commit } = useLeftText('projectFieldLabel', label, (typed) => {
    const trimmed = typed.trim();
    if (!trimmed || trimmed === label) {
      setText(label);
      return;
    }
    return onRename(fieldKey, trimmed);
  });
  return (
    <input
      aria-label={`Field label ${label}`}
      className={fieldClass}
      value={text}
      onChange={(e) => setText(e.target.value)}
      onBlur={commit}
      onKeyDown={(e) => {
        if (e.key === 'Enter') {
          e.preventDefault();
          commit();
        }
      }}
    />
  );
}

function FieldsSection({ project, onCreateField, onRenameField }: Pick<ProjectSettingsDialogProps, 'project' | 'onCreateField' | 'onRenameField'>) {
  const fields = project.fields ?? [];
  const [label, setLabel] = useState('');
  const [kind, setKind] = useState<CreatableFieldKind>('text');
  const add = async () => {
    if (!label.trim()) return;
    await onCreateField(label.trim(), kind);
    setLabel('');
  };
  return (
    <>
      <Group title="Fields" note="Every card of the project can hold a value for each field.">
        {fields.length === 0 && <p className="text-sm text-ink-faint">This project has no fields yet.</p>}
        {fields.map((f) => (
          <div key={f.key} className="flex items-center gap-3">
            <FieldLabel key={`${f.key}:${f.label}`} fieldKey={f.key} label={f.label} onRename={onRenameField} />
            <span className="w-14 shrink-0 text-[12px] text-ink-faint">{CREATABLE_FIELD_KINDS.find((o) => o.type === f.kind.type)?.name ?? f.kind.type}</span>
          </div>
        ))}
      </Group>
      <Group title="New field">
        <div className="flex items-center gap-2">
          <input aria-label="New field" placeholder="Field name" className={fieldClass} value={label} onChange={(e) => setLabel(e.target.value)}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                void add();
              }
            }} />
          <select aria-label="Kind" className={selectClass} value={kind} onChange={(e) => setKind(e.target.value as CreatableFieldKind)}>
            {CREATABLE_FIELD_KINDS.map((o) => (
              <option key={o.type} value={o.type}>
                {o.name}
              </option>
            ))}
          </select>
          <Button type="button" variant="outline" size="md" disabled={!label.trim()} onClick={() => void add()}>
            Add field
          </Button>
        </div>
      </Group>
    </>
  );
}

function ExpansionsSection({ expansions, onExpansionsChange }: Pick<ProjectSettingsDialogProps, 'expansions' | 'onExpansionsChange'>) {
  const [trigger, setTrigger] = useState('');
  const [replacement, setReplacement] = useState('');
  const ready = canAddExpansion(trigger, replacement);
  const add = () => {
    if (!ready) return;
    void onExpansionsChange(expansionsWith(expansions, trigger, replacement));
    setTrigger('');
    setReplacement('');
  };
  return (
    <Group
      title="Text expansions"
      note={
        <>
          Short codes expand in the card body when you type <strong>/</strong> and pick from the list. Stored codes do not include a leading slash.
        </>
      }
    >
      <div className="flex items-center gap-2">
        <input aria-label="Trigger" placeholder="Trigger" className={mergeClassNames(fieldClass, 'w-40 shrink-0')} value={trigger} onChange={(e) => setTrigger(e.target.value)} />
        <input aria-label="Replacement" placeholder="Replacement" className={mergeClassNames(fieldClass, 'w-auto min-w-0 flex-1')} value={replacement} onChange={(e) => setReplacement(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Enter') {
              e.preventDefault();
              add();
            }
          }} />
        <Button type="button" variant="outline" size="md" className="shrink-0" disabled={!ready} onClick={add}>
          Add
        </Button>
      </div>
      <ul aria-label="Text expansions" className="mt-2 flex flex-col gap-1">
        {expansions.map((e, at) => (
          <li key={`${e.trigger}:${at}`} className="flex items-center gap-2 rounded-lg border border-line/70 bg-surface/50 px-3 py-1.5 text-sm text-ink">
            <span className="min-w-0 flex-1 truncate">
              <strong>{e.trigger}</strong> → {e.replacement}
            </span>
            <Button type="button" variant="ghost" size="sm" onClick={() => void onExpansionsChange(expansionsWithout(expansions, e.trigger))}>
              Remove
            </Button>
          </li>
        ))}
      </ul>
    </Group>
  );
}

export function ProjectSettingsDialog(props: ProjectSettingsDialogProps) {
  const { project } = props;
  const [form, setForm] = useState<ProjectSettingsForm>(() => projectSettingsForm(project));
  const coverInput = useRef<HTMLInputElement>(null);
  const set = (change: Partial<ProjectSettingsForm>) => setForm((f) => ({ ...f, ...change }));
  const cover = project.coverImage?.trim() ? project.coverImage.replace(/^attachments\//, '') : null;
  const customOrder = (project.boardOrder ?? []).length > 0;

  const chooseCover = async (file: File | undefined) => {
    if (!file) return;
    const bytes = Array.from(new Uint8Array(await file.arrayBuffer()));
    await props.onSetCover(file.name, bytes);
  };

  const page = (() => {
    switch (props.section) {
      case 'general':
        return (
          <>
            <Group title="Project name">
              <input aria-label="Project name" className={fieldClass} value={form.name} onChange={(e) => set({ name: e.target.value })} />
            </Group>
            <Group title="Default board" note="The board a reopened project shows first.">
              <select aria-label="Default board" className={selectClass} value={form.defaultBoardId ?? ''} disabled={project.boards.length === 0}
                onChange={(e) => set({ defaultBoardId: e.target.value })}>
                {project.boards.map((b) => (
                  <option key={b.id} value={b.id}>
                    {b.name}
                  </option>
                ))}
              </select>
            </Group>
            <Group title="Project folder path">
              <input aria-label="Project folder path" readOnly className={`${fieldClass} text-ink-muted`} value={props.root} title={props.root} />
            </Group>
            <Group title="Cover image">
              <p className="text-sm text-ink-muted">{cover ?? 'No cover image'}</p>
              <div className="flex gap-2">
                <input ref={coverInput} type="file" accept={COVER_TYPES} className="hidden" aria-hidden tabIndex={-1}
                  onChange={(e) => {
                    const file = e.target.files?.[0];
                    e.target.value = '';
                    void chooseCover(file);
                  }} />
                <Button type="button" variant="outline" size="sm" onClick={() => coverInput.current?.click()}>
                  <ImagePlus /> {cover ? 'Change cover image' : 'Choose cover image'}
                </Button>
                {cover && (
                  <Button type="button" variant="ghost" size="sm" onClick={() => void props.onClearCover()}>
                    <Trash2 /> Clear cover
                  </Button>
                )}
              </div>
            </Group>
            <Group title="Board order" note="Restore alphabetical board lists after you have dragged boards in the left navigation.">
              <Button type="button" variant="outline" size="sm" className="self-start" disabled={!customOrder} onClick={() => void props.onResetBoardOrder()}>
                Reset board order
              </Button>
            </Group>
          </>
        );
      case 'appearance':
        return (
          <Group title="Color theme" note="Override the Application Settings theme for this project only.">
            <ColorThemePicker value={form.colorThemeId} onChange={(id) => set({ colorThemeId: id })} mode={props.appearanceMode}
              includeAppDefault appDefaultThemeId={props.appColorThemeId} />
          </Group>
        );
      case 'fields':
        return <FieldsSection project={project} onCreateField={props.onCreateField} onRenameField={props.onRenameField} />;
      case 'cards':
        return (
          <>
            <Group title="Always open cards as tabs" note="Project default for boards set to Inherit from Project settings.">
              <Check label="Always open cards as tabs" checked={form.alwaysOpenCardsAsTabs} onChange={(on) => set({ alwaysOpenCardsAsTabs: on })} />
            </Group>
            <Group title="Comment shortcuts">
              <OptionRadioGroup label="Comment shortcuts" value={form.commentShortcuts} options={commentShortcutOptions} onChange={(v) => set({ commentShortcuts: v })} />
            </Group>
            <Group title="Line breaks">
              <OptionRadioGroup label="Line breaks" value={form.lineBreaks} options={lineBreakOptions} onChange={(v) => set({ lineBreaks: v })} />
            </Group>
            <Group title="Paragraph indent">
              <Check label="Paragraph indent" checked={form.paragraphIndent} onChange={(on) => set({ paragraphIndent: on })} />
            </Group>
            <Group title="Page width">
              <OptionRadioGroup label="Page width" value={form.pageWidth} options={pageWidthOptions} onChange={(v) => set({ pageWidth: v })} />
            </Group>
          </>
        );
      case 'screenplay':
        return (
          <Group
            title="Industry screenplay typography"
            note="When on, screenplay cards use industry type and margins. Turn Screenplay Mode on under View → Screenplay Mode."
          >
            <Check label="Industry screenplay typography" checked={form.industryScreenplayTypography}
              onChange={(on) => set({ industryScreenplayTypography: on })} />
          </Group>
        );
      default:
        return <ExpansionsSection expansions={props.expansions} onExpansionsChange={props.onExpansionsChange} />;
    }
  })();

  return (
    <SettingsDialogOverlay
      title="Project Settings"
      sections={projectSettingsSections}
      section={props.section}
      onSectionChange={(id) => props.onSectionChange(id as ProjectSettingsSectionId)}
      onClose={props.onClose}
      onSave={() => props.onSave(projectSettingsValues(form, project))}
      saveDisabled={!form.name.trim()}
    >
      {page}
    </SettingsDialogOverlay>
  );
}
