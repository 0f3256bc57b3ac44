// The dialogs around starting a project: "Getting started", its tip and "New Project".
import { BookOpen, FileText, Film, Library, type LucideIcon, Square, X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { Button } from '../kit/Button';
import { DialogHeader, ModalDialog, useFocusAfterPaint } from '../kit/Dialog';
import { mergeClassNames } from '../kit/classNames';
import { roving, type RovingItemProps } from '../kit/roving';
import { FolderField } from '../kit/FolderField';
import type { TemplateSummary } from '../native/types';

export function newProjectErrorText(message: string): string {
  return /already exists/i.test(message)
    ? 'That name is already in use in this folder. Choose a different project name.'
    : message;
}

const templateLooks: Record<string, [LucideIcon, string]> = {
  Novel: [BookOpen, 'Plan, draft, and revise a novel.'],
  'Short story': [FileText, 'Shape a focused short story.'],
  Screenplay: [Film, 'Write scenes in screenplay format.'],
  Nonfiction: [Library, 'Organize research and draft sections.'],
};

export const templateLook = (name: string): [LucideIcon, string] =>
  templateLooks[name] ?? [FileText, 'Start with this saved project structure.'];

export function GettingStartedPrompt({
  onOpenTutorial,
  onCreateProject,
  onDismiss,
}: {
  onOpenTutorial: () => void;
  onCreateProject: () => void;
  onDismiss: () => void;
}) {
  const tutorial = useFocusAfterPaint<HTMLButtonElement>();
  return (
    <ModalDialog label="Getting started" level={40}>
      <header className="flex items-start gap-3 px-5 pt-4">
        <BookOpen aria-hidden className="mt-0.5 size-5 text-accent" />
        <div className="min-w-0 flex-1">
          <h2 className="text-base font-semibold">Getting started</h2>
          <p className="mt-1 text-sm text-ink-muted">Open the interactive tutorial, or create a new project right away.</p>
        </div>
        <Button type="button" variant="ghost" size="icon" aria-label="Close" onClick={onDismiss}>
          <X />
        </Button>
      </header>
      <div className="flex flex-col gap-2 p-5">
        <Button ref={tutorial} type="button" variant="primary" size="md" onClick={onOpenTutorial}>
          Open the Tutorial
        </Button>
        <Button type="button" variant="outline" size="md" onClick={onCreateProject}>
          Create a new project
        </Button>
      </div>
    </ModalDialog>
  );
}

export interface NewProjectDialogProps {
  name: string;
  parent: string;
  error: string | null;
  templates: TemplateSummary[];
  template: string | null;
  onName: (name: string) => void;
  onChooseParent: () => void;
  onTemplate: (id: string | null) => void;
  onClose: () => void;
  onGettingStarted: () => void;
  onCreate: () => void;
}

function StartChoice({
  item,
  icon: Icon,
  name,
  description,
  onChoose,
}: {
  item: RovingItemProps;
  icon: LucideIcon;
  name: string;
  description: string;
  onChoose: () => void;
}) {
  const checked = item['aria-checked'];
  return (
    <button
      type="button"
      {...item}
      onClick={onChoose}
      className={mergeClassNames(
        'flex min-h-[3.5rem] items-start gap-2.5 rounded-lg border px-3 py-2 text-left',
        checked ? 'border-accent bg-accent/15 ring-1 ring-accent' : 'border-line bg-panel hover:bg-hover',
      )}
    >
      <Icon aria-hidden className={mergeClassNames('mt-0.5 size-4 shrink-0', checked ? 'text-accent' : 'text-ink-muted')} />
      <span className="min-w-0">
        <span className="block text-sm font-medium text-ink">{name}</span>
        <span className="block text-[12px] text-ink-muted">{description}</span>
      </span>
    </button>
  );
}

export function NewProjectDialog(props: NewProjectDialogProps) {
  const nameRef = useRef<HTMLInputElement>(null);
  useEffect(() => nameRef.current?.focus(), []);
  const canCreate = props.name.trim() !== '' && props.parent !== '';
  const template = props.templates.findIndex((t) => t.id === props.template);
  const starts = roving('radiogroup', props.template === null ? 0 : template < 0 ? -1 : template + 1);
  return (
    <ModalDialog
      label="New Project"
      as="form"
      className="w-[min(560px,94vw)]"
      onSubmit={() => canCreate && props.onCreate()}
    >
      <DialogHeader
        title="New Project"
        description="Choose a starting point, then name your project and save it anywhere."
        onClose={props.onClose}
      />
      <div className="flex flex-col gap-4 px-5 py-4">
        <fieldset>
          <legend className="mb-2 text-[12px] font-medium uppercase tracking-wide text-ink-muted">Start with</legend>
          <div {...starts.group} aria-label="Start with" className="grid grid-cols-2 gap-2">
            <StartChoice
              item={starts.item(0)}
              icon={Square}
              name="Blank project"
              description="Start with an empty Story board."
              onChoose={() => props.onTemplate(null)}
            />
            {props.templates.map((t, at) => {
              const [icon, description] = templateLook(t.name);
              return (
                <StartChoice
                  key={t.id}
                  item={starts.item(at + 1)}
                  icon={icon}
                  name={t.name}
                  description={description}
                  onChoose={() => props.onTemplate(t.id)}
                />
              );
            })}
          </div>
        </fieldset>
        <label className="flex flex-col gap-1 text-sm">
          <span className="text-[12px] font-medium uppercase tracking-wide text-ink-muted">Project name</span>
          <input
            ref={nameRef}
            value={props.name}
            placeholder="Untitled project"
            aria-invalid={props.error ? true : undefined}
            aria-describedby={props.error ? 'new-project-error' : undefined}
            onChange={(e) => props.onName(e.target.value)}
            className={mergeClassNames(
              'h-9 rounded-md border bg-surface px-2.5 text-ink placeholder:text-ink-faint',
              props.error ? 'border-red-500' : 'border-line',
            )}
          />
          {props.error && (
            <span id="new-project-error" role="alert" className="text-[12px] text-red-400">
              {props.error}
            </span>
          )}
        </label>
        <FolderField folder={props.parent} className="text-sm">
          <Button type="button" variant="outline" size="md" onClick={props.onChooseParent}>
            Choose folder
          </Button>
        </FolderField>
      </div>
      <footer className="flex items-center justify-end gap-2 border-t border-line px-5 py-3">
        <button type="button" className="mr-auto text-sm text-accent underline-offset-2 hover:underline" onClick={props.onGettingStarted}>
          Getting started
        </button>
        <Button type="button" variant="ghost" size="md" onClick={props.onClose}>
          Cancel
        </Button>
        <Button type="submit" variant="primary" size="md" disabled={!canCreate}>
          Create
        </Button>
      </footer>
    </ModalDialog>
  );
}
